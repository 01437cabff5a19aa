// The expectations of scripted sessions on a window with a mode, a status bar and controls.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScriptChecks.h"
#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/TypInfo.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace host::testing {

// A maintenance-like window publishing its mode.
class TfrmModeProbe : public rt::TForm {
    RT_CLASS(TfrmModeProbe, rt::TForm)
public:
    using TForm::TForm;
    rt::Integer FormMode = 0;
};

} // namespace host::testing

namespace host::testing {
RT_REGISTER_CLASS(TfrmModeProbe, [](rt::ClassBuilder<TfrmModeProbe>& b) {
    b.integer("FormMode", &TfrmModeProbe::FormMode);
})
} // namespace host::testing

namespace host::testing {
namespace {

class ScriptChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TfrmModeProbe>(nullptr);
        form->SetName("frmProbe");
        form->FormMode = 1;
        edit = make<rt::TEdit>("edtCode");
        edit->SetColor(rt::clRed);
        edit->SetEnabled(false);
        edit->SetText("C0");
        bar = make<rt::TStatusBar>("sbMain");
        bar->Panels()->Add()->SetText("Edit");
        bar->Panels()->Add()->SetText("3 rows");
        plain = std::make_unique<rt::TForm>(nullptr);
        plain->SetName("frmPlain");
    }

    template <class T> T* make(const char* name) {
        auto* c = std::make_unique<T>(form.get()).release();
        c->SetName(name);
        c->SetParent(form.get());
        return c;
    }

    std::unique_ptr<TfrmModeProbe> form;
    std::unique_ptr<rt::TForm> plain;
    rt::TEdit* edit = nullptr;
    rt::TStatusBar* bar = nullptr;
};

TEST_F(ScriptChecksTest, ExpectationsPassOrNameWhatTheyFound) {
    struct Case {
        const char* what;
        std::function<void()> check;
        const char* error; // "" when it holds
    };
    const Case cases[] = {
        {"disabled", [&] { ExpectEnabled(*edit, false); }, ""},
        {"not enabled", [&] { ExpectEnabled(*edit, true); },
         "edtCode is not enabled, expected enabled yes"},
        {"visible", [&] { ExpectVisible(*edit, true); }, ""},
        {"not hidden", [&] { ExpectVisible(*edit, false); },
         "edtCode is visible, expected visible no"},
        {"colour by name", [&] { ExpectColor(*edit, "clRed"); }, ""},
        {"colour by number", [&] { ExpectColor(*edit, "255"); }, ""},
        {"colour by hex", [&] { ExpectColor(*edit, "$000000FF"); }, ""},
        {"another colour", [&] { ExpectColor(*edit, "clBlue"); },
         "edtCode has colour clRed, expected clBlue"},
        {"no colour", [&] { ExpectColor(*edit, "reddish"); }, "\"reddish\" is not a colour"},
        {"mode", [&] { ExpectFormMode(*form, 1); }, ""},
        {"another mode", [&] { ExpectFormMode(*form, 2); }, "frmProbe is in mode 1, expected 2"},
        {"no mode", [&] { ExpectFormMode(*plain, 0); },
         "frmPlain (TForm) has no published property FormMode"},
        {"panel 0", [&] { ExpectStatusText(*form, 0, "Edit"); }, ""},
        {"panel 1", [&] { ExpectStatusText(*form, 1, "3 rows"); }, ""},
        {"other text", [&] { ExpectStatusText(*form, 0, "Browse"); },
         "sbMain panel 0 shows \"Edit\", expected \"Browse\""},
        {"no such panel", [&] { ExpectStatusText(*form, 2, ""); },
         "sbMain has 2 panel(s), not panel 2"},
        {"no status bar", [&] { ExpectStatusText(*plain, 0, ""); }, "frmPlain has no status bar"},
        {"text property", [&] { ExpectProperty(*edit, "Text", "C0"); }, ""},
        {"property path", [&] { ExpectProperty(*edit, "Font.Name", edit->Font()->Name()); }, ""},
        {"other value", [&] { ExpectProperty(*form, "Name", "frmOther"); },
         "frmProbe.Name is \"frmProbe\", expected \"frmOther\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.check();
            EXPECT_STREQ(c.error, "");
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
}

TEST_F(ScriptChecksTest, SimplePanelAndUnknownProperties) {
    bar->SetSimplePanel(true);
    bar->SetSimpleText("Ready");
    EXPECT_NO_THROW(ExpectStatusText(*form, 0, "Ready"));
    EXPECT_THROW(ExpectStatusText(*form, 1, "Ready"), rt::Exception);
    // The reason names the component and the property asked for.
    try {
        ExpectProperty(*edit, "NoSuchThing", "x");
        ADD_FAILURE() << "accepted an unknown property";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message().rfind("edtCode.NoSuchThing: ", 0), 0u) << e.Message();
    }
}

TEST_F(ScriptChecksTest, FindsTheFormItsComponentsAndRefusesTheRest) {
    EXPECT_EQ(&FindScriptComponent(*form, "FRMPROBE"), form.get());
    EXPECT_EQ(&FindScriptControl(*form, "edtCode"), edit);
    EXPECT_THROW(FindScriptControl(*form, "edtNothing"), rt::Exception);
    // A component that is no control is found, but not as a control.
    auto* plainComponent = std::make_unique<rt::TComponent>(form.get()).release();
    plainComponent->SetName("cmpData");
    EXPECT_EQ(&FindScriptComponent(*form, "cmpData"), plainComponent);
    EXPECT_THROW(FindScriptControl(*form, "cmpData"), rt::Exception);
}

} // namespace
} // namespace host::testing
