// The form root's start-up against a stand-in host: services, system settings, caption, print
// report name, translation over the class chain; and the framework root's creation rules.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "forms/ZVForm.h"
#include "kc/testing/FakeHost.h"
#include "kc/testing/LangControllerTestSupport.h"
#include "kc/testing/SampleForm.h"
#include "lang/CodeConverter.h"
#include "lang/LangController.h"
#include "rt/Graphics.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

constexpr const char* modulePath = "/opt/kormel/C_PKG/AJSI05C.so";

// The start parameters the host hands over.
Variant startParams() {
    // Host identity DS, company DEMO, database DEMO, host window 0 and an empty module parameter.
    return rt::VarArrayOf(
        {Variant("DS"), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant("")});
}

class RadicalInitTest : public ::testing::Test {
protected:
    // The ANSI and interface code pages are both 936, so the caption text needs no conversion in
    // the fixture's tests.
    RadicalInitTest() : folders("936", "936") {}

    void SetUp() override {
        // The handler answers only for table ADMMB with query 06. It writes the program name and
        // the report name into the fifth argument, which is why the arguments come by reference.
        // Any other lookup returns false and leaves the arguments alone.
        host.validator->On("CheckValue", [this](std::vector<Variant>& a) {
            if (rt::VarToStr(a.at(0)) != "ADMMB" || rt::VarToStr(a.at(1)) != "06")
                return Variant(false);
            a.at(4) = rt::VarArrayOf({Variant("Asset document types"), Variant(report)});
            return Variant(true);
        });
        host.counter->On("GetSysInfo", [](auto&) {
            // Bounds 0..1 by 0..2 make a two-row, three-column array. Row 0 holds the setting
            // names and row 1 their values.
            Variant info = rt::VarArrayCreate({0, 1, 0, 2}, rt::varVariant);
            const char* names[] = {"SYS001", "SYS002", "ZEV002"};
            const char* values[] = {"3", "-", "Demo Co"};
            for (int i = 0; i < 3; ++i) {
                info.PutElement({0, i}, Variant(names[i]));
                info.PutElement({1, i}, Variant(values[i]));
            }
            return info;
        });
    }

    std::unique_ptr<TfrmRadical> start() {
        std::unique_ptr<TfrmRadical> form(CreateRadicalForm(TfrmSample::StaticClass(), modulePath));
        // The manager must be in place before InitializeForm, because start reaches the validator
        // and the counter through it.
        form->Brokers()->Manager = host.Manager();
        EXPECT_TRUE(form->InitializeForm(startParams()));
        return form;
    }

    langtest::TLauncherFolders folders;
    TFakeHost host;
    // The spaces around the report name are there to show that start trims them.
    AnsiString report = "  AJSR05  ";
};

TEST_F(RadicalInitTest, StartUpTakesServicesSettingsCaptionAndReportName) {
    const auto form = start();
    EXPECT_TRUE(IsAutomationObject(form->Brokers()->Validator));
    EXPECT_TRUE(IsAutomationObject(form->Brokers()->Counter));
    // GetSysInfo's SYS001 "3" and SYS002 "-" become the date settings. ZEV002 becomes the company
    // name in brackets after the program name in the caption.
    EXPECT_EQ(form->DateFormatType, 3);
    EXPECT_EQ(form->DateSeparator, "-");
    EXPECT_EQ(form->Caption(), "Asset document types[Demo Co]");
    EXPECT_EQ(form->PrintReportName, "AJSR05");
    EXPECT_EQ(form->LauncherSettings.CompanyDB, "DEMO");
}

TEST_F(RadicalInitTest, CaptionCarriesTheEditionSuffixOnlyForThePublicEdition) {
    struct Case {
        const char* name;
        int product;
        bool fails;
        bool suffix;
    };
    const Case cases[] = {{"public edition", 5, false, true},
                          {"other edition", 3, false, false},
                          {"product number unavailable", 5, true, false}};
    for (const Case& c : cases) {
        // The ProductID handler is replaced on each pass and captures the case by value. A failing
        // call must give a caption without the suffix rather than a failed start.
        host.manager->On("ProductID", [c](auto&) -> Variant {
            if (c.fails)
                throw rt::EOleException("no product", rt::DISP_E_UNKNOWNNAME);
            return Variant(c.product);
        });
        const auto form = start();
        const AnsiString caption = form->Caption();
        // The program name is everything before the first '['. rfind with position 0 is true only
        // when the name starts with the given text.
        const auto bracket = caption.find('[');
        ASSERT_NE(bracket, AnsiString::npos) << c.name;
        const AnsiString name = caption.substr(0, bracket);
        EXPECT_EQ(name.rfind("Asset document types", 0), 0u) << c.name;
        EXPECT_EQ(name.size() > std::string_view("Asset document types").size(), c.suffix)
            << c.name;
        if (c.suffix) {
            // In the public edition, product 5, a '-' follows the program name directly.
            EXPECT_EQ(name[std::string_view("Asset document types").size()], '-') << c.name;
        }
    }
}

