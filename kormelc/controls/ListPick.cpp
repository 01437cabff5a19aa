// The list pick window.

#include "controls/ListPick.h"

#include <memory>

#include "rt/ui/StdCtrls.h"

namespace kc {

// Registered with no published properties.
RT_REGISTER_CLASS(TfrmListPick)

namespace {

rt::TButton* addButton(rt::TForm& form, std::string_view name, std::string_view caption,
                       rt::TModalResult result, int left, int top) {
    // Ownership passes to the form given as owner; the returned pointer is the caller's handle to
    // the button.
    auto* button = std::make_unique<rt::TButton>(&form).release();
    button->SetName(name);
    button->SetCaption(caption);
    button->SetModalResult(result);
    button->SetParent(&form);
    button->SetBounds(left, top, 80, 26);
    return button;
}

} // namespace

TfrmListPick::TfrmListPick(std::string_view caption, const std::vector<rt::AnsiString>& texts,
                           const std::vector<rt::AnsiString>& values)
    : rt::TForm(nullptr), m_values(values) {
    SetName("frmListPick");
    SetCaption(caption);
    SetPosition(rt::poScreenCenter);
    // With a client 260 wide, the list spans 8 to 252, and the two 80-wide buttons at 84 and 172
    // end at 164 and 252.
    SetClientWidth(260);
    SetClientHeight(240);
    lstItems = std::make_unique<rt::TListBox>(this).release();
    lstItems->SetName("lstItems");
    lstItems->SetParent(this);
    lstItems->SetBounds(8, 8, 244, 186);
    for (const rt::AnsiString& text : texts)
        lstItems->Items()->Add(text);
    // The first line is preselected so Enter or OK picks texts[0] at once. With no texts nothing
    // is selected, and OK gives "".
    if (!texts.empty())
        lstItems->SetItemIndex(0);
    // A double click closes with OK only when a line is chosen.
    lstItems->OnDblClick = rt::TNotifyEvent::bind<&TfrmListPick::pick>(this);
    // Enter is OK's (the default button), Escape Cancel's.
    btnOK = addButton(*this, "btnOK", "OK", rt::mrOk, 84, 204);
    btnOK->SetDefault(true);
    btnCancel = addButton(*this, "btnCancel", "Cancel", rt::mrCancel, 172, 204);
    btnCancel->SetCancel(true);
    // The list gets focus first, so the arrow keys move the selection straight away.
    SetActiveControl(lstItems);
}

TfrmListPick::~TfrmListPick() = default;

void TfrmListPick::pick(rt::TObject*) {
    if (lstItems->ItemIndex() >= 0)
        SetModalResult(rt::mrOk);
}

rt::AnsiString TfrmListPick::ChosenValue() const {
    const int index = lstItems->ItemIndex();
    // An out-of-range index gives "". A line without a value gives its own text: with texts
    // {"A","B","C"} and values {"1","2"}, picking "C" returns "C".
    if (index < 0 || index >= lstItems->Items()->Count())
        return {};
    if (static_cast<std::size_t>(index) < m_values.size())
        return m_values[static_cast<std::size_t>(index)];
    return lstItems->Items()->Strings(index);
}

rt::AnsiString PickFromList(std::string_view caption, const std::vector<rt::AnsiString>& texts,
                            const std::vector<rt::AnsiString>& values,
                            const std::function<void(TfrmListPick&)>& prepare) {
    // The window lives on the stack, so ChosenValue is read before it is destroyed at return.
    TfrmListPick window(caption, texts, values);
    if (prepare)
        prepare(window);
    // Any result other than mrOk gives "", including a window closed without a button.
    if (window.ShowModal() != rt::mrOk)
        return {};
    return window.ChosenValue();
}

} // namespace kc
