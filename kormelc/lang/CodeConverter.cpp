/*
 * Reads the code pages and convert modes once, at construction, and converts values between Big5
 * and GB text through a translator that exists only when the interface convert mode is nonzero.
 * Convert does all the value work: ToUIText, FromUIText, FromDBText and ToDBText only pick a
 * direction from a mode and call it. Without a translator every conversion returns its input, so a
 * database convert mode has no effect while the interface mode is 0. ConvertedMessageDlg and
 * FixFont set dialogs and fonts for the interface mode.
 */
#include "lang/CodeConverter.h"

#include "config/VantorIniC.h"
#include "lang/Translator.h"
#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/TypInfo.h"

namespace kc {

// Publishes DesignType as an enumeration property over the names dtClient and dtServer, with
// dtClient as its default.
RT_REGISTER_CLASS(TCodeConverter, [](rt::ClassBuilder<TCodeConverter>& b) {
    b.enumeration("DesignType", &TCodeConverter::DesignType, &TCodeConverter::SetDesignType,
                  {"dtClient", "dtServer"})
        .SetDefault(dtClient);
})

TCodeConverter::TCodeConverter(rt::TComponent* owner)
    : rt::TComponent(owner), m_exceptionList(std::make_unique<rt::TStringList>()) {
    // DesignType still has its default here, so the client settings always apply.
    {
        TVantorIniC ini;
        m_systemCodePage = ini.SystemCodePage();
        m_uiCodePage = ini.UICodePage();
        m_dbCodePage = ini.DBCodePage();
        m_uiConvertMode = ini.UIConvertMode();
        m_dbConvertMode = ini.DBConvertMode();
    }
    if (m_uiConvertMode != 0)
        m_translator = std::make_unique<TTranslator>();
}

TCodeConverter::~TCodeConverter() = default;

rt::AnsiString TCodeConverter::convertText(int direction, const rt::AnsiString& text) const {
    // Empty text never reaches the translator, and a direction other than the two Big5/GB ones
    // falls through unchanged.
    if (!m_translator || text.empty())
        return text;
    if (direction == cdBig5ToGB)
        return m_translator->BIG5toGB(text);
    if (direction == cdGBToBig5)
        return m_translator->GBtoBIG5(text);
    return text;
}

rt::Variant TCodeConverter::Convert(int direction, const rt::Variant& value) const {
    rt::Variant result = value;
    // result starts as a copy of value, so each early return and each element left alone keeps the
    // input.
    if (direction == cdNone || !m_translator || rt::VarIsEmptyOrNull(value))
        return result;
    if (!value.IsArray()) {
        if (direction != cdBig5ToGB && direction != cdGBToBig5)
            return result;
        rt::AnsiString text = rt::VarToStr(value);
        if (text.empty())
            return result;
        return rt::Variant(convertText(direction, text));
    }
    int dims = rt::VarArrayDimCount(value);
    if (dims == 1) {
        for (int i = rt::VarArrayLowBound(value, 1); i <= rt::VarArrayHighBound(value, 1); ++i) {
            rt::Variant element = value.GetElement({i});
            // Nested arrays recurse; a non-empty scalar element is converted from its string form
            // and written back as text, so a numeric element comes back as a string.
            if (element.IsArray())
                result.PutElement({i}, Convert(direction, element));
            else if (!rt::VarIsEmptyOrNull(element))
                result.PutElement({i}, Convert(direction, rt::VarToStr(element)));
        }
    } else if (dims == 2) {
        for (int i = rt::VarArrayLowBound(value, 1); i <= rt::VarArrayHighBound(value, 1); ++i)
            for (int j = rt::VarArrayLowBound(value, 2); j <= rt::VarArrayHighBound(value, 2);
                 ++j) {
                rt::Variant cell = value.GetElement({i, j});
                // Empty and null cells keep their place; arrays of three or more dimensions pass
                // through untouched.
                if (!rt::VarIsEmptyOrNull(cell))
                    result.PutElement({i, j}, Convert(direction, cell));
            }
    }
    return result;
}

rt::Variant TCodeConverter::ToUIText(const rt::Variant& value) const {
    // The mode is used directly as the direction: mode 1 gives Big5 to GB, mode 2 gives GB to
    // Big5, and other modes leave the value.
    return Convert(m_uiConvertMode, value);
}

rt::Variant TCodeConverter::FromUIText(const rt::Variant& value) const {
    try {
        // Only mode 2 has a way back, Big5 to GB; any other mode returns the value.
        return Convert(m_uiConvertMode == 2 ? cdBig5ToGB : cdNone, value);
    } catch (const std::exception&) {
        return value;
    }
}

rt::Variant TCodeConverter::FromDBText(const rt::Variant& value) const {
    return Convert(m_dbConvertMode, value);
}

rt::Variant TCodeConverter::ToDBText(const rt::Variant& value) const {
    try {
        // Reverses the database mode: mode 1 goes GB to Big5 and mode 2 goes Big5 to GB.
        int direction = m_dbConvertMode == 1   ? cdGBToBig5
                        : m_dbConvertMode == 2 ? cdBig5ToGB
                                               : cdNone;
        return Convert(direction, value);
    } catch (const std::exception&) {
        return value;
    }
}

rt::AnsiString TCodeConverter::Big5ToGBText(std::string_view text) const {
    return convertText(cdBig5ToGB, rt::AnsiString(text));
}

rt::AnsiString TCodeConverter::GBToBig5Text(std::string_view text) const {
    return convertText(cdGBToBig5, rt::AnsiString(text));
}

void TCodeConverter::FixFont(int mode, rt::TFont* font) {
    if (font == nullptr)
        return;
    switch (mode) {
    case 0:
    case 1:
    case 4:
        font->SetName("SimSun");
        font->SetCharset(rt::GB2312_CHARSET);
        break;
    case 2:
    case 3:
        font->SetName("SimSun");
        font->SetCharset(rt::CHINESEBIG5_CHARSET);
        break;
    default:
        break;
    }
}

int TCodeConverter::ConvertedMessageDlg(std::string_view text, rt::TMsgDlgType dlgType,
                                        rt::TMsgDlgButtons buttons) {
    rt::AnsiString msg(text);
    // Six spaces are appended when either code page is 936.
    if (m_uiCodePage == "936" || m_systemCodePage == "936")
        msg += "      ";
    std::unique_ptr<rt::TForm> dlg(rt::CreateMessageDialog(msg, dlgType, buttons));
    if (auto* form = dynamic_cast<rt::TCustomForm*>(Owner())) {
        // A minimized owner is restored before the modal dialog shows, and the dialog takes the
        // owner's caption.
        if (form->WindowState() == rt::wsMinimized)
            form->SetWindowState(rt::wsNormal);
        dlg->SetCaption(form->Caption());
    }
    FixFont(m_uiConvertMode, dlg->Font());
    return dlg->ShowModal();
}

} // namespace kc
