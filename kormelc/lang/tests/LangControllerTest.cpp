// TZvLangController: package folders, activation and its errors, events, streaming, and the
// message lookup.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "kc/testing/LangControllerTestSupport.h"
#include "lang/LangController.h"
#include "rt/FileUtils.h"
#include "rt/TypInfo.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace kc {
namespace {

using langtest::TLauncherFolders;
using langtest::U8;

const std::string gbGongSi = "\xB9\xAB\xCB\xBE"; // 公司 in code page 936

// Puts a runtime path in the form std::filesystem produces, so the two can be compared as strings.
std::string OsPath(const rt::AnsiString& path) {
    return rt::ToOsPath(path);
}

// The client design type follows the client code page and the server design type the server one.
// In the table, 936 picks CHS, 950 CHT and 437 ENG. 1252 picks none, and no folder is found while
// MultiLanguage is absent.
TEST(LangControllerTest, PackageFolderFollowsDesignTypeAndInterfaceCodePage) {
    struct Case {
        const char* name;
        TDesignType designType;
        const char* clientCodePage;
        const char* serverCodePage;
        const char* language; // "" when no folder is expected
        bool createFolder;
    };
    const Case cases[] = {
        {"client CHS", dtClient, "936", "950", "CHS", true},
        {"client CHT", dtClient, "950", "936", "CHT", true},
        {"client ENG", dtClient, "437", "936", "ENG", true},
        {"server CHT", dtServer, "936", "950", "CHT", true},
        {"client 1252", dtClient, "1252", "936", "", true},
        {"folder missing", dtClient, "936", "936", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh launcher folders per case; the first argument is the same in every case, and only
        // the client and server code pages vary.
        TLauncherFolders folders("936", c.clientCodePage, c.serverCodePage);
        const auto root = c.designType == dtServer ? folders.Server() : folders.Client();
        std::string expected;
        if (c.createFolder) {
            // Folders for every language exist; the code page picks one.
            for (const char* lang : {"CHS", "CHT", "ENG"})
                folders.LanguageDir(root, lang);
            // An empty language leaves expected at "", so the lookup must return no folder even
            // though all three folders exist.
            if (*c.language)
                expected = (root / "MultiLanguage" / c.language).string() + "/";
        }
        EXPECT_EQ(OsPath(LangPackageFolder(c.designType)), expected);
    }
}

// Once the launcher files have settled the folder found is kept; a change of the settings or of
// the folder is seen at the next lookup.
TEST(LangControllerTest, PackageFolderFollowsEveryChangeOfItsSources) {
    namespace fs = std::filesystem;
    using Folders = const TLauncherFolders&;
    // Each case starts from a looked-up folder and makes one change that the next lookup must
    // notice.
    struct Case {
        const char* name;
        std::function<void(Folders)> prepare;
        std::function<void(Folders)> change;
        // The folder before and after the change, relative to the client root ("" for none).
        const char* before;
        const char* after;
    };
    // Rewrites the client's INI; the UICodePage in its [CodePage] section decides which language
    // folder the client uses.
    const auto writeIni = [](Folders f, const std::string& text) {
        std::ofstream(f.Client() / "VantorC.ini") << text;
    };
    // The cases cover each source of the lookup: the language folder itself, the INI's code page,
    // the system code page through KORMEL_ACP, and a registry file whose ClientPath moves the
    // client root.
    const Case cases[] = {
        {"folder removed", [](Folders f) { f.LanguageDir(f.Client(), "CHS"); },
         [](Folders f) { fs::remove_all(f.Client() / "MultiLanguage"); }, "MultiLanguage/CHS", ""},
        {"folder created", [](Folders) {}, [](Folders f) { f.LanguageDir(f.Client(), "CHS"); }, "",
         "MultiLanguage/CHS"},
        {"INI rewritten with another code page",
         [](Folders f) {
             f.LanguageDir(f.Client(), "CHS");
             f.LanguageDir(f.Client(), "CHT");
         },
         [&](Folders f) { writeIni(f, "[CodePage]\nUICodePage=950\nDBCodePage=936\n"); },
         "MultiLanguage/CHS", "MultiLanguage/CHT"},
        {"system code page, the INI naming none",
         [&](Folders f) {
             f.LanguageDir(f.Client(), "CHS");
             f.LanguageDir(f.Client(), "CHT");
             writeIni(f, "[CodePage]\nDBCodePage=936\n");
         },
         [](Folders) { ::setenv("KORMEL_ACP", "950", 1); }, "MultiLanguage/CHS",
         "MultiLanguage/CHT"},
        {"registry moves the client folder",
         [](Folders f) {
             f.LanguageDir(f.Client(), "CHS");
             f.LanguageDir(f.Client() / "moved", "CHS");
             std::ofstream(f.Client() / "moved" / "VantorC.ini") << "[CodePage]\nUICodePage=936\n";
         },
         [](Folders f) {
             std::ofstream(f.Client().parent_path() / "registry.ini")
                 << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath="
                 << (f.Client() / "moved").string() << "/\n";
         },
         "MultiLanguage/CHS", "moved/MultiLanguage/CHS"},
    };
    // All folder sets are made before the single sleep, so one wait ages every case's files. Each
    // unique_ptr keeps its set alive until the end.
    std::vector<std::unique_ptr<TLauncherFolders>> folders;
    for (const Case& c : cases) {
        folders.push_back(std::make_unique<TLauncherFolders>("936", "936", "950"));
        c.prepare(*folders.back());
    }
    // A stamp younger than a second is not trusted.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const TLauncherFolders& f = *folders[i];
        ::setenv("KORMEL_REGISTRY", (f.Client().parent_path() / "registry.ini").c_str(), 1);
        ::setenv("KORMEL_ACP", "936", 1);
        // Turns a path relative to the client root into the absolute form with a trailing "/", or
        // "" for no folder.
        const auto expected = [&](const char* relative) {
            return *relative ? (f.Client() / relative).string() + "/" : std::string();
        };
        // Asked twice so that the second call goes through whatever the first one kept.
        EXPECT_EQ(OsPath(LangPackageFolder(dtClient)), expected(c.before));
        EXPECT_EQ(OsPath(LangPackageFolder(dtClient)), expected(c.before));
        // The server's folder is a lookup of its own.
        f.LanguageDir(f.Server(), "CHT");
        // The server lookup runs between the client lookups, so a shared cache would show up as a
        // wrong client answer afterwards.
        EXPECT_EQ(OsPath(LangPackageFolder(dtServer)),
                  (f.Server() / "MultiLanguage/CHT").string() + "/");
        // The change comes after the answer is kept; both lookups below must already see its
        // result.
        c.change(f);
        EXPECT_EQ(OsPath(LangPackageFolder(dtClient)), expected(c.after));
        EXPECT_EQ(OsPath(LangPackageFolder(dtClient)), expected(c.after));
    }
    // The last made puts its environment back first.
    while (!folders.empty())
        folders.pop_back();
}

// The file name is the design type's language folder plus the package name plus ".Lng".
TEST(LangControllerTest, PackageNameSetsTheFileNameInTheDesignTypesFolder) {
    TLauncherFolders folders("936", "936", "950");
    folders.LanguageDir(folders.Client(), "CHS");
    folders.LanguageDir(folders.Server(), "CHT");
    TZvLangController ctl;
    ctl.SetLangPackageName("TfrmSingle");
    EXPECT_EQ(OsPath(ctl.FileName()),
              (folders.Client() / "MultiLanguage/CHS/TfrmSingle.Lng").string());
    // Set after the name (as a layout lists them), the design type still moves the file.
    ctl.SetDesignType(dtServer);
    EXPECT_EQ(OsPath(ctl.FileName()),
              (folders.Server() / "MultiLanguage/CHT/TfrmSingle.Lng").string());
}

// Records the controller's notifications in order.
struct Recorder {
    std::vector<std::string> events;
    void BeforeOpen(rt::TObject*) { events.push_back("BeforeOpen"); }
    void AfterOpen(rt::TObject*) { events.push_back("AfterOpen"); }
    void BeforeClose(rt::TObject*) { events.push_back("BeforeClose"); }
    void AfterClose(rt::TObject*) { events.push_back("AfterClose"); }
    void BeforeLoad(rt::TComponent* c, const rt::TLangElement*) {
        events.push_back("BeforeLoadComponent " + c->Name());
    }
    void AfterLoad(rt::TComponent* c, const rt::TLangElement*) {
        events.push_back("AfterLoadComponent " + c->Name());
    }