TEST(RadicalCaptionTest, OnABig5SystemTheCaptionTakesTheTitleBarsCodePage) {
    struct Case {
        const char* acp;
        const char* ui;
        const char* caption;
    };
    // The program and company names "中国" in code page 936 (and 950 on a Big5 title bar).
    const Case cases[] = {{"950", "936", "\xA4\xA4\xB0\xEA[\xA4\xA4\xB0\xEA]"},
                          {"936", "936", "\xD6\xD0\xB9\xFA[\xD6\xD0\xB9\xFA]"}};
    for (const Case& c : cases) {
        // Each case builds its own folders and host, because the code pages are fixed when the
        // folders are created. Both the validator and GetSysInfo answer with the same bytes. The
        // caption differs only when the ANSI code page is 950 instead of 936.
        langtest::TLauncherFolders folders(c.acp, c.ui);
        TFakeHost host;
        host.validator->On("CheckValue", [](std::vector<Variant>& a) {
            a.at(4) = rt::VarArrayOf({Variant("\xD6\xD0\xB9\xFA"), Variant("")});
            return Variant(true);
        });
        host.counter->On("GetSysInfo", [](auto&) {
            // The array has two rows and one column, holding only the company name.
            Variant info = rt::VarArrayCreate({0, 1, 0, 0}, rt::varVariant);
            info.PutElement({0, 0}, Variant("ZEV002"));
            info.PutElement({1, 0}, Variant("\xD6\xD0\xB9\xFA"));
            return info;
        });
        std::unique_ptr<TfrmRadical> form(CreateRadicalForm(TfrmSample::StaticClass(), modulePath));
        form->Brokers()->Manager = host.Manager();
        ASSERT_TRUE(form->InitializeForm(startParams())) << c.acp;
        EXPECT_EQ(form->Caption(), c.caption) << c.acp;
    }
}

TEST_F(RadicalInitTest, AnEmptyReportNameOffersNoPrinting) {
    // A report name made only of spaces trims to empty, which leaves PrintReportName empty.
    report = "   ";
    const auto form = start();
    EXPECT_TRUE(form->PrintReportName.empty());
}

TEST_F(RadicalInitTest, PackagesApplyOverTheClassChainOldestFirst) {
    folders.WritePackage("TfrmRadical", "<f Tag=\"5\" Hint=\"radical\"/>");
    folders.WritePackage("TfrmSample", "<f Tag=\"7\"/>");
    const auto form = start();
    // The TfrmSample package is applied after the TfrmRadical package, so its Tag 7 wins. The
    // Hint, which only the older package sets, survives.
    EXPECT_EQ(form->Tag(), 7);
    EXPECT_EQ(form->Hint(), "radical");
}

TEST(ZVFormTest, TranslationChainRunsFromTheOldestFrameworkClass) {
    langtest::TLauncherFolders folders("936", "936");
    std::unique_ptr<TfrmRadical> form(CreateRadicalForm(TfrmSample::StaticClass(), modulePath));
    // With true, the chain starts at the oldest framework class, TZVForm. Passing TZVForm as the
    // third argument leaves it out. With false, only the most derived class remains.
    EXPECT_EQ(TranslationChain(*form, true),
              (std::vector<AnsiString>{"TZVForm", "TfrmRadical", "TfrmSample"}));
    EXPECT_EQ(TranslationChain(*form, true, &TZVForm::StaticClass()),
              (std::vector<AnsiString>{"TfrmRadical", "TfrmSample"}));
    EXPECT_EQ(TranslationChain(*form, false), (std::vector<AnsiString>{"TfrmSample"}));
    EXPECT_EQ(form->ZvConverter->Owner(), form.get());
    EXPECT_EQ(form->LangController->Owner(), form.get());
    // Maintenance forms do not translate when shown, which the last test of this file relies on.
    EXPECT_FALSE(form->TranslateOnShow);
}

TEST(ZVFormTest, EnglishInterfaceGivesEveryFontTahomaWithTheGBCharacterSet) {
    struct Case {
        const char* uiCodePage;
        bool english;
    };
    // Only the interface code page differs between the cases. With 437 the font becomes Tahoma
    // with the GB2312 character set. With 936 the font is left as the label set it.
    for (const Case& c : {Case{"437", true}, Case{"936", false}}) {
        langtest::TLauncherFolders folders("936", c.uiCodePage);
        TZVForm form;
        auto* label = std::make_unique<rt::TLabel>(&form).release();
        label->Font()->SetName("SimSun");
        label->Font()->SetCharset(rt::ANSI_CHARSET);
        // Fonts are changed during DoCreate, so the label must already exist by then.
        form.DoCreate();
        EXPECT_EQ(label->Font()->Name(), c.english ? "Tahoma" : "SimSun") << c.uiCodePage;
        EXPECT_EQ(label->Font()->Charset(), c.english ? rt::GB2312_CHARSET : rt::ANSI_CHARSET)
            << c.uiCodePage;
    }
}

TEST(ZVFormTest, ShowTranslatesTheFrameworkFormsButNotTheMaintenanceForms) {
    langtest::TLauncherFolders folders("936", "936");
    folders.WritePackage("TZVForm", "<f Tag=\"9\"/>");
    TZVForm dialog;
    dialog.DoCreate();
    dialog.Show();
    // A framework form translates on Show and takes Tag 9 from its package.
    EXPECT_EQ(dialog.Tag(), 9);
    std::unique_ptr<TfrmRadical> form(CreateRadicalForm(TfrmSample::StaticClass(), modulePath));
    form->Show();
    // The maintenance form keeps Tag 0 after Show, because its TranslateOnShow is off.
    EXPECT_EQ(form->Tag(), 0);
}

} // namespace
} // namespace kc::testing
