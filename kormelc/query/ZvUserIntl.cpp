// The find dialog's texts.

#include "query/ZvUserIntl.h"

#include "rt/Graphics.h"
#include "rt/TypInfo.h"

namespace kc {

using M = TZvUserMessages;
using D = TZvUserDialogInfo;

namespace {

// Every caption of the window, in the order of the published properties.
constexpr rt::AnsiString D::*Captions[] = {
    &D::BtnClose,     &D::BtnNext,   &D::ChkCaseSentitive, &D::ChkWholeWords,  &D::ChkScriptsAlike,
    &D::GrpDirection, &D::GrpFields, &D::GrpOptions,       &D::GrpOrigin,      &D::LblSearchText,
    &D::RbBackward,   &D::RbForward, &D::RbFromCursor,     &D::RbFromBeginning};

} // namespace

// Published strings, so a language package can set each message by its name.
RT_REGISTER_CLASS(TZvUserMessages, [](rt::ClassBuilder<M>& b) {
    b.string("DataSetNotActive", &M::DataSetNotActive, &M::DataSetNotActive);
    b.string("SearchedTextBlank", &M::SearchedTextBlank, &M::SearchedTextBlank);
    b.string("SearchedTextNotFound", &M::SearchedTextNotFound, &M::SearchedTextNotFound);
})

RT_REGISTER_CLASS(TZvUserDialogInfo, [](rt::ClassBuilder<D>& b) {
    // These published names are the ones a language package addresses, as in
    // UserDialogInfo.BtnNext, so renaming one changes that path.
    b.string("BtnClose", &D::BtnClose, &D::BtnClose);
    b.string("BtnNext", &D::BtnNext, &D::BtnNext);
    b.string("ChkCaseSentitive", &D::ChkCaseSentitive, &D::ChkCaseSentitive);
    b.string("ChkWholeWords", &D::ChkWholeWords, &D::ChkWholeWords);
    b.string("ChkScriptsAlike", &D::ChkScriptsAlike, &D::ChkScriptsAlike);
    b.string("GrpDirection", &D::GrpDirection, &D::GrpDirection);
    b.string("GrpFields", &D::GrpFields, &D::GrpFields);
    b.string("GrpOptions", &D::GrpOptions, &D::GrpOptions);
    b.string("GrpOrigin", &D::GrpOrigin, &D::GrpOrigin);
    b.string("LblSearchText", &D::LblSearchText, &D::LblSearchText);
    b.string("RbBackward", &D::RbBackward, &D::RbBackward);
    b.string("RbForward", &D::RbForward, &D::RbForward);
    b.string("RbFromCursor", &D::RbFromCursor, &D::RbFromCursor);
    b.string("RbFromBeginning", &D::RbFromBeginning, &D::RbFromBeginning);
})

RT_REGISTER_CLASS(TZvUserIntl, [](rt::ClassBuilder<TZvUserIntl>& b) {
    // Each setter copies into the object the component owns, so the getters return the same
    // objects for the component's whole life.
    b.object("DialogFont", &TZvUserIntl::DialogFont, &TZvUserIntl::SetDialogFont);
    b.object("UserMessages", &TZvUserIntl::UserMessages, &TZvUserIntl::SetUserMessages);
    b.object("UserDialogInfo", &TZvUserIntl::UserDialogInfo, &TZvUserIntl::SetUserDialogInfo);
})

TZvUserMessages::TZvUserMessages()
    : DataSetNotActive("DataSource does not reference an active DataSet"),
      SearchedTextBlank("The search string cannot be blank."),
      SearchedTextNotFound("Search string \"%s\" not found") {}

// Copies the three messages from another TZvUserMessages. Any other source, null included, goes to
// the base Assign.
void TZvUserMessages::Assign(const rt::TPersistent* source) {
    const auto* other = dynamic_cast<const TZvUserMessages*>(source);
    if (!other) {
        rt::TPersistent::Assign(source);
        return;
    }
    DataSetNotActive = other->DataSetNotActive;
    SearchedTextBlank = other->SearchedTextBlank;
    SearchedTextNotFound = other->SearchedTextNotFound;
}

TZvUserDialogInfo::TZvUserDialogInfo()
    : BtnClose("Cl&ose"), BtnNext("&Next"), ChkCaseSentitive("&Case sentitive"),
      ChkWholeWords("&Whole words only"), ChkScriptsAlike("Tr&aditional = simplified"),
      GrpDirection("Direction"), GrpFields("&Search Field"), GrpOptions("Options"),
      GrpOrigin("Origin"), LblSearchText("&Text to find"), RbBackward("&Backward"),
      RbForward("Forwar&d"), RbFromCursor("&From cursor"), RbFromBeginning("From b&eginning") {}

// Copies only the captions listed in Captions. A new caption member must be added to that table as
// well as to the constructor and the registration, or Assign leaves it unchanged.
void TZvUserDialogInfo::Assign(const rt::TPersistent* source) {
    const auto* other = dynamic_cast<const TZvUserDialogInfo*>(source);
    if (!other) {
        rt::TPersistent::Assign(source);
        return;
    }
    for (rt::AnsiString D::*text : Captions)
        this->*text = other->*text;
}

// All three parts are created here and owned for the component's life; the setters only copy into
// them. The font starts as MS Sans Serif at size 9, and applyUserTexts assigns it to the window.
TZvUserIntl::TZvUserIntl(rt::TComponent* owner)
    : rt::TComponent(owner), m_font(std::make_unique<rt::TFont>()),
      m_messages(std::make_unique<TZvUserMessages>()),
      m_info(std::make_unique<TZvUserDialogInfo>()) {
    m_font->SetName("MS Sans Serif");
    m_font->SetSize(9);
}

TZvUserIntl::~TZvUserIntl() = default;

// Copies v's settings into the owned font; v itself stays the caller's.
void TZvUserIntl::SetDialogFont(rt::TFont* v) {
    m_font->Assign(v);
}

} // namespace kc