    // Binds all six notifications to this recorder so each one adds its own entry to events.
    void Attach(TLanguageController& ctl) {
        ctl.BeforeOpen = rt::TNotifyEvent::bind<&Recorder::BeforeOpen>(this);
        ctl.AfterOpen = rt::TNotifyEvent::bind<&Recorder::AfterOpen>(this);
        ctl.BeforeClose = rt::TNotifyEvent::bind<&Recorder::BeforeClose>(this);
        ctl.AfterClose = rt::TNotifyEvent::bind<&Recorder::AfterClose>(this);
        ctl.BeforeLoadComponent = TLoadComponentEvent::bind<&Recorder::BeforeLoad>(this);
        ctl.AfterLoadComponent = TLoadComponentEvent::bind<&Recorder::AfterLoad>(this);
    }
};

TEST(LangControllerTest, OpenReadCloseFireTheirEventsInOrder) {
    TLauncherFolders folders("936", "936");
    folders.WritePackage("TfrmA", "<TfrmA Caption=\"A\"><lblA Caption=\"a\"/></TfrmA>");
    rt::TForm form;
    form.SetName("frmA");
    auto* label = new rt::TLabel(&form);
    label->SetName("lblA");
    // The controller is owned by the form; the test never deletes it.
    auto* ctl = new TZvLangController(&form);
    Recorder rec;
    rec.Attach(*ctl);
    ctl->SetLangPackageName("TfrmA");
    ctl->SetActive(true);
    EXPECT_TRUE(ctl->Active());
    ctl->SetActive(true); // already active: nothing happens
    // Fires the load events first for the form and then for its label, each Before before its
    // After.
    ctl->ReadComponent(&form);
    ctl->SetActive(false);
    // Already inactive, so the expected list holds just one BeforeClose and AfterClose pair.
    ctl->SetActive(false);
    EXPECT_FALSE(ctl->Active());
    const std::vector<std::string> expected = {
        "BeforeOpen",
        "AfterOpen",
        "BeforeLoadComponent frmA",
        "AfterLoadComponent frmA",
        "BeforeLoadComponent lblA",
        "AfterLoadComponent lblA",
        "BeforeClose",
        "AfterClose",
    };
    EXPECT_EQ(rec.events, expected);
    EXPECT_EQ(form.Caption(), "A");
    EXPECT_EQ(label->Caption(), "a");
}

TEST(LangControllerTest, FailuresRaiseLanguageControllerError) {
    TLauncherFolders folders("936", "936");
    folders.WritePackage("TfrmBroken", "<TfrmBroken>\n<lblA Caption=\"a\">\n</TfrmBroken>\n");
    // The CHS folder exists, so the "missing file" case fails on the file itself, and its message
    // names TfrmMissing.Lng.
    folders.LanguageDir(folders.Client(), "CHS");
    struct Case {
        const char* name;
        const char* package; // nullptr: no file name at all
        const char* message;
    };
    const Case cases[] = {
        {"no file name", nullptr, "Cannot Find File !"},
        {"syntax error", "TfrmBroken", "line 3"},
        {"missing file", "TfrmMissing", "TfrmMissing.Lng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZvLangController ctl;
        Recorder rec;
        rec.Attach(ctl);
        if (c.package)
            ctl.SetLangPackageName(c.package);
        try {
            ctl.SetActive(true);
            ADD_FAILURE() << "no error";
        } catch (const LanguageControllerError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(ctl.Active());
        // A failed open stops after BeforeOpen: no AfterOpen, and no close events since the
        // controller never opened.
        EXPECT_EQ(rec.events, std::vector<std::string>{"BeforeOpen"});
        try {
            // Reader() on an inactive controller throws rather than returning an empty reader.
            ctl.Reader();
            ADD_FAILURE() << "no error";
        } catch (const LanguageControllerError& e) {
            EXPECT_EQ(e.Message(), "No active LanguageController!");
        }
    }
}

// Setting either source clears the other and closes the controller, so the next activation reads
// only the newer source.
TEST(LangControllerTest, XmlTextAndFileNameReplaceEachOther) {
    TLauncherFolders folders("936", "936");
    folders.WritePackage("TfrmA", "<TfrmA Caption=\"from file\"/>");
    TZvLangController ctl;
    ctl.SetLangPackageName("TfrmA");
    ctl.SetActive(true);
    ASSERT_TRUE(ctl.Active());

    // A text in memory wins: the file name goes and the controller closes.
    ctl.XMLText()->SetText("<TfrmA Caption=\"from text\"/>");
    EXPECT_TRUE(ctl.FileName().empty());
    EXPECT_FALSE(ctl.Active());
    ctl.SetActive(true);
    // The first attribute's value shows which source the activation parsed.
    EXPECT_EQ(ctl.Document()->DocumentElement()->Attributes(0)->Value, "from text");

    // A new file name clears the text and closes again.
    ctl.SetFileName((folders.Client() / "MultiLanguage/CHS/TfrmA.Lng").string());
    // Count 0 means the text was emptied, not just left unused.
    EXPECT_EQ(ctl.XMLText()->Count(), 0);
    EXPECT_FALSE(ctl.Active());
    ctl.SetActive(true);
    EXPECT_EQ(ctl.Document()->DocumentElement()->Attributes(0)->Value, "from file");
}

// Exclude names set on an active controller take effect in its current reader.
TEST(LangControllerTest, ExcludeControlsReachTheLiveReader) {
    TLauncherFolders folders("936", "936");
    TZvLangController ctl;
    ctl.XMLText()->SetText("<TfrmA><lblA Caption=\"a\"/></TfrmA>");
    ctl.SetActive(true);
    rt::TStringList names;
    names.Add("LBLA");
    ctl.SetExcludeControls(&names);
    EXPECT_TRUE(ctl.Reader()->IsExcluded("lblA"));
    names.Clear();
    EXPECT_TRUE(ctl.Reader()->IsExcluded("lblA")) << "the controller keeps a copy";
    // nullptr empties the kept list rather than leaving the old names in place.
    ctl.SetExcludeControls(nullptr);
    EXPECT_EQ(ctl.ExcludeControls()->Count(), 0);
    EXPECT_FALSE(ctl.Reader()->IsExcluded("lblA"));
}

// A form whose layout carries a controller that asks to be active while it is streamed in.
constexpr const char* StreamedLayout = R"(object frmStreamed: TForm
  Caption = 'design'
  object lblName: TLabel
    Caption = 'name'
  end
  object lblSkip: TLabel
    Caption = 'skip'
  end
  object cboKind: TComboBox
    Items.Strings = (
      'a'
      'b')
  end
  object ZvLang: TZvLangController
    Active = True
    ExcludeControls.Strings = (
      ' LBLSKIP ')
    LangPackageName = 'TfrmStreamed'
  end
end
)";

// Active = True is streamed before LangPackageName, yet activation succeeds, so the controller
// waits until the layout is loaded to open. The test then applies the package explicitly.
TEST(LangControllerTest, StreamedActiveAppliesOnceLoaded) {
    TLauncherFolders folders("936", "936");
    folders.WritePackage("TfrmStreamed",
                         "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                         "<TfrmStreamed Caption=\"" +
                             gbGongSi +
                             "\">\n"
                             "  <lblName Caption=\"Name\"/><lblSkip Caption=\"x\"/>\n"
                             "  <cboKind Items_1=\"B\" Items_2=\"C\"/>\n"
                             "</TfrmStreamed>\n");
    rt::TForm form;
    form.LoadLayout(StreamedLayout);
    auto* ctl = dynamic_cast<TZvLangController*>(form.FindComponent("ZvLang"));
    ASSERT_NE(ctl, nullptr);
    ASSERT_TRUE(ctl->Active());
    ctl->ReadComponent(&form);
    EXPECT_EQ(form.Caption(), gbGongSi);
    EXPECT_EQ(rt::GetStrProp(form.FindComponent("lblName"), "Caption"), "Name");
    // ' LBLSKIP ' in the layout excludes lblSkip after trimming and case folding, so its streamed
    // caption stays.
    EXPECT_EQ(rt::GetStrProp(form.FindComponent("lblSkip"), "Caption"), "skip");
    auto* combo = dynamic_cast<rt::TComboBox*>(form.FindComponent("cboKind"));
    // Items_1 replaces "b" and Items_2 appends past the end of the two streamed items.
    EXPECT_EQ(combo->Items()->Text(), "a\r\nB\r\nC\r\n");
}

// The language folder exists but holds no TfrmStreamed.Lng, so the streamed activation throws out
// of LoadLayout.
TEST(LangControllerTest, StreamedActiveWithoutPackageFailsTheLoad) {
    TLauncherFolders folders("936", "936");
    folders.LanguageDir(folders.Client(), "CHS");
    rt::TForm form;
    EXPECT_THROW(form.LoadLayout(StreamedLayout), LanguageControllerError);
}

// OwnProperties lists only what TZvLangController itself publishes, in declaration order. The base
// class publishes none.
TEST(LangControllerTest, PublishedPropertiesInTheirOrder) {
    std::vector<std::string> names;
    for (const rt::TPropInfo* p : TZvLangController::StaticClass().OwnProperties())
        names.push_back(p->Name);
    const std::vector<std::string> expected = {
        "Active",          "AfterClose",         "AfterOpen",           "BeforeClose",
        "BeforeOpen",      "AfterLoadComponent", "BeforeLoadComponent", "ExcludeControls",
        "LangPackageName", "DesignType"};
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(TLanguageController::StaticClass().OwnProperties().empty());
    EXPECT_TRUE(TZvLangController::StaticClass().InheritsFrom(TLanguageController::StaticClass()));
}

// Every failure path returns the caller's default: a missing key, a missing or malformed package,
// a code page with no language folder, and a key that is not an XML name.
TEST(LangControllerTest, GetLangMessageFallsBackToTheDefault) {
    struct Case {
        const char* name;
        const char* uiCodePage;
        const char* package;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"hit", "936", "TdmRadical", "sCompany", gbGongSi},
        {"hit after an element without Msg", "936", "TdmRadical", "sFlag", "Flag"},
        {"key missing", "936", "TdmRadical", "sNothing", "default"},
        {"package missing", "936", "TdmNone", "sCompany", "default"},
        {"malformed package", "936", "TdmBroken", "sCompany", "default"},
        {"interface code page without language", "1252", "TdmRadical", "sCompany", "default"},
        {"key that is no XML name", "936", "TdmRadical", "s/../x[1]", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders per case, since the UI code page is fixed when they are made.
        TLauncherFolders folders("936", c.uiCodePage);
        // The first sFlag has no Msg, so the lookup must go on to the sFlag nested in x to get
        // "Flag".
        folders.WritePackage("TdmRadical", U8(u8"<TdmRadical><sCompany Msg=\"公司\"/>"
                                              u8"<sFlag Other=\"x\"/><x><sFlag Msg=\"Flag\"/></x>"
                                              u8"</TdmRadical>"));
        folders.WritePackage("TdmBroken", "<TdmBroken><sCompany Msg=\"x\"></TdmBroken>");
        EXPECT_EQ(GetLangMessage(dtClient, c.package, c.key, "default"), c.expected);
    }
}

} // namespace
} // namespace kc
