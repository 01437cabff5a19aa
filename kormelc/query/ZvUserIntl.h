#pragma once
// TZvUserIntl: the texts and the font of the find dialog (TzvSearchDialog): its messages
// (TZvUserMessages) and the captions of its window (TZvUserDialogInfo). Assigning a part copies
// its values; a language package reaches them as "UserDialogInfo.BtnNext" and the like.

#include <memory>
#include <string_view>

#include "rt/Component.h"
#include "rt/Persistent.h"

namespace rt {
class TFont;
} // namespace rt

namespace kc {

// The find dialog's messages.
class TZvUserMessages : public rt::TPersistent {
    RT_CLASS(TZvUserMessages, rt::TPersistent)
public:
    TZvUserMessages();

    // The grid has no data source, or its dataset is not open.
    rt::AnsiString DataSetNotActive;
    rt::AnsiString SearchedTextBlank;
    // "%s" receives the searched text.
    rt::AnsiString SearchedTextNotFound;

    void Assign(const rt::TPersistent* source) override;
};

// The captions of the find window.
class TZvUserDialogInfo : public rt::TPersistent {
    RT_CLASS(TZvUserDialogInfo, rt::TPersistent)
public:
    TZvUserDialogInfo();

    rt::AnsiString BtnClose;
    rt::AnsiString BtnNext;
    rt::AnsiString ChkCaseSentitive;
    rt::AnsiString ChkWholeWords;
    // The option under which traditional and simplified characters match each other.
    rt::AnsiString ChkScriptsAlike;
    rt::AnsiString GrpDirection;
    rt::AnsiString GrpFields;
    rt::AnsiString GrpOptions;
    rt::AnsiString GrpOrigin;
    rt::AnsiString LblSearchText;
    rt::AnsiString RbBackward;
    rt::AnsiString RbForward;
    rt::AnsiString RbFromCursor;
    rt::AnsiString RbFromBeginning;

    void Assign(const rt::TPersistent* source) override;
};

class TZvUserIntl : public rt::TComponent {
    RT_CLASS(TZvUserIntl, rt::TComponent)
public:
    explicit TZvUserIntl(rt::TComponent* owner = nullptr);
    ~TZvUserIntl() override;

    rt::TFont* DialogFont() const { return m_font.get(); }
    void SetDialogFont(rt::TFont* v);
    TZvUserMessages* UserMessages() const { return m_messages.get(); }
    void SetUserMessages(TZvUserMessages* v) { m_messages->Assign(v); }
    TZvUserDialogInfo* UserDialogInfo() const { return m_info.get(); }
    void SetUserDialogInfo(TZvUserDialogInfo* v) { m_info->Assign(v); }

private:
    std::unique_ptr<rt::TFont> m_font;
    std::unique_ptr<TZvUserMessages> m_messages;
    std::unique_ptr<TZvUserDialogInfo> m_info;
};

} // namespace kc
