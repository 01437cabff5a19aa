#pragma once
// The language controller: loads a language package (one per class, in a folder per interface
// language) and hands out the reader that applies it to a form or data module; and the message
// lookup by package and key.

#include <memory>
#include <string_view>

#include "lang/CodeConverter.h"
#include "lang/LangReader.h"
#include "rt/Component.h"
#include "rt/Exceptions.h"
#include "rt/LangPackage.h"
#include "rt/StringList.h"

namespace kc {

// Every failure of the language controller.
class LanguageControllerError : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "LanguageControllerError"; }
};

// Raised when the reader is used while no package is loaded.
inline constexpr std::string_view ErrNoActiveLanguageController = "No active LanguageController!";
// Raised (with the file name) when activating without a file name or package text.
inline constexpr std::string_view ErrCannotFindFile = "Cannot Find File %s!";
// The file name extension of language packages.
inline constexpr std::string_view LangPackageExt = ".Lng";

// The package folder of a design type: the launcher root (ClientPath or ServerPath) +
// "MultiLanguage\" + CHS/CHT/ENG + "\"; "" when the interface code page has no language code or
// the folder does not exist.
rt::AnsiString LangPackageFolder(TDesignType designType);
// The text of message key in package packageName ("//key/@Msg"); defaultText when the package
// or the key is missing or anything fails. Never throws.
rt::AnsiString GetLangMessage(TDesignType designType, std::string_view packageName,
                              std::string_view key, std::string_view defaultText);

// Loads one language package and owns the reader that applies it.
class TLanguageController : public rt::TComponent {
    RT_CLASS(TLanguageController, rt::TComponent)
public:
    explicit TLanguageController(rt::TComponent* owner = nullptr);
    ~TLanguageController() override;

    // True while a package is loaded. Setting it while the owner is streamed in only records
    // the request; Loaded applies it.
    bool Active() const;
    void SetActive(bool value);
    // Loads the package (XMLText, else FileName) and creates the reader; LanguageControllerError
    // when there is neither, or with the parser's reason when the package is refused.
    void Open();
    // Drops the package and the reader.
    void Close();

    // Component names never translated (compared trimmed, ignoring case).
    rt::TStrings* ExcludeControls() const { return m_excludeControls.get(); }
    // Copies names (nullptr clears the list); the live reader follows at once.
    void SetExcludeControls(rt::TStrings* names);
    // The package name (a class or message group name); it sets FileName.
    const rt::AnsiString& LangPackageName() const { return m_langPackageName; }
    void SetLangPackageName(std::string_view name);
    // Which launcher root the package folder hangs off; a set package name follows it.
    TDesignType DesignType() const { return m_designType; }
    void SetDesignType(TDesignType value);

    // The package file; a new one clears XMLText and deactivates.
    const rt::AnsiString& FileName() const { return m_fileName; }
    void SetFileName(std::string_view fileName);
    // A package held in memory (process code page); a non-empty text clears FileName and
    // deactivates, except while streaming.
    rt::TStrings* XMLText() const { return m_xmlText.get(); }
    void SetXMLText(const rt::TStrings* text);

    // The loaded package, nullptr when inactive.
    const rt::TLangDocument* Document() const { return m_document.get(); }
    // The reader; LanguageControllerError "No active LanguageController!" when inactive.
    TLangReader* Reader() const;
    // Applies the package to component and what it owns (through Reader()).
    void ReadComponent(rt::TComponent* component);

    void Loaded() override;

    rt::TNotifyEvent AfterClose;
    rt::TNotifyEvent AfterOpen;
    rt::TNotifyEvent BeforeClose;
    rt::TNotifyEvent BeforeOpen;
    TLoadComponentEvent AfterLoadComponent;
    TLoadComponentEvent BeforeLoadComponent;

private:
    void xmlTextChanged(rt::TObject* sender);

    std::unique_ptr<rt::TStringList> m_excludeControls;
    std::unique_ptr<rt::TStringList> m_xmlText;
    rt::AnsiString m_langPackageName;
    rt::AnsiString m_fileName;
    TDesignType m_designType = dtClient;
    std::unique_ptr<rt::TLangDocument> m_document;
    std::unique_ptr<TLangReader> m_reader;
    bool m_streamedActive = false;
};

// The controller placed on forms and data modules; publishes the controller's settings.
class TZvLangController : public TLanguageController {
    RT_CLASS(TZvLangController, TLanguageController)
public:
    using TLanguageController::TLanguageController;
};

} // namespace kc
