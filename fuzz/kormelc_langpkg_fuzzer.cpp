// Language packages: the decoder either refuses the bytes with a reason or gives a document,
// which is then applied to a small fixed form through the package reader. Nothing may crash,
// leak, or leave the form's component tree broken.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lang/LangReader.h"
#include "rt/LangPackage.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ListView.h"
#include "rt/ui/StdCtrls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rt::TLangParseResult package = rt::TLangDocument::Parse(bytes);
    if (!package) {
        if (package.Reason.empty())
            __builtin_trap();
        return 0;
    }
    if (package.Document->DocumentElement() == nullptr)
        __builtin_trap();

    rt::TForm form;
    form.SetName("frmFuzz");
    auto* label = new rt::TLabel(&form);
    label->SetName("lblA");
    auto* combo = new rt::TComboBox(&form);
    combo->SetName("cboA");
    combo->Items()->SetText("a\nb\n");
    combo->SetItemIndex(1);
    auto* memo = new rt::TMemo(&form);
    memo->SetName("mmA");
    auto* grid = new rt::TDBGrid(&form);
    grid->SetName("gdA");
    grid->Columns()->Add()->Title()->SetCaption("c");
    auto* list = new rt::TListView(&form);
    list->SetName("lvA");
    list->Columns()->Add();
    list->Items()->Add();
    auto* tree = new rt::TTreeView(&form);
    tree->SetName("tvA");
    tree->Items()->AddChild(tree->Items()->Add(nullptr, "r"), "c");
    auto* status = new rt::TStatusBar(&form);
    status->SetName("sbA");
    status->Panels()->Add();

    kc::TLangReader reader(package.Document.get(), nullptr, {}, {});
    reader.ReadComponent(&form);
    // Paths may add lines but never remove what the form owns or reorder it.
    if (form.ComponentCount() != 7 || form.Components(1) != combo || combo->Items()->Count() < 2 ||
        grid->Columns()->Count() != 1 || tree->Items()->Count() != 2)
        __builtin_trap();
    return 0;
}
