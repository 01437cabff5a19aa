#pragma once
// The special-characters window of the pick-list service's ShowCharaters.

#include <string>
#include <vector>

#include "rt/Types.h"
#include "rt/ui/Forms.h"

namespace rt {
class TStringGrid;
}

namespace host {

// A grid of symbols the keyboard does not offer; Enter or a double click picks the marked one.
class TfrmCharacters : public rt::TForm {
    RT_CLASS(TfrmCharacters, rt::TForm)
public:
    // Characters are answered in codePage (936, 950, or another ANSI code page); those it
    // cannot encode are left out.
    explicit TfrmCharacters(rt::Cardinal codePage);
    ~TfrmCharacters() override;

    rt::TStringGrid* Grid() const { return m_grid; }
    int CharCount() const { return static_cast<int>(m_chars.size()); }
    // The character at index in the answer's code page.
    const rt::AnsiString& Char(int index) const;
    // Marks the character at index (0-based, row by row); false when there is none.
    bool ChooseChar(int index);
    // The marked character (0-based), -1 when none.
    int ChosenChar() const;

private:
    void gridDblClick(rt::TObject* sender);

    rt::TStringGrid* m_grid = nullptr;
    std::vector<rt::AnsiString> m_chars;
};

// Columns of the character grid.
inline constexpr int kCharColumns = 10;

// The symbols offered, as UTF-16 code units (one character each).
const std::u16string& SpecialCharacters();

} // namespace host
