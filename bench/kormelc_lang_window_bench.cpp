// Translating the document-type window (TfrmKormel, as the module lays it out) from its English
// language package, against the peer the controller's design names: pugixml parsing the same
// file and selecting "//<Name>" with one XPath query per named component. One run:
//   BM_PackageTranslate   TLanguageController: the package file read and decoded, then
//                         ReadComponent over the window and everything it owns, every
//                         attribute applied to its property
//   BM_PugixmlXPath       pugi::xml_document::load_file, then one select_node("//Name") per
//                         named component of the same tree (found elements' attributes only
//                         counted, nothing applied)
// "components" counts the named components walked, "elements" the elements found.
// The package is build/share/MultiLanguage/ENG/TfrmKormel.Lng (target
// kormel_language_packages), found from the benchmark's own folder.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "forms/RadicalCF.h"
#include "lang/LangController.h"
#include "module/KormelCF.h"

namespace {

std::string packageFile() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        throw std::runtime_error("cannot find the benchmark's folder");
    const std::filesystem::path file =
        std::filesystem::path(std::string(self, n)).parent_path().parent_path() / "share" /
        "MultiLanguage" / "ENG" / "TfrmKormel.Lng";
    if (!std::filesystem::exists(file))
        throw std::runtime_error(file.string() + " is missing: build kormel_language_packages");
    return file.string();
}

kc::TfrmKormel& window() {
    static std::unique_ptr<kc::TfrmKormel> form(dynamic_cast<kc::TfrmKormel*>(
        kc::CreateRadicalForm(kc::TfrmKormel::StaticClass(), "/opt/kormel/C_PKG/AJSI05C.so")));
    if (!form)
        throw std::runtime_error("the document-type window cannot be made");
    return *form;
}

void countNamed(const rt::TComponent& c, int& named) {
    if (!c.Name().empty())
        ++named;
    for (int i = 0; i < c.ComponentCount(); ++i)
        countNamed(*c.Components(i), named);
}

void selectAll(const pugi::xml_document& doc, const rt::TComponent& c, int& found,
               std::size_t& attributes) {
    if (!c.Name().empty()) {
        const pugi::xpath_node node = doc.select_node(("//" + c.Name()).c_str());
        if (node) {
            ++found;
            for (pugi::xml_attribute a : node.node().attributes())
                attributes += a.value()[0] != '\0';
        }
    }
    for (int i = 0; i < c.ComponentCount(); ++i)
        selectAll(doc, *c.Components(i), found, attributes);
}

// Counts the elements the controller applied.
struct AppliedCount {
    int elements = 0;
    void Applied(rt::TComponent*, const rt::TLangElement*) { ++elements; }
};

void BM_PackageTranslate(benchmark::State& state) {
    const std::string file = packageFile();
    kc::TfrmKormel& form = window();
    kc::TLanguageController controller;
    AppliedCount applied;
    controller.AfterLoadComponent = kc::TLoadComponentEvent::bind<&AppliedCount::Applied>(&applied);
    for (auto _ : state) {
        applied.elements = 0;
        controller.SetFileName(file);
        controller.SetActive(true);
        controller.ReadComponent(&form);
        controller.SetActive(false);
    }
    int named = 0;
    countNamed(form, named);
    state.counters["components"] = named;
    state.counters["elements"] = applied.elements;
}

void BM_PugixmlXPath(benchmark::State& state) {
    const std::string file = packageFile();
    const kc::TfrmKormel& form = window();
    int found = 0;
    std::size_t attributes = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(file.c_str()))
            throw std::runtime_error("pugixml cannot read " + file);
        found = 0;
        selectAll(doc, form, found, attributes);
        benchmark::DoNotOptimize(attributes);
    }
    int named = 0;
    countNamed(form, named);
    state.counters["components"] = named;
    state.counters["elements"] = found;
}

} // namespace

BENCHMARK(BM_PackageTranslate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PugixmlXPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);
