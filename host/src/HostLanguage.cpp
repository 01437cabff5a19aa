// The host windows' language packages.

#include "HostLanguage.h"

#include <memory>
#include <string>

#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/LangPackage.h"
#include "rt/Log.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/ui/Grids.h"

namespace host {

namespace {

// Package folder shared through a function-local static: SetHostLanguage writes it and loadPackage
// reads it.
struct Language {
    rt::AnsiString Folder; // with its trailing separator; empty: no packages
};

Language& language() {
    static Language current;
    return current;
}

// The package's document, or nothing: its texts in the process's code page, whatever encoding
// the file declares.
std::unique_ptr<rt::TLangDocument> loadPackage(std::string_view package) {
    if (language().Folder.empty())
        return nullptr;
    // Folder "…\MultiLanguage\CHS\" and package "Main" give "…\MultiLanguage\CHS\Main.Lng",
    // converted to the OS path form.
    const std::string file = rt::ToOsPath(language().Folder + rt::AnsiString(package) + ".Lng");
    if (!rt::FileExists(file))
        return nullptr;
    rt::TLangParseResult parsed = rt::TLangDocument::LoadFromFile(file);
    // A file that does not parse is logged, and the result's Document is returned either way.
    // Callers treat a null document as no package.
    if (!parsed)
        rt::LogHost.Write("language package " + file + " not read: " + parsed.Reason);
    return std::move(parsed.Document);
}

void applyAttribute(rt::TComponent& component, const rt::TLangAttribute& attribute) {
    const std::string& path = attribute.Name;
    try {
        // "Cells_2_5" sets column 2, row 5. The second "_" is searched from offset 6, the length
        // of "Cells_". Non-numeric parts make stoi throw, which is caught below like any other
        // failure.
        if (path.rfind("Cells_", 0) == 0) {
            auto* grid = dynamic_cast<rt::TStringGrid*>(&component);
            const std::size_t split = path.find('_', 6);
            if (!grid || split == std::string::npos)
                throw rt::Exception("no string grid cell");
            grid->SetCells(std::stoi(path.substr(6, split - 6)), std::stoi(path.substr(split + 1)),
                           attribute.Value);
            return;
        }
        rt::SetPropPath(&component, path, attribute.Value);
    } catch (const std::exception& e) {
        rt::LogHost.Write("language package: " + component.Name() + "." + path +
                          " skipped: " + e.what());
    }
}

void applyElement(rt::TComponent& component, const rt::TLangElement& element) {
    for (int i = 0; i < element.AttributeCount(); ++i)
        applyAttribute(component, *element.Attributes(i));
}

// Walks the owned components depth-first; each named component takes the element carrying its
// name. Unnamed components are not looked up, but their children still are.
void translateTree(rt::TComponent& component, const rt::TLangDocument& doc) {
    if (!component.Name().empty())
        if (const rt::TLangElement* found = doc.SelectElement(component.Name()))
            applyElement(component, *found);
    for (int i = 0; i < component.ComponentCount(); ++i)
        translateTree(*component.Components(i), doc);
}

} // namespace

// Any other code page, or an empty client folder, clears the folder. Every later lookup then
// answers nothing, and the English design stays.
void SetHostLanguage(std::string_view clientPath, std::string_view uiCodePage) {
    const char* code = uiCodePage == "936"   ? "CHS"
                       : uiCodePage == "950" ? "CHT"
                       : uiCodePage == "437" ? "ENG"
                                             : nullptr;
    language().Folder = code && !clientPath.empty() ? rt::IncludeTrailingBackslash(clientPath) +
                                                          "MultiLanguage\\" + code + "\\"
                                                    : rt::AnsiString();
}

void TranslateHostWindow(rt::TComponent& window, std::string_view package) {
    const std::unique_ptr<rt::TLangDocument> doc = loadPackage(package);
    if (!doc)
        return;
    // The document element's attributes go to the window itself before the tree walk over its
    // components.
    applyElement(window, *doc->DocumentElement());
    translateTree(window, *doc);
}

rt::AnsiString HostLanguageText(std::string_view package, std::string_view key,
                                std::string_view englishText) {
    // The package is read from disk again on every call; nothing is cached.
    if (const std::unique_ptr<rt::TLangDocument> doc = loadPackage(package))
        if (const rt::TLangAttribute* found = doc->SelectAttribute(key, "Msg"))
            return found->Value;
    return rt::AnsiString(englishText);
}

} // namespace host
