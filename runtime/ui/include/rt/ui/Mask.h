#pragma once
// Edit masks ("9999/99/99;1; ") and TMaskEdit.
//
// A mask has up to three fields separated by ';': the mask itself, '0' when literals are not
// part of Text (anything else or nothing: they are), and the blank character shown in empty
// positions ('_' by default). Mask characters: 0 digit, 9 digit or space, # digit, sign or
// space, L letter, l letter or space, A letter or digit, a letter, digit or space, C any
// character, c any character or space (upper case: required); \ makes the next character a
// literal; > upper-cases and < lower-cases what follows, <> ends that. Anything else is a
// literal shown as is.
//
// Deviations from the platform:
// - A mask position holds one byte: double-byte characters are refused in masked edits.
// - '/' and ':' are literal characters (no locale date or time separators); '!' is ignored.
// - TMaskEdit's Text seen through TControl (and streamed) is its EditText; TMaskEdit::Text
//   gives the masked value.
// - Pasting into a masked edit through the window system is not reformatted.

#include <string_view>
#include <vector>

#include "rt/ui/StdCtrls.h"

namespace rt {

RT_DECLARE_EXCEPTION(EMaskError, Exception);

class TEditMask {
public:
    TEditMask() = default;
    explicit TEditMask(std::string_view editMask);

    bool Empty() const { return m_slots.empty(); }
    // The number of bytes of the edit text.
    int Length() const { return static_cast<int>(m_slots.size()); }
    bool SaveLiterals() const { return m_saveLiterals; }
    char BlankChar() const { return m_blank; }
    bool IsLiteral(int pos) const;

    // The edit text with nothing typed (literals and blanks).
    AnsiString BlankText() const;
    // Puts ch into the first input position at or after pos; returns the position after it,
    // or -1 when ch does not fit there (or there is no input position left). editText must
    // be Length() bytes.
    int InsertChar(AnsiString& editText, int pos, char ch) const;
    // Blanks the input position at pos (literals stay).
    void ClearChar(AnsiString& editText, int pos) const;
    // The value: blanks become spaces; literals are kept only when SaveLiterals.
    AnsiString TextOf(std::string_view editText) const;
    // The edit text that shows text (a value as TextOf gives, or typed as is); characters
    // that do not fit their positions are left blank.
    AnsiString EditTextOf(std::string_view text) const;
    // True when every required position is filled.
    bool Complete(std::string_view editText) const;
    // True when nothing was typed.
    bool IsBlank(std::string_view editText) const;

private:
    enum class Case { None, Upper, Lower };
    struct Slot {
        char kind = 0; // mask character, or 0 for a literal
        char literal = 0;
        Case charCase = Case::None;
    };
    bool fits(const Slot& slot, char& ch) const;

    std::vector<Slot> m_slots;
    bool m_saveLiterals = true;
    char m_blank = '_';
};

class TCustomMaskEdit : public TCustomEdit {
    RT_CLASS(TCustomMaskEdit, TCustomEdit)
public:
    explicit TCustomMaskEdit(TComponent* owner = nullptr);

    const AnsiString& EditMask() const { return m_editMask; }
    // Reformats the current value into the new mask.
    void SetEditMask(std::string_view v);
    bool IsMasked() const { return !m_mask.Empty(); }
    const TEditMask& Mask() const { return m_mask; }
    // What the control shows, with literals and blanks.
    const AnsiString& EditText() const { return TControl::Text(); }
    void SetEditText(std::string_view v);
    // The value (see TEditMask::TextOf); without a mask the same as EditText.
    AnsiString Text() const;
    void SetText(std::string_view v);
    // EMaskError when a required position is empty (a blank edit is fine).
    void ValidateEdit() const;

    bool WantsKey(Word key) const override;
    void DoKeyDown(Word& key, TShiftState shift) override;
    void DoKeyPress(char& key) override;

private:
    AnsiString m_editMask;
    TEditMask m_mask;
};

class TMaskEdit : public TCustomMaskEdit {
    RT_CLASS(TMaskEdit, TCustomMaskEdit)
public:
    using TCustomMaskEdit::TCustomMaskEdit;
};

} // namespace rt
