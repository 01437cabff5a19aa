// Edit masks and TMaskEdit.

#include "rt/ui/Mask.h"

#include <cctype>

namespace rt {

// Registers EditMask as a string property that is read through EditMask and written through
// SetEditMask, so setting a mask during loading also reformats the current text.
RT_REGISTER_CLASS(TCustomMaskEdit, [](ClassBuilder<TCustomMaskEdit>& b) {
    b.string("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask);
})

RT_REGISTER_CLASS(TMaskEdit)

namespace {

// Only these characters become input slots. Every other character in the mask body becomes a
// literal that the user cannot overwrite.
bool isMaskChar(char c) {
    switch (c) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
        return true;
    default:
        return false;
    }
}

// Only the uppercase kinds must be filled for Complete to pass. Their lowercase partners may stay
// blank.
bool required(char kind) {
    return kind == '0' || kind == 'L' || kind == 'A' || kind == 'C';
}

// The cast to unsigned char keeps negative char values away from std::isalpha.
bool asciiAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool asciiDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// ---- TEditMask ---------------------------------------------------------------------------------

TEditMask::TEditMask(std::string_view editMask) {
    // The last two ';' fields are the save-literals flag and the blank character.
    std::string_view body = editMask;
    // The mask may end with the fields "body;flag;blank". For example, "!99/99;1;_" has its last
    // ';' at 8 and the one before it at 6, which gives flag "1", blank '_' and body "!99/99".
    std::size_t last = body.rfind(';');
    if (last != std::string_view::npos && last > 0) {
        std::size_t second = body.rfind(';', last - 1);
        // If the earlier ';' is escaped with a backslash, it belongs to the body. Then only the
        // text after the last ';' is read, as the save-literals flag.
        if (second != std::string_view::npos && (second == 0 || body[second - 1] != '\\')) {
            std::string_view flag = body.substr(second + 1, last - second - 1);
            std::string_view blank = body.substr(last + 1);
            // Any flag other than exactly "0" keeps literals, and that includes an empty flag.
            m_saveLiterals = flag != "0";
            // An empty blank field leaves the default m_blank in place.
            if (!blank.empty())
                m_blank = blank[0];
            body = body.substr(0, second);
        } else if (body[last - 1] != '\\') {
            // With a single ';' field, that field is the flag and the blank character keeps its
            // default.
            m_saveLiterals = body.substr(last + 1) != "0";
            body = body.substr(0, last);
        }
    }
    // A case marker applies to every later slot until the next '<', '>' or "<>". Each slot copies
    // the case that is current when it is made.
    Case current = Case::None;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        // "<>" turns case conversion off and uses up both characters.
        if (c == '<' && i + 1 < body.size() && body[i + 1] == '>') {
            current = Case::None;
            ++i;
            continue;
        }
        if (c == '>' || c == '<') {
            current = c == '>' ? Case::Upper : Case::Lower;
            continue;
        }
        // '!' produces no slot, so "!99/99" has five slots: 9, 9, '/', 9, 9.
        if (c == '!')
            continue;
        Slot s;
        s.charCase = current;
        // A backslash makes the next character a literal, even a mask character. A backslash at
        // the very end fails this test and becomes a literal backslash itself.
        if (c == '\\' && i + 1 < body.size()) {
            s.literal = body[++i];
        } else if (isMaskChar(c)) {
            s.kind = c;
        } else {
            s.literal = c;
        }
        m_slots.push_back(s);
    }
}

// Slots with kind 0 are literals. Positions outside the mask report false.
bool TEditMask::IsLiteral(int pos) const {
    return pos >= 0 && pos < Length() && m_slots[static_cast<std::size_t>(pos)].kind == 0;
}

// The result has one character per slot, so its length always equals Length(). That is what
// InsertChar and SetEditText rely on.
AnsiString TEditMask::BlankText() const {
    AnsiString out;
    for (const Slot& s : m_slots)
        out += s.kind ? m_blank : s.literal;
    return out;
}

// Control characters and bytes at 0x80 or above are refused for every kind. ch is in/out: it is
// converted to the slot's case only when it is accepted. Literal slots fall to the default case
// and refuse.
bool TEditMask::fits(const Slot& slot, char& ch) const {
    if (static_cast<unsigned char>(ch) >= 0x80 || ch < ' ')
        return false;
    bool ok = false;
    switch (slot.kind) {
    case '0':
        ok = asciiDigit(ch);
        break;
    case '9':
        ok = asciiDigit(ch) || ch == ' ';
        break;
    case '#':
        ok = asciiDigit(ch) || ch == ' ' || ch == '+' || ch == '-';
        break;
    case 'L':
        ok = asciiAlpha(ch);
        break;
    case 'l':
        ok = asciiAlpha(ch) || ch == ' ';
        break;
    case 'A':
        ok = asciiAlpha(ch) || asciiDigit(ch);
        break;
    case 'a':
        ok = asciiAlpha(ch) || asciiDigit(ch) || ch == ' ';
        break;
    case 'C':
    case 'c':
        ok = true;
        break;
    default:
        return false;
    }
    if (ok && slot.charCase == Case::Upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    else if (ok && slot.charCase == Case::Lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ok;
}

// Returns the next caret position, or -1 when the character is refused. For example, mask "99/99"
// with text "12/__": typing '/' at 2 steps over the literal and returns 3. Typing '3' at 2 skips
// to slot 3, stores it and returns 4.
int TEditMask::InsertChar(AnsiString& editText, int pos, char ch) const {
    if (static_cast<int>(editText.size()) != Length())
        editText = EditTextOf(editText);
    while (pos < Length() && IsLiteral(pos)) {
        // Typing the literal itself just steps over it.
        if (m_slots[static_cast<std::size_t>(pos)].literal == ch)
            return pos + 1;
        ++pos;
    }
    // A negative start, or a run of literals that reaches the end, leaves no slot to fill.
    if (pos < 0 || pos >= Length())
        return -1;
    char c = ch;
    if (!fits(m_slots[static_cast<std::size_t>(pos)], c))
        return -1;
    editText[static_cast<std::size_t>(pos)] = c;
    return pos + 1;
}

// Literal slots and positions past the text are left untouched.
void TEditMask::ClearChar(AnsiString& editText, int pos) const {
    if (pos >= 0 && pos < Length() && !IsLiteral(pos) && pos < static_cast<int>(editText.size()))
        editText[static_cast<std::size_t>(pos)] = m_blank;
}

// Builds the value without the mask: blank characters become spaces, and literals appear only when
// m_saveLiterals is set. For example, mask "99/99;0;_" with edit text "12/3_" gives "123 ".
AnsiString TEditMask::TextOf(std::string_view editText) const {
    AnsiString out;
    for (int i = 0; i < Length(); ++i) {
        char c =
            i < static_cast<int>(editText.size()) ? editText[static_cast<std::size_t>(i)] : m_blank;
        if (IsLiteral(i)) {
            if (m_saveLiterals)
                out += m_slots[static_cast<std::size_t>(i)].literal;
        } else {
            out += c == m_blank ? ' ' : c;
        }
    }
    return out;
}

// Starts from the blank template so unfilled slots stay blank. With mask "99/99", the value "1234"
// fills input slots only and gives "12/34", while "12/34" consumes its '/' at the literal. A
// space, a blank or a refused character still uses up one input character.
AnsiString TEditMask::EditTextOf(std::string_view text) const {
    AnsiString out = BlankText();
    // A value with literals lines up with the mask; one without fills the input positions.
    bool withLiterals = static_cast<int>(text.size()) == Length();
    std::size_t from = 0;
    for (int i = 0; i < Length() && from < text.size(); ++i) {
        const Slot& s = m_slots[static_cast<std::size_t>(i)];
        if (s.kind == 0) {
            if (withLiterals)
                ++from;
            continue;
        }
        char c = text[from++];
        if (c != ' ' && c != m_blank && fits(s, c))
            out[static_cast<std::size_t>(i)] = c;
    }
    return out;
}

// Only required slots are checked. A slot past the end of the text counts as blank, and a space
// counts as unfilled.
bool TEditMask::Complete(std::string_view editText) const {
    for (int i = 0; i < Length(); ++i) {
        const Slot& s = m_slots[static_cast<std::size_t>(i)];
        if (!required(s.kind))
            continue;
        char c =
            i < static_cast<int>(editText.size()) ? editText[static_cast<std::size_t>(i)] : m_blank;
        if (c == m_blank || c == ' ')
            return false;
    }
    return true;
}

// Empty text, or text that equals the blank template exactly, counts as blank, so ValidateEdit
// accepts an untouched field.
bool TEditMask::IsBlank(std::string_view editText) const {
    return editText.empty() || AnsiString(editText) == BlankText();
}

// ---- TCustomMaskEdit ---------------------------------------------------------------------------

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

// Text() is read before the mask is replaced, so the current value is stripped with the old mask
// and then laid out again under the new one.
void TCustomMaskEdit::SetEditMask(std::string_view v) {
    AnsiString value = Text();
    m_editMask = AnsiString(v);
    m_mask = TEditMask(v);
    if (IsMasked()) {
        SetMaxLength(m_mask.Length());
        TControl::SetText(m_mask.EditTextOf(value));
    } else {
        SetMaxLength(0);
        TControl::SetText(value);
    }
}

void TCustomMaskEdit::SetEditText(std::string_view v) {
    TControl::SetText(IsMasked() ? m_mask.EditTextOf(v) : AnsiString(v));
}

AnsiString TCustomMaskEdit::Text() const {
    return IsMasked() ? m_mask.TextOf(EditText()) : EditText();
}

void TCustomMaskEdit::SetText(std::string_view v) {
    SetEditText(v);
}

// A partly filled masked value throws EMaskError. A blank or complete value passes.
void TCustomMaskEdit::ValidateEdit() const {
    if (IsMasked() && !m_mask.IsBlank(EditText()) && !m_mask.Complete(EditText()))
        throw EMaskError("Invalid input value. Use escape key to abandon changes");
}

bool TCustomMaskEdit::WantsKey(Word key) const {
    return TCustomEdit::WantsKey(key);
}

// The base handler runs first. Only Back and Delete are handled here, and only for a masked,
// writable edit. Setting key to 0 afterwards keeps the widget from editing the text itself.
void TCustomMaskEdit::DoKeyDown(Word& key, TShiftState shift) {
    TCustomEdit::DoKeyDown(key, shift);
    if (!IsMasked() || ReadOnly() || (key != VK_BACK && key != VK_DELETE))
        return;
    AnsiString text = EditText();
    if (static_cast<int>(text.size()) != m_mask.Length())
        text = m_mask.EditTextOf(text);
    int start = SelStart();
    int length = SelLength();
    // When there is a selection, each of its input slots is blanked and the caret stays at the
    // selection start.
    if (length > 0) {
        for (int i = start; i < start + length; ++i)
            m_mask.ClearChar(text, i);
    } else if (key == VK_BACK) {
        // Backspace skips literals to the left, then blanks the input slot before the caret. For
        // example, with "12/3_" and the caret at 3, start moves to 2, slot 1 is blanked, and the
        // result is "1_/3_" with the caret at 1.
        while (start > 0 && m_mask.IsLiteral(start - 1))
            --start;
        if (start > 0)
            m_mask.ClearChar(text, --start);
    } else {
        // Delete blanks the slot under the caret without moving the caret.
        m_mask.ClearChar(text, start);
    }
    key = 0;
    SetModified(true);
    TControl::SetText(text);
    SetSelStart(start);
}

void TCustomMaskEdit::DoKeyPress(char& key) {
    TCustomEdit::DoKeyPress(key);
    // Control characters and keys already consumed by the base handler are left alone.
    if (!IsMasked() || key == 0 || static_cast<unsigned char>(key) < ' ')
        return;
    char typed = key;
    key = 0; // the mask places the character, not the widget
    if (ReadOnly())
        return;
    AnsiString text = EditText();
    int start = SelStart();
    // Typing over a selection blanks it first.
    for (int i = start; i < start + SelLength(); ++i)
        m_mask.ClearChar(text, i);
    int next = m_mask.InsertChar(text, start, typed);
    if (next < 0)
        return; // refused: the platform beeps
    SetModified(true);
    TControl::SetText(text);
    // The caret moves past the placed character, or past a literal that was typed over.
    SetSelStart(next);
}

} // namespace rt
