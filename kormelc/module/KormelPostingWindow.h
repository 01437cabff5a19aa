#pragma once
// TfrmKormelPosting: the posting preview of one document-type record. It lists the debit and
// credit lines a voucher made under the record would carry, each with its account and the
// account's name from the chart of accounts, the summary text its side's summary sources build
// from a sample document, and where the account comes from. Read-only; Enter or Escape closes.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "forms/ZVForm.h"
#include "module/KormelPosting.h"

namespace rt {
class TButton;
class TLabel;
class TMemo;
class TStringGrid;
} // namespace rt

namespace kc {

// What the preview asks of its window and the server.
struct TKormelPostingNames {
    // A field's label.
    std::function<rt::AnsiString(std::string_view field)> FieldLabel;
    // A nature's text ("C0.取得").
    std::function<rt::AnsiString(std::string_view nature)> NatureText;
    // The name of a summary source digit for a nature ("资产名称").
    std::function<rt::AnsiString(std::string_view nature, char digit)> SourceName;
    // An account's name from the chart of accounts; nullopt when the chart has no such account.
    std::function<std::optional<rt::AnsiString>(std::string_view account)> AccountName;
};

class TfrmKormelPosting : public TZVForm {
    RT_CLASS(TfrmKormelPosting, TZVForm)
public:
    // record answers the text of a field of the document type shown.
    TfrmKormelPosting(std::function<rt::AnsiString(std::string_view field)> record,
                      TKormelPostingNames names);
    ~TfrmKormelPosting() override;

    // ---- Components (the layout's) ----
    rt::TLabel* lblRecord = nullptr;
    rt::TLabel* lblSample = nullptr;
    rt::TLabel* lblSampleData = nullptr;
    rt::TStringGrid* grdLines = nullptr;
    rt::TButton* btnClose = nullptr;
    // The texts the code writes and the sample document (translated with the window).
    rt::TMemo* memTexts = nullptr;

    // The sample document's datum for a summary source digit of the record's nature.
    rt::AnsiString SampleDatum(char digit) const;

    void FormShow(rt::TObject* Sender) override;

    // ---- Handlers (published) ----
    void grdLinesKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);

    static std::string_view Layout();

private:
    rt::AnsiString text(int line) const;
    rt::AnsiString field(std::string_view name) const;
    void fill();
    void fillLine(int row, const TPostingLine& line);

    std::function<rt::AnsiString(std::string_view)> m_record;
    TKormelPostingNames m_names;
    rt::AnsiString m_nature;
};

} // namespace kc
