// Colour documents and delivered colour texts: a document is refused with the module's message
// or read into components that are the form's own (or none); the filter's WHERE text of its
// conditions is joined to the current condition; colouring a cell and the controls from a
// colour row made of the same bytes never fails, nor takes components away from the form.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "query/ColorManage.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rt::TForm form;
    form.SetName("frmFuzz");
    auto* grid = new rt::TDBGrid(&form);
    grid->SetName("gdHead");
    grid->SetParent(&form);
    auto* edit = new rt::TEdit(&form);
    edit->SetName("edMB019");
    edit->SetParent(&form);
    edit->SetColor(rt::clWindow);
    auto* colours = new rt::TClientDataSet(&form);
    colours->SetName("cdsMainColor");
    colours->FieldDefs()->Add("MB001", rt::ftString, 4);
    colours->FieldDefs()->Add("gdHead", rt::ftString, 255);
    colours->FieldDefs()->Add("edMB019", rt::ftString, 255);
    colours->CreateDataSet();
    const rt::AnsiString row(text.substr(0, 255));
    colours->AppendRecord({rt::Variant("C4"), rt::Variant(row), rt::Variant(row)});
    const int owned = form.ComponentCount();

    try {
        kc::TColorComponents components(&form, "head", text, "MB001");
        for (int i = 0; i < components.Count(); ++i) {
            rt::TComponent* c = components.Items(i).Component;
            if (c && c->Owner() != &form)
                __builtin_trap();
            // Every condition ticked: joined to a current condition not inside any of them.
            kc::TColorConditions conditions = components.Items(i).Conditions;
            bool mentionsCurrent = false;
            for (kc::TColorCondition& condition : conditions) {
                condition.Selected = true;
                mentionsCurrent =
                    mentionsCurrent || condition.Value.find('w') != rt::AnsiString::npos;
            }
            const rt::AnsiString where = kc::ColorFilterWhere(conditions, "w", "DEMO");
            if (!conditions.empty() && !mentionsCurrent &&
                (where.rfind("(w) and (", 0) != 0 || where.back() != ')'))
                __builtin_trap();
        }
        components.SaveInitialLook();
        rt::TColor brush = rt::clWhite;
        rt::TFont font;
        (void)components.ColorCell(grid, nullptr, brush, &font, colours,
                                   rt::VarArrayOf({rt::Variant("C4")}));
        components.ColorControls(colours);
        components.RestoreInitialLook();
        if (edit->Color() != rt::clWindow)
            __builtin_trap();
    } catch (const kc::EColorManageError& e) {
        if (e.Message().empty())
            __builtin_trap();
    }
    (void)kc::ColorAttribute(text, "bkcolor");
    if (form.ComponentCount() != owned)
        __builtin_trap();
    return 0;
}
