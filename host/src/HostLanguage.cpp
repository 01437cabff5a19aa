// The host windows' language packages.

#include "HostLanguage.h"

#include <pugixml.hpp>

#include <string>

#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/Log.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/ui/Grids.h"

namespace host {

namespace {

struct Language {
    rt::AnsiString Folder; // with its trailing separator; empty: no packages
};

Language& language() {
    static Language current;
    return current;
}

// The package's document, or nothing. The texts are kept as the file holds them: the packages
// of an interface language are written in its code page, which is the process's.
bool loadPackage(std::string_view package, pugi::xml_document& doc) {
    if (language().Folder.empty())
        return false;
    const std::string file = rt::ToOsPath(language().Folder + rt::AnsiString(package) + ".Lng");
    if (!rt::FileExists(file))
        return false;
    const pugi::xml_parse_result parsed =
        doc.load_file(file.c_str(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        rt::LogHost.Write("language package " + file + " not read: " + parsed.description());
        return false;
    }
    return true;
}

void applyAttribute(rt::TComponent& component, const pugi::xml_attribute& attribute) {
    const std::string path = attribute.name();
    try {
        if (path.rfind("Cells_", 0) == 0) {
            auto* grid = dynamic_cast<rt::TStringGrid*>(&component);
            const std::size_t split = path.find('_', 6);
            if (!grid || split == std::string::npos)
                throw rt::Exception("no string grid cell");
            grid->SetCells(std::stoi(path.substr(6, split - 6)), std::stoi(path.substr(split + 1)),
                           attribute.value());
            return;
        }
        rt::SetPropPath(&component, path, attribute.value());
    } catch (const std::exception& e) {
        rt::LogHost.Write("language package: " + component.Name() + "." + path +
                          " skipped: " + e.what());
    }
}

void applyElement(rt::TComponent& component, const pugi::xml_node& element) {
    for (const pugi::xml_attribute& attribute : element.attributes())
        applyAttribute(component, attribute);
}

void translateTree(rt::TComponent& component, const pugi::xml_document& doc) {
    if (!component.Name().empty())
        if (const pugi::xpath_node found = doc.select_node(("//" + component.Name()).c_str()))
            applyElement(component, found.node());
    for (int i = 0; i < component.ComponentCount(); ++i)
        translateTree(*component.Components(i), doc);
}

} // namespace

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
    pugi::xml_document doc;
    if (!loadPackage(package, doc))
        return;
    applyElement(window, doc.document_element());
    translateTree(window, doc);
}

rt::AnsiString HostLanguageText(std::string_view package, std::string_view key,
                                std::string_view englishText) {
    pugi::xml_document doc;
    if (loadPackage(package, doc))
        if (const pugi::xpath_node found =
                doc.select_node(("//" + std::string(key) + "/@Msg").c_str()))
            return found.attribute().value();
    return rt::AnsiString(englishText);
}

} // namespace host
