// User settings documents: the text is either refused with EMTDocError or loaded, then asked
// its questions and applied to a small fixed form with panels, pages, a bound combo box and a
// grid. A setting may fail with the runtime's own exceptions (a bad number, a read-only
// dataset); nothing may crash, leak, or take components away from the form.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "config/MT_Doc.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/FieldDefs.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace {

template <class T> T* Make(rt::TForm& form, const char* name, rt::TWinControl* parent) {
    auto* c = new T(&form);
    c->SetName(name);
    if constexpr (std::is_base_of_v<rt::TControl, T>)
        if (parent)
            c->SetParent(parent);
    return c;
}

void Apply(const kc::TMT_Doc& doc, rt::TForm& form, rt::TDBGrid* grid) {
    try {
        doc.ApplyComponentSettings(&form);
    } catch (const rt::Exception&) {
    }
    try {
        doc.ApplyDefaultTexts(&form);
    } catch (const rt::Exception&) {
    }
    try {
        doc.ApplyGridSettings(grid, "gdMain");
    } catch (const rt::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kc::TMT_Doc doc;
    try {
        doc.LoadXml(text);
    } catch (const kc::EMTDocError& e) {
        if (e.Message().empty())
            __builtin_trap();
        return 0;
    }
    (void)doc.GetComponentValue("edName", "Caption");
    (void)doc.GetFieldValue("gdMain", "MB001", "Index");
    (void)doc.ListIDSuffixes("//Component[contains(@ID,'UDF')]");

    rt::TForm form;
    form.SetName("frmFuzz");
    auto* head = Make<rt::TPanel>(form, "pnlHead", &form);
    Make<rt::TPanel>(form, "pnlFoot", &form);
    auto* pages = Make<rt::TPageControl>(form, "pgHead", &form);
    auto* sheet = Make<rt::TTabSheet>(form, "tbsMain", nullptr);
    sheet->SetPageControl(pages);
    sheet->SetCaption("Main");
    Make<rt::TEdit>(form, "edName", head);
    auto* cds = Make<rt::TClientDataSet>(form, "cdsMain", nullptr);
    cds->FieldDefs()->Add("MB001", rt::ftString, 4);
    cds->FieldDefs()->Add("MB002", rt::ftMemo);
    cds->CreateDataSet();
    auto* source = Make<rt::TDataSource>(form, "dsMain", nullptr);
    source->SetDataSet(cds);
    auto* combo = Make<rt::TDBComboBox>(form, "cboUDF01", sheet);
    combo->SetDataSource(source);
    combo->SetDataField("MB001");
    auto* grid = Make<rt::TDBGrid>(form, "gdMain", &form);
    grid->SetDataSource(source);
    const int components = form.ComponentCount();

    Apply(doc, form, grid);
    cds->Append();
    Apply(doc, form, grid);
    if (form.ComponentCount() != components || cds->FieldCount() != 2 ||
        form.FindComponent("cboUDF01") != combo || !cds->FindField("MB001"))
        __builtin_trap();
    return 0;
}
