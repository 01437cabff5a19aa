/*
 * Registers the two controller classes with the runtime's class system and finds the per-language
 * package folder for client or server designs. Also reads single messages from package files and
 * implements the language controller component. LangPackageFolder keeps one cached answer per
 * design type and reuses it while the launcher sources and the folder's stamp are unchanged.
 * TLanguageController owns a parsed document and a reader over it, and counts as active while that
 * document has a root element. Open parses the XML text when there is any, otherwise the file.
 * Changing the file name, XML text or design type closes the controller. Active set while
 * streaming is applied by Loaded.
 */
#include "lang/LangController.h"

#include <mutex>
#include <optional>

#include "config/VantorIniC.h"
#include "config/VantorIniS.h"
#include "lib/AlertLog.h"
#include "lib/FileStamp.h"
#include "rt/FileUtils.h"
#include "rt/Format.h"
#include "rt/TypInfo.h"

namespace kc {

RT_REGISTER_CLASS(TLanguageController)

RT_REGISTER_CLASS(TZvLangController, [](rt::ClassBuilder<TZvLangController>& b) {
    b.boolean("Active", &TZvLangController::Active, &TZvLangController::SetActive);
    b.event("AfterClose", &TZvLangController::AfterClose);
    b.event("AfterOpen", &TZvLangController::AfterOpen);
    b.event("BeforeClose", &TZvLangController::BeforeClose);
    b.event("BeforeOpen", &TZvLangController::BeforeOpen);
    b.event("AfterLoadComponent", &TZvLangController::AfterLoadComponent);
    b.event("BeforeLoadComponent", &TZvLangController::BeforeLoadComponent);
    b.object("ExcludeControls", &TZvLangController::ExcludeControls,
             &TZvLangController::SetExcludeControls);
    b.string("LangPackageName", &TZvLangController::LangPackageName,
             [](TZvLangController& c, const rt::AnsiString& v) { c.SetLangPackageName(v); });
    // A value of dtClient is treated as the default.
    b.enumeration("DesignType", &TZvLangController::DesignType, &TZvLangController::SetDesignType,
                  {"dtClient", "dtServer"})
        .SetDefault(dtClient);
})

namespace {

// The folder last found for a design type and what it was found from: the launcher settings'
// sources and the stamp of the folder looked for.
struct FolderFound {
    TLauncherSources sources;
    rt::AnsiString candidate;
    FileStamp candidateStamp;
    rt::AnsiString folder;

