// The import document reader: any text is either read or refused with EImportDocument saying
// why; a read document's records hold one value per named field.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "forms/ImportDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const kc::TImportDocument doc = kc::ParseImportDocument(text);
        if (doc.HeadFields.empty())
            __builtin_trap();
        for (const kc::TImportRecord& record : doc.Records) {
            if (record.Problem.empty() && record.Head.size() != doc.HeadFields.size())
                __builtin_trap();
            for (const auto& line : record.Body)
                if (line.size() != doc.BodyFields.size())
                    __builtin_trap();
        }
    } catch (const kc::EImportDocument& e) {
        if (e.Message().empty())
            __builtin_trap();
    }
    return 0;
}
