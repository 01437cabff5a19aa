// The user-defined field definitions read from altered server rows (lines of tab-separated
// column, value query and related entries): nothing fails, every definition names a column,
// no related entry is empty or holds the separator, and an entry resolves only to a field of
// the main dataset whose table part names the main table. Hooking and unhooking the result
// leaves the fields' handlers as they were.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/UDFFields.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldTypes.h"

namespace {

rt::TClientDataSet& mainDataSet() {
    static rt::TClientDataSet* data = [] {
        auto* d = new rt::TClientDataSet(nullptr);
        for (const char* name : {"MB001", "MB002", "UDF01", "A"}) {
            rt::TField* field = rt::CreateFieldOfType(rt::ftString, d);
            field->SetFieldName(name);
            field->SetSize(20);
            field->SetDataSet(d);
        }
        d->CreateDataSet();
        return d;
    }();
    return *data;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

class Handler {
public:
    void Changed(rt::TField*) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    rt::TClientDataSet& main = mainDataSet();
    std::vector<rt::Variant> rows;
    for (std::string_view line : split(text, '\n')) {
        std::vector<rt::Variant> cells;
        for (std::string_view cell : split(line, '\t'))
            cells.emplace_back(rt::AnsiString(cell));
        rows.push_back(cells.size() == 1 ? cells[0] : rt::VarArrayOf(cells));
    }
    kc::TUDFFields read = kc::ParseUDFDefinitions(rt::VarArrayOf(rows), &main, "AJSMB");
    for (const kc::TUDFField& item : read.Items) {
        if (rt::Trim(item.FieldName).empty() || item.FieldName != rt::Trim(item.FieldName))
            __builtin_trap();
        for (const kc::TUDFRelatedField& related : item.RelatedFields) {
            if (related.Name.empty() || related.Name.find(';') != std::string::npos)
                __builtin_trap();
            if (!related.Field)
                continue;
            if (main.Fields()->IndexOf(related.Field) < 0 ||
                !rt::SameText(rt::Trim(related.Name.substr(0, related.Name.find('.'))), "AJSMB"))
                __builtin_trap();
        }
    }
    Handler handler;
    read.Hook(rt::TFieldNotifyEvent::bind<&Handler::Changed>(&handler));
    read.Unhook();
    for (int i = 0; i < main.Fields()->Count(); ++i)
        if (main.Fields()->Fields(i)->OnChange.Assigned())
            __builtin_trap();
    if (kc::ResolveUDFRelated(text, &main, "AJSMB") &&
        !rt::SameText(rt::Trim(text.substr(0, text.find('.'))), "AJSMB"))
        __builtin_trap();
    return 0;
}
