#pragma once
// TCodeConverter: converts a form's texts and fonts between the design code page (936) and the
// user's interface code page, and single values between interface, database and design texts,
// through the translator library.

#include <memory>
#include <string_view>

#include "rt/Component.h"
#include "rt/StringList.h"
#include "rt/Variant.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Forms.h"

namespace kc {

class TTranslator;

// Where the converter is used; kept for form layouts, it does not change the code pages.
enum TDesignType { dtClient, dtServer };

// Conversion directions of the low-level conversion.
inline constexpr int cdNone = 0;
inline constexpr int cdBig5ToGB = 1;
inline constexpr int cdGBToBig5 = 2;

// Separates the component name and the property names of an exception-list line.
inline constexpr char ExceptionSeparator = '\x03';

// The code converter placed on every form.
class TCodeConverter : public rt::TComponent {
    RT_CLASS(TCodeConverter, rt::TComponent)
public:
    // Reads the code pages and convert modes from the client launcher settings, and loads the
    // translator when the interface needs conversion (its errors propagate).
    explicit TCodeConverter(rt::TComponent* owner = nullptr);
    ~TCodeConverter() override;

    TDesignType DesignType() const { return m_designType; }
    void SetDesignType(TDesignType v) { m_designType = v; }

    const rt::AnsiString& SystemCodePage() const { return m_systemCodePage; }
    const rt::AnsiString& UICodePage() const { return m_uiCodePage; }
    const rt::AnsiString& DBCodePage() const { return m_dbCodePage; }
    rt::Byte UIConvertMode() const { return m_uiConvertMode; }
    rt::Byte DBConvertMode() const { return m_dbConvertMode; }
    // The translator, nullptr when UIConvertMode is 0.
    TTranslator* Translator() const { return m_translator.get(); }
    // Lines "name" or "name<03>Prop<03>Prop..." naming components ConvertForm leaves alone.
    rt::TStringList* ExceptionList() const { return m_exceptionList.get(); }

    // The value converted in direction d (cdBig5ToGB, cdGBToBig5; others leave it), arrays of
    // one or two dimensions element by element.
    rt::Variant Convert(int direction, const rt::Variant& value) const;
    // Design (GB) text to the interface's code page.
    rt::Variant ToUIText(const rt::Variant& value) const;
    // Interface text back to GB; the input on any failure.
    rt::Variant FromUIText(const rt::Variant& value) const;
    // Database text to the interface's code page.
    rt::Variant FromDBText(const rt::Variant& value) const;
    // Interface text to the database's code page; the input on any failure.
    rt::Variant ToDBText(const rt::Variant& value) const;
    // Direct calls of the translator; the text itself without a translator.
    rt::AnsiString Big5ToGBText(std::string_view text) const;
    rt::AnsiString GBToBig5Text(std::string_view text) const;

    // Converts the form's texts and fonts for the interface code page; with a non-empty
    // exceptionFlag the components in ExceptionList are left alone (see the list's format).
    void ConvertForm(rt::TCustomForm* form, std::string_view exceptionFlag);
    // Fills the exception list from exceptions (a line or an array of lines; an element that
    // is an array gives one line of its texts joined by char 3), then ConvertForm.
    void ConvertQBEForm(rt::TCustomForm* form, const rt::Variant& exceptions);
    // Shows a message dialog with the owner form's caption and the interface's font.
    int ConvertedMessageDlg(std::string_view text, rt::TMsgDlgType dlgType,
                            rt::TMsgDlgButtons buttons);
    // Modes 0, 1, 4: SimSun with GB2312_CHARSET; modes 2, 3: SimSun with CHINESEBIG5_CHARSET.
    static void FixFont(int mode, rt::TFont* font);

private:
    rt::AnsiString convertText(int direction, const rt::AnsiString& text) const;
    void convertComponent(rt::TComponent* comp, std::string_view exceptionLine);
    void convertByClass(rt::TComponent* comp);
    // The exception-list line for name ("" when none), and whether there is one.
    bool findException(std::string_view name, rt::AnsiString& line) const;

    TDesignType m_designType = dtClient;
    rt::AnsiString m_systemCodePage = "936";
    rt::AnsiString m_uiCodePage = "936";
    rt::AnsiString m_dbCodePage = "936";
    rt::Byte m_uiConvertMode = 0;
    rt::Byte m_dbConvertMode = 0;
    std::unique_ptr<TTranslator> m_translator;
    std::unique_ptr<rt::TStringList> m_exceptionList;
    rt::AnsiString m_exceptionText;
};

} // namespace kc
