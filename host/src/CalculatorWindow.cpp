// The calculator window.

#include "CalculatorWindow.h"

#include <string>

#include "Calculator.h"
#include "HostLanguage.h"
#include "WindowParts.h"
#include "rt/Exceptions.h"
#include "rt/ui/StdCtrls.h"

namespace host {

namespace {

// Key captions row by row; '<' is Backspace, 'C' clears, '=' evaluates.
constexpr std::string_view kKeys[] = {"789/C", "456*<", "123-(", "0.=+)"};

// Component names for the key buttons. Given kKeys, only digits reach the default branch and
// become btn0 to btn9.
std::string keyName(char key) {
    switch (key) {
    case '/':
        return "btnDivide";
    case '*':
        return "btnMultiply";
    case '-':
        return "btnMinus";
    case '+':
        return "btnPlus";
    case '.':
        return "btnDot";
    case '(':
        return "btnOpen";
    case ')':
        return "btnClose";
    case '<':
        return "btnBack";
    case 'C':
        return "btnClear";
    case '=':
        return "btnEquals";
    default:
        return std::string("btn") + key;
    }
}

} // namespace

// The space is accepted because the parser skips blanks. Tab is not offered here, though the
// parser would skip it too.
bool IsCalculatorChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == '*' || c == '/' ||
           c == '(' || c == ')' || c == ' ';
}

RT_REGISTER_CLASS(TfrmCalculator)

TfrmCalculator::TfrmCalculator() : rt::TForm(nullptr) {
    SetName("frmCalculator");
    SetCaption("Calculator");
    SetPosition(rt::poScreenCenter);
    SetClientWidth(260);
    SetClientHeight(250);
    m_display = AddEdit(*this, "edtDisplay", 8, 8, 244);
    m_display->OnKeyPress = rt::TKeyPressEvent::bind<&TfrmCalculator::displayKeyPress>(this);
    m_error = AddLabel(*this, "lblError", "", 8, 36, 244);
    // The keys form 4 rows of 5, with 50 px column and 32 px row pitch from (8, 60). '=' at row 3,
    // column 2 lands at x 108, y 156.
    for (std::size_t row = 0; row < std::size(kKeys); ++row)
        for (std::size_t col = 0; col < kKeys[row].size(); ++col) {
            const char key = kKeys[row][col];
            rt::TButton* button = AddButton(
                *this, keyName(key), key == '<' ? std::string("<-") : std::string(1, key),
                rt::mrNone, 8 + static_cast<int>(col) * 50, 60 + static_cast<int>(row) * 32, 44);
            // The Tag carries the key's character so keyClick can recover it from the sender. The
            // unsigned char cast keeps the stored value non-negative.
            button->SetTag(static_cast<unsigned char>(key));
            // Keys take no focus through Tab, so the keyboard stays with the display.
            button->SetTabStop(false);
            button->OnClick = rt::TNotifyEvent::bind<&TfrmCalculator::keyClick>(this);
        }
    // OK carries mrNone, so clicking it does not close the window by itself. okClick closes it
    // only through a successful Evaluate.
    AddOkCancel(*this, rt::mrNone)->OnClick =
        rt::TNotifyEvent::bind<&TfrmCalculator::okClick>(this);
    TranslateHostWindow(*this, "TfrmCalculator");
    SetActiveControl(m_display);
}

TfrmCalculator::~TfrmCalculator() = default;

// A key set to 0 is swallowed, so pasted or typed letters never reach the display through typing.
void TfrmCalculator::displayKeyPress(rt::TObject*, char& key) {
    // Backspace edits as usual; anything but the calculator's characters is refused.
    if (key != '\x08' && !IsCalculatorChar(key))
        key = 0;
}

// Focus returns to the display after each click so typing can continue where the buttons left off.
void TfrmCalculator::keyClick(rt::TObject* sender) {
    if (auto* key = dynamic_cast<rt::TComponent*>(sender))
        Press(static_cast<char>(key->Tag()));
    SetActiveControl(m_display);
}

void TfrmCalculator::okClick(rt::TObject*) {
    Evaluate();
}

// Press also takes '\x08' like '<'. Characters the display does not accept return without touching
// the text.
void TfrmCalculator::Press(char key) {
    rt::AnsiString text = m_display->Text();
    if (key == '=') {
        Evaluate();
        return;
    }
    if (key == 'C')
        text.clear();
    else if (key == '<' || key == '\x08') {
        if (!text.empty())
            text.pop_back();
    } else if (IsCalculatorChar(key))
        text.push_back(key);
    else
        return;
    m_display->SetText(text);
    // The caret goes to the end so the next typed key appends.
    m_display->SetSelStart(static_cast<int>(text.size()));
}

// On failure the window's ModalResult is left as it was, so the window stays open with the reason
// in the label. m_value is cleared so Value never shows a stale result.
bool TfrmCalculator::Evaluate() {
    try {
        m_value = CalcValueText(m_display->Text());
    } catch (const rt::Exception& e) {
        m_value.clear();
        m_error->SetCaption(e.Message());
        return false;
    }
    m_error->SetCaption("");
    SetModalResult(rt::mrOk);
    return true;
}

// The error text lives only in the label's caption, so this reads it back from there.
rt::AnsiString TfrmCalculator::Error() const {
    return m_error->Caption();
}

} // namespace host
