#pragma once
// The calculator window of the pick-list service's GetCalcValue (asked with no expression).

#include <string_view>

#include "rt/Types.h"
#include "rt/ui/Forms.h"

namespace rt {
class TEdit;
class TLabel;
} // namespace rt

namespace host {

// A display edit and keys 0-9 . + - * / ( ); Enter (or "=") evaluates and closes with the value,
// Backspace takes back one character, Escape cancels. A faulty expression stays open with the
// reason shown below the display.
class TfrmCalculator : public rt::TForm {
    RT_CLASS(TfrmCalculator, rt::TForm)
public:
    TfrmCalculator();
    ~TfrmCalculator() override;

    rt::TEdit* Display() const { return m_display; }
    // What clicking the key button with caption key does ('<' is Backspace, 'C' clears).
    void Press(char key);
    // Evaluates the display; true (and ModalResult mrOk) when it holds a valid expression.
    bool Evaluate();
    // The value as text after a successful Evaluate.
    const rt::AnsiString& Value() const { return m_value; }
    // Why the last Evaluate failed ("" after a success).
    rt::AnsiString Error() const;

private:
    void keyClick(rt::TObject* sender);
    void okClick(rt::TObject* sender);
    void displayKeyPress(rt::TObject* sender, char& key);

    rt::TEdit* m_display = nullptr;
    rt::TLabel* m_error = nullptr;
    rt::AnsiString m_value;
};

// Whether the calculator's display accepts the typed character.
bool IsCalculatorChar(char c);

} // namespace host
