// The framework's form root: converter, language controller, creation and translation.

#include "forms/ZVForm.h"

#include <algorithm>
#include <memory>

#include "controls/BuiltinGlyphs.h"
#include "controls/GSpeedButton.h"
#include "controls/ZevEdit.h"
#include "lang/CodeConverter.h"
#include "lang/LangController.h"
#include "rt/FileUtils.h"
#include "rt/Graphics.h"
#include "rt/TypInfo.h"

namespace kc {

using rt::AnsiString;

// Registers FormCreate and FormShow under their own names with the class builder, so the class's
// registration lists both handlers as methods.
RT_REGISTER_CLASS(TZVForm, [](rt::ClassBuilder<TZVForm>& b) {
    b.method<&TZVForm::FormCreate>("FormCreate");
    b.method<&TZVForm::FormShow>("FormShow");
})

std::vector<AnsiString> TranslationChain(const rt::TComponent& component, bool wholeChain,
                                         const rt::TClassInfo* stopAt) {
    std::vector<AnsiString> chain;
    if (!wholeChain) {
        chain.push_back(component.ClassName());
        return chain;
    }
    // Any of the three platform classes ends the walk, so a data module's chain stops at
    // TDataModule just as a form's stops at TForm, and the platform's own classes never get a
    // package.
    const rt::TClassInfo* platformRoots[] = {&rt::TForm::StaticClass(),
                                             &rt::TCustomForm::StaticClass(),
                                             &rt::TDataModule::StaticClass()};
    // Walks from the component's own class up through ClassParent and collects names until a stop
    // class or the top is reached; for example a form class derived from TfrmZVDialog gives
    // itself, TfrmZVDialog, TZVForm, then halts at rt::TForm.
    for (const rt::TClassInfo* cls = &component.ClassType(); cls != nullptr;
         cls = cls->ClassParent()) {
        // The stop class is left out as well, so with stopAt set to TZVForm the example above
        // collects only the form's class and TfrmZVDialog.
        if (cls == stopAt || std::find(std::begin(platformRoots), std::end(platformRoots), cls) !=
                                 std::end(platformRoots))
            break;
        chain.push_back(cls->ClassName());
    }
    // Reversed so the oldest ancestor comes first; translate reads the packages in this order, so
    // the component's own class package is read last.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

TZVForm::TZVForm(rt::TComponent* owner) : rt::TForm(owner) {
    // Both components are created with the form as their owner and the unique_ptr gives them up at
    // once, so no smart pointer deletes them here.
    ZvConverter = std::make_unique<TCodeConverter>(this).release();
    ZvConverter->SetName("ZvConverter");
    ZvConverter->SetDesignType(dtClient);
    // The language controller stays inactive here; translate activates it only once a package file
    // is found.
    LangController = std::make_unique<TZvLangController>(this).release();
    LangController->SetName("LangController");
    // The form binds its own events to its handlers here; anything that assigns OnCreate or OnShow
    // later replaces this binding.
    OnCreate = rt::TNotifyEvent::bind<&TZVForm::FormCreate>(this);
    OnShow = rt::TNotifyEvent::bind<&TZVForm::FormShow>(this);
}

// The converter and the language controller are held by raw pointers, so the defaulted destructor
// deletes neither of them.
TZVForm::~TZVForm() = default;

void TZVForm::clearImeNames() {
    // Walks the components the form owns, not the controls it parents, and writes only where
    // ImeName is published, so other components are skipped without error.
    for (int i = 0; i < ComponentCount(); ++i) {
        rt::TComponent* component = Components(i);
        if (rt::IsPublishedProp(component, "ImeName"))
            rt::SetStrProp(component, "ImeName", "");
    }
}

void TZVForm::FormCreate(rt::TObject*) {
    // The English choice is made once, from the converter's interface code page, before the loop.
    const bool english = ZvConverter->UICodePage() == "437";
    clearImeNames();
    for (int i = 0; i < ComponentCount(); ++i) {
        rt::TComponent* component = Components(i);
        // Buttons without an image library take the built-in glyphs; single-glyph buttons get
        // their disabled image.
        TGSpeedButton* button = dynamic_cast<TGSpeedButton*>(component);
        // A button-edit's embedded button gets the same glyph treatment as a stand-alone speed
        // button.
        if (auto* edit = dynamic_cast<TZvBtnDBEdit*>(component))
            button = edit->Button();
        if (button) {
            // An image library a button already has is kept; AddDisabledImage still runs for every
            // button found.
            if (!button->ImageLibrary())
                button->SetImageLibrary(&BuiltinGlyphs());
            button->AddDisabledImage();
        }
        // The button step comes before this test so buttons are prepared on every interface; the
        // font step runs only on the "437" interface and only for components that publish Font.
        if (!english || !rt::IsPublishedProp(component, "Font"))
            continue;
        // The cast skips a Font property that is null or holds no TFont.
        if (auto* font = dynamic_cast<rt::TFont*>(rt::GetObjectProp(component, "Font"))) {
            font->SetCharset(rt::GB2312_CHARSET);
            font->SetName("Tahoma");
        }
    }
}

void TZVForm::FormShow(rt::TObject*) {
    // The check happens on every show, so a form shown again while TranslateOnShow is still set is
    // translated again.
    if (TranslateOnShow)
        TranslateForm(this, true);
}

void TZVForm::TranslateForm(rt::TComponent* component, bool wholeChain) {
    // A null component is ignored, with no chain built.
    if (component)
        translate(component, TranslationChain(*component, wholeChain));
}

void TZVForm::TranslateFormBelowRoot(rt::TComponent* component) {
    // Passing TZVForm as stopAt drops the framework root from the chain, so its package file is
    // never looked up.
    if (component)
        translate(component, TranslationChain(*component, true, &TZVForm::StaticClass()));
}

void TZVForm::translate(rt::TComponent* component, const std::vector<AnsiString>& chain) {
    for (const AnsiString& name : chain) {
        // The controller is pointed at each class name in turn and keeps the last name tried after
        // the loop.
        LangController->SetLangPackageName(name);
        const AnsiString& file = LangController->FileName();
        // A class without a package name or without the file on disk is skipped; the rest of the
        // chain still runs.
        if (file.empty() || !rt::FileExists(file))
            continue;
        // The controller is activated only for a package that exists, then reads the component
        // from it.
        LangController->SetActive(true);
        LangController->ReadComponent(component);
    }
}

} // namespace kc
