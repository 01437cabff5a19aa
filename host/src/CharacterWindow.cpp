// The special-characters window.

#include "CharacterWindow.h"

#include "HostLanguage.h"
#include "WindowParts.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/ui/Grids.h"

namespace host {

// The string is built once on first call and shared by every window.
const std::u16string& SpecialCharacters() {
    // Marks, arrows, shapes, units and brackets used in summaries and remarks; all of them
    // are in both Chinese code pages unless noted by the conversion.
    static const std::u16string chars =
        u"\u3001\u3002\u00B7\u2014\u2026\u2018\u2019\u201C\u201D\u3014\u3015\u3008\u3009"
        u"\u300A\u300B\u300C\u300D\u300E\u300F\u3010\u3011\u00B1\u00D7\u00F7\u2236\u2227"
        u"\u2228\u2211\u220F\u222A\u2229\u2208\u221A\u22A5\u2225\u2220\u2312\u2299\u222B"
        u"\u222E\u2261\u224C\u2248\u223D\u221D\u2260\u226E\u226F\u2264\u2265\u221E\u2235"
        u"\u2234\u2642\u2640\u00B0\u2032\u2033\u2103\uFF04\u00A4\uFFE0\uFFE1\u2030\u00A7"
        u"\u2116\u2606\u2605\u25CB\u25CF\u25CE\u25C7\u25C6\u25A1\u25A0\u25B3\u25B2\u203B"
        u"\u2192\u2190\u2191\u2193\u3013\u2460\u2461\u2462\u2463\u2464\u2465\u2466\u2467"
        u"\u2468\u2469\u2160\u2161\u2162\u2163\u2164\u2165\u2166\u2167\u2168\u2169\uFFE5";
    return chars;
}

RT_REGISTER_CLASS(TfrmCharacters)

TfrmCharacters::TfrmCharacters(rt::Cardinal codePage) : rt::TForm(nullptr) {
    SetName("frmCharacters");
    SetCaption("Special characters");
    SetPosition(rt::poScreenCenter);
    SetClientWidth(380);
    SetClientHeight(330);
    // Each symbol is converted to the code page and back. It is kept only if the round trip gives
    // the same single unit, so m_chars holds the symbols in list order and an index here matches a
    // grid cell.
    for (char16_t c : SpecialCharacters()) {
        const std::u16string one(1, c);
        const rt::AnsiString text = rt::WideToAnsi(one, codePage);
        // A character the code page lacks comes back as something else; leave it out.
        if (!text.empty() && rt::AnsiToWide(text, codePage) == one)
            m_chars.push_back(text);
    }
    m_grid = AddRowGrid(*this, "grdChars", 8, 8, 364, 278);
    rt::TGridOptions options = m_grid->Options();
    // Row selection is switched off so that a single cell, one character, can be marked.
    options >> rt::goRowSelect;
    m_grid->SetOptions(options);
    m_grid->SetFixedRows(0);
    m_grid->SetColCount(kCharColumns);
    m_grid->SetDefaultColWidth(34);
    // Rounds up: 95 characters need 10 rows and 100 need 10, while 101 need 11. With no characters
    // one empty row is still made.
    const int rows = std::max(1, (CharCount() + kCharColumns - 1) / kCharColumns);
    m_grid->SetRowCount(rows);
    // The cells hold the answer's bytes; the font's character set tells the grid how to read
    // them.
    if (codePage == 936)
        m_grid->Font()->SetCharset(rt::GB2312_CHARSET);
    else if (codePage == 950)
        m_grid->Font()->SetCharset(rt::CHINESEBIG5_CHARSET);
    // Index i goes to column i % 10, row i / 10. For example, 23 is column 3, row 2.
    for (int i = 0; i < CharCount(); ++i)
        m_grid->SetCells(i % kCharColumns, i / kCharColumns, m_chars[static_cast<std::size_t>(i)]);
    m_grid->OnDblClick = rt::TNotifyEvent::bind<&TfrmCharacters::gridDblClick>(this);
    AddOkCancel(*this);
    // The first character starts marked. With none, ChooseChar returns false and nothing is
    // marked.
    ChooseChar(0);
    TranslateHostWindow(*this, "TfrmCharacters");
    SetActiveControl(m_grid);
}

TfrmCharacters::~TfrmCharacters() = default;

// An index outside the list raises EListError instead of reading past the vector.
const rt::AnsiString& TfrmCharacters::Char(int index) const {
    if (index < 0 || index >= CharCount())
        throw rt::EListError("Character index out of range");
    return m_chars[static_cast<std::size_t>(index)];
}

bool TfrmCharacters::ChooseChar(int index) {
    if (index < 0 || index >= CharCount())
        return false;
    return m_grid->FocusCell(index % kCharColumns, index / kCharColumns);
}

// This inverts the grid layout. Empty cells after the last character in the final row give -1.
int TfrmCharacters::ChosenChar() const {
    const int index = m_grid->Row() * kCharColumns + m_grid->Col();
    return index >= 0 && index < CharCount() ? index : -1;
}

// A double click on an empty trailing cell leaves the window open.
void TfrmCharacters::gridDblClick(rt::TObject*) {
    if (ChosenChar() >= 0)
        SetModalResult(rt::mrOk);
}

} // namespace host
