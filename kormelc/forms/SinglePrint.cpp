// The single-table form's printing commands: batch printing of the selected records and the
// voucher format menus, whose ticked item is this machine's default format for the record.

#include "config/UserDefIni.h"
#include "controls/FDBGrid.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "lang/LangController.h"
#include "lib/AlertLog.h"
#include "rt/Cp936Literal.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Menus.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

void TfrmSingle::miBBPrintClick(rt::TObject*) {
    rt::TClientDataSet* data = MainDataSet();
    if (!data || !data->Active() || gdHead->SelectedRows().empty())
        return;
    // The selected bookmarks are copied before the walk, and each one is printed in turn.
    const std::vector<rt::TBookmark> rows = gdHead->SelectedRows();
    data->DisableControls();
    try {
        for (const rt::TBookmark& row : rows) {
            data->GotoBookmark(row);
            // m_preview is cleared before each DoPrint, so every selected record prints without a
            // preview.
            m_preview = false;
            DoPrint();
        }
    } catch (const std::exception& e) {
        WriteAlert(Brokers()->ProgID, AnsiString("BatchPrint: ") + e.what());
    }
    // The selection is cleared even when a print failed, and controls come back after the try.
    gdHead->UnselectAll();
    data->EnableControls();
    gdHead->Invalidate();
}

void TfrmSingle::MenuItem1Click(rt::TObject*) {
    FillVoucherFormats(miVoucherFormats, false);
}

void TfrmSingle::popPrintPopup(rt::TObject*) {
    FillVoucherFormats(miVoucherFormatsPrint, false);
}

AnsiString TfrmSingle::defaultFormatKey() const {
    rt::TClientDataSet* data = MainDataSet();
    // The key field defaults to the first of the key fields. For example, "NO, LINE" gives "NO".
    AnsiString field = DefaultFormatKeyField();
    if (field.empty()) {
        const TdmSingle* module = SingleModule();
        const AnsiString keys = module ? module->KeyFields : AnsiString();
        field = rt::Trim(keys.substr(0, keys.find(',')));
    }
    if (!data || !data->Active() || field.empty())
        return {};
    rt::TField* key = data->FindField(field);
    // A missing key field gives an empty key, as does a closed dataset.
    return key ? key->AsString() : AnsiString();
}

void TfrmSingle::FillVoucherFormats(rt::TMenuItem* menu, bool force) {
    // Without a report there is nothing to choose from; the menu stays disabled.
    if (!menu || PrintReportName.empty())
        return;
    // The menu is queried only when it is empty or force is set. Otherwise the items from an
    // earlier fill stay.
    if (force || menu->Count() == 0) {
        menu->Clear();
        // The report name sits inside a quoted pattern: its quotes are doubled.
        const AnsiString pattern = "%" + rt::UpperCase(PrintReportName) + "%";
        // Formats whose NT001 contains the upper-cased report name are listed, ordered by NT002.
        const AnsiString sql = rt::Format(
            "select NT001,NT002 from WARRANT where UPPER(NT001) like '%s' order by NT002",
            {rt::StringReplace(pattern, "'", "''", rt::rfReplaceAll)});
        Variant rows;
        try {
            rows = Brokers()->CallCounter("SimpleSql",
                                          rt::VarArrayOf({Variant(sql), Variant("NT002")}));
        } catch (const std::exception& e) {
            // A failed query is only logged. rows then holds no array, and the disabled
            // placeholder item follows.
            WriteAlert(Brokers()->ProgID, AnsiString("VoucherFormats: ") + e.what());
        }
        // Items are radio items, and only enabled ones get the click handler, so the placeholder
        // does nothing when clicked.
        auto add = [&](const AnsiString& caption, bool enabled) {
            auto* item = std::make_unique<rt::TMenuItem>(this).release();
            item->SetCaption(caption);
            item->SetRadioItem(true);
            item->SetEnabled(enabled);
            if (enabled)
                item->OnClick =
                    rt::TNotifyEvent::bind<&TfrmSingle::MenuItemVoucherFormatClick>(this);
            menu->Add(item);
        };
        if (rt::VarIsArray(rows))
            for (const std::vector<Variant>& row : rt::VarTableRows(rows, 1))
                add(rt::VarToStr(FromDBText(row[0])), true);
        if (menu->Count() == 0)
            add(rt::VarToStr(ToUIText(Variant(
                    GetLangMessage(dtClient, "TfrmSingle", "sNoVoucherFormat", "<无格式>"_cp936)))),
                false);
    }
    // The chosen format is read on every call, even when the menu was not rebuilt, so the tick
    // follows the current record's key.
    const AnsiString chosen = TUserDefIni().GetVoucherFormat(PrintReportName, defaultFormatKey());
    for (int i = 0; i < menu->Count(); ++i) {
        rt::TMenuItem* item = menu->Items(i);
        // NoVoucherFormat unticks every item. Otherwise only the item whose caption matches is
        // ticked, and the others keep their state.
        if (chosen == NoVoucherFormat)
            item->SetChecked(false);
        else if (item->Caption() == chosen)
            item->SetChecked(true);
    }
}

void TfrmSingle::MenuItemVoucherFormatClick(rt::TObject* Sender) {
    auto* item = dynamic_cast<rt::TMenuItem*>(Sender);
    if (!item)
        return;
    // A ticked item asks whether to cancel the default; an unticked one asks whether to make its
    // caption the default.
    const AnsiString question =
        item->Checked() ? GetLangMessage(dtClient, "TfrmSingle", "sCancelDefaultFormat",
                                         "是否要取消本机默认格式?"_cp936)
                        : rt::Format(GetLangMessage(dtClient, "TfrmSingle", "sSetDefaultFormat",
                                                    "将格式[%s]设为本机默认格式?"_cp936),
                                     {item->Caption()});
    if (Brokers()->ShowMessageCode("W", "100079", 2, false, 936,
                                   {rt::VarToStr(ToUIText(Variant(question)))}) != rt::mrOk)
        return;
    // The tick changes before the setting is written. It is set back if the write throws.
    const bool ticked = !item->Checked();
    item->SetChecked(ticked);
    // The report name is stored upper-cased.
    const AnsiString report = rt::UpperCase(PrintReportName);
    try {
        TUserDefIni formats;
        if (ticked)
            formats.SetVoucherFormat(report, defaultFormatKey(), item->Caption());
        else
            formats.DeleteVoucherFormat(report, defaultFormatKey());
    } catch (const std::exception& e) {
        WriteAlert(Brokers()->ProgID, AnsiString("VoucherFormat: ") + e.what());
        item->SetChecked(!ticked);
        Brokers()->ShowMessageCode("E", "000032", 2, false, 936,
                                   {rt::VarToStr(ToUIText(Variant(GetLangMessage(
                                       dtClient, "TfrmSingle", "sUpdError", "更新失败!"_cp936))))});
    }
}

} // namespace kc
