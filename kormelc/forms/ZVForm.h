#pragma once
// TZVForm: the root of every framework window, dialogs included. It owns the window's code
// converter and language controller, prepares its components once at creation and translates
// the window from its language packages when it is shown.

#include <string_view>
#include <vector>

#include "rt/ui/Forms.h"

namespace kc {

class TCodeConverter;
class TZvLangController;

// The class names whose language packages translate component, oldest ancestor first: from the
// class of component up to, not including, the platform's form or data-module class, and also
// not including stopAt when it is in the chain. Only the component's own class name when
// wholeChain is false.
std::vector<rt::AnsiString> TranslationChain(const rt::TComponent& component, bool wholeChain,
                                             const rt::TClassInfo* stopAt = nullptr);

// The framework's form root.
class TZVForm : public rt::TForm {
    RT_CLASS(TZVForm, rt::TForm)
public:
    explicit TZVForm(rt::TComponent* owner = nullptr);
    ~TZVForm() override;

    // ---- Components ----
    // The form's code converter (owned by the form).
    TCodeConverter* ZvConverter = nullptr;
    // The form's language controller (owned by the form, inactive until a package is found).
    TZvLangController* LangController = nullptr;

    // ---- State ----
    // The form's texts went through the converter once.
    bool Converted = false;
    // FormShow translates the form; set at creation.
    bool TranslateOnShow = true;

    // Applies, for every class of the chain of component (see TranslationChain), the package of
    // that name when its file exists.
    void TranslateForm(rt::TComponent* component, bool wholeChain = true);
    // The same, with the chain stopping below TZVForm (the framework root has no package).
    void TranslateFormBelowRoot(rt::TComponent* component);

    // ---- Handlers (published) ----
    // Clears ImeName, gives the single-glyph buttons their disabled image and, on an English
    // ("437") interface, gives every font Tahoma with the GB character set.
    virtual void FormCreate(rt::TObject* Sender);
    // Translates the form when TranslateOnShow is set.
    virtual void FormShow(rt::TObject* Sender);

protected:
    // Clears the ImeName property of every component that publishes one.
    void clearImeNames();

private:
    void translate(rt::TComponent* component, const std::vector<rt::AnsiString>& chain);
};

} // namespace kc