    // With no candidate path, because the language or the root was empty, only the launcher
    // sources are checked.
    bool Current() const {
        return sources.Current() &&
               (candidate.empty() || FileStamp::Of(candidate).SameFile(candidateStamp));
    }
};

struct FoldersFound {
    std::mutex lock;
    std::optional<FolderFound> client;
    std::optional<FolderFound> server;
};

// A function-local static, built on first use.
FoldersFound& foldersFound() {
    static FoldersFound found;
    return found;
}

// Reads the root folder and UI code page from the server or client settings. The candidate is
// root\MultiLanguage\<language code>\, and folder stays empty unless that directory exists.
FolderFound findFolder(TDesignType designType) {
    FolderFound found;
    rt::AnsiString root;
    rt::AnsiString codePage;
    if (designType == dtServer) {
        TVantorIniS ini;
        root = ini.ServerPath();
        codePage = ini.UICodePage();
        found.sources = ini.Sources();
    } else {
        TVantorIniC ini;
        root = ini.ClientPath();
        codePage = ini.UICodePage();
        found.sources = ini.Sources();
    }
    const rt::AnsiString language = LanguageCodeOf(codePage);
    // The sources are already recorded, so even an empty answer can be cached and checked later.
    if (language.empty() || root.empty())
        return found;
    found.candidate = rt::IncludeTrailingBackslash(root) + "MultiLanguage\\" + language + "\\";
    found.candidateStamp = FileStamp::Of(found.candidate);
    if (rt::DirectoryExists(found.candidate))
        found.folder = found.candidate;
    return found;
}

} // namespace

rt::AnsiString LangPackageFolder(TDesignType designType) {
    // Windows look the folder up for every package and message: the last answer serves while
    // the launcher settings and the folder are as they were.
    FoldersFound& all = foldersFound();
    const std::lock_guard guard(all.lock);
    std::optional<FolderFound>& last = designType == dtServer ? all.server : all.client;
    if (last && last->Current())
        return last->folder;
    FolderFound found = findFolder(designType);
    rt::AnsiString folder = found.folder;
    // Only answers from settled sources are kept; otherwise the next call searches again.
    if (found.sources.Settled())
        last = std::move(found);
    else
        last.reset();
    return folder;
}

// Every failure returns defaultText: no folder, no package file, a package that does not parse, no
// Msg attribute on key, or an exception. The package file is read and parsed again on each call.
rt::AnsiString GetLangMessage(TDesignType designType, std::string_view packageName,
                              std::string_view key, std::string_view defaultText) {
    try {
        const rt::AnsiString folder = LangPackageFolder(designType);
        if (folder.empty())
            return rt::AnsiString(defaultText);
        const rt::AnsiString fileName =
            folder + rt::AnsiString(packageName) + rt::AnsiString(LangPackageExt);
        if (!rt::FileExists(fileName))
            return rt::AnsiString(defaultText);
        const rt::TLangParseResult package = rt::TLangDocument::LoadFromFile(fileName);
        if (!package)
            return rt::AnsiString(defaultText);
        if (const rt::TLangAttribute* msg = package.Document->SelectAttribute(key, "Msg"))
            return msg->Value;
    } catch (const std::exception& e) {
        // Message lookups never fail: the built-in text stands.
        WriteCaught("LangController-65",
                    "message " + AnsiString(packageName) + "/" + AnsiString(key), e);
    }
    return rt::AnsiString(defaultText);
}

// Binding OnChange makes every edit of the XML text go through xmlTextChanged, which closes the
// controller.
TLanguageController::TLanguageController(rt::TComponent* owner)
    : rt::TComponent(owner), m_excludeControls(std::make_unique<rt::TStringList>()),
      m_xmlText(std::make_unique<rt::TStringList>()) {
    m_xmlText->OnChange = rt::TNotifyEvent::bind<&TLanguageController::xmlTextChanged>(this);
}

TLanguageController::~TLanguageController() = default;

bool TLanguageController::Active() const {
    return m_document != nullptr && m_document->DocumentElement() != nullptr;
}

// While the component is streamed in, only the wish is stored; Loaded opens it afterwards.
void TLanguageController::SetActive(bool value) {
    if (ComponentState().Contains(rt::csLoading)) {
        m_streamedActive = value;
        return;
    }
    if (value)
        Open();
    else
        Close();
}

// BeforeOpen fires even when parsing then throws. The old reader and document are dropped before
// parsing, so a failed Open leaves the controller inactive. Non-empty XML text takes precedence
// over m_fileName.
void TLanguageController::Open() {
    if (Active())
        return;
    BeforeOpen(this);
    m_reader.reset();
    m_document.reset();
    rt::TLangParseResult package;
    if (m_xmlText->Count() > 0 && !m_xmlText->Text().empty()) {
        package = rt::TLangDocument::ParseText(m_xmlText->Text());
    } else if (m_fileName.empty()) {
        throw LanguageControllerError(rt::Format(ErrCannotFindFile, {m_fileName}));
    } else {
        package = rt::TLangDocument::LoadFromFile(m_fileName);
    }
    if (!package)
        throw LanguageControllerError(package.Reason);
    m_document = std::move(package.Document);
    // The reader receives raw pointers to the document and the exclude list, both owned here. Open
    // and Close reset the reader before the document, so the reader never outlives what it reads.
    m_reader = std::make_unique<TLangReader>(m_document.get(), m_excludeControls.get(),
                                             BeforeLoadComponent, AfterLoadComponent);
    AfterOpen(this);
}

// An inactive controller fires no close events.
void TLanguageController::Close() {
    if (!Active())
        return;
    BeforeClose(this);
    m_reader.reset();
    m_document.reset();
    AfterClose(this);
}

// The names are copied into the owned list, and a live reader is pointed at that same list again.
void TLanguageController::SetExcludeControls(rt::TStrings* names) {
    if (names != nullptr)
        m_excludeControls->Assign(names);
    else
        m_excludeControls->Clear();
    if (m_reader)
        m_reader->SetExcludeControls(m_excludeControls.get());
}

void TLanguageController::SetLangPackageName(std::string_view name) {
    if (name == m_langPackageName)
        return;
    m_langPackageName = rt::AnsiString(name);
    // Example: a design folder F and package P give the file F + P + LangPackageExt.
    SetFileName(LangPackageFolder(m_designType) + m_langPackageName +
                rt::AnsiString(LangPackageExt));
}

void TLanguageController::SetDesignType(TDesignType value) {
    if (value == m_designType)
        return;
    m_designType = value;
    // The file name follows the folder of the new design type, whatever order a layout gives
    // the two properties in.
    if (!m_langPackageName.empty())
        SetFileName(LangPackageFolder(m_designType) + m_langPackageName +
                    rt::AnsiString(LangPackageExt));
}

// m_fileName is set before the text is cleared, so if Clear notifies, xmlTextChanged sees empty
// text and keeps the new name.
void TLanguageController::SetFileName(std::string_view fileName) {
    if (fileName == m_fileName)
        return;
    m_fileName = rt::AnsiString(fileName);
    m_xmlText->Clear();
    Close();
}

// Assigning non-empty text clears the file name and closes the controller through xmlTextChanged.
void TLanguageController::SetXMLText(const rt::TStrings* text) {
    if (text != nullptr)
        m_xmlText->Assign(text);
    else
        m_xmlText->Clear();
}

// While loading, the text and file name streamed in are both kept as they are.
void TLanguageController::xmlTextChanged(rt::TObject* /*sender*/) {
    if (ComponentState().Contains(rt::csLoading))
        return;
    if (!m_xmlText->Text().empty())
        m_fileName.clear();
    Close();
}

// Throws rather than returning null when the controller is not active.
TLangReader* TLanguageController::Reader() const {
    if (!Active() || !m_reader)
        throw LanguageControllerError(rt::AnsiString(ErrNoActiveLanguageController));
    return m_reader.get();
}

void TLanguageController::ReadComponent(rt::TComponent* component) {
    Reader()->ReadComponent(component);
}

// The flag is cleared before Open, so an exception from Open leaves it cleared.
void TLanguageController::Loaded() {
    rt::TComponent::Loaded();
    if (m_streamedActive) {
        m_streamedActive = false;
        Open();
    }
}

} // namespace kc
