// TCustomForm: showing, closing, modal steps, focus and dialog keys.

#include <algorithm>

#include "ControlPeer.h"
#include "HandleTable.h"
#include "rt/Streaming.h"
#include "rt/ui/Menus.h"
#include "rt/ui/ModalDoor.h"

namespace rt {

RT_REGISTER_CLASS(TCustomForm, [](ClassBuilder<TCustomForm>& b) {
    b.enumeration("Position", &TCustomForm::Position, &TCustomForm::SetPosition,
                  {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                   "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"})
        .SetDefault(poDesigned);
    b.enumeration("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
                  {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
        .SetDefault(bsSizeable);
    b.set("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
          {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
    b.enumeration("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle,
                  {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"})
        .SetDefault(fsNormal);
    b.boolean("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview);
    b.enumeration("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState,
                  {"wsNormal", "wsMinimized", "wsMaximized"})
        .SetDefault(wsNormal);
    b.integer("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult);
    b.object("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    b.object("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
    b.event("OnCreate", &TCustomForm::OnCreate);
    b.event("OnDestroy", &TCustomForm::OnDestroy);
    b.event("OnShow", &TCustomForm::OnShow);
    b.event("OnHide", &TCustomForm::OnHide);
    b.event("OnActivate", &TCustomForm::OnActivate);
    b.event("OnDeactivate", &TCustomForm::OnDeactivate);
    b.event("OnClose", &TCustomForm::OnClose);
    b.event("OnCloseQuery", &TCustomForm::OnCloseQuery);
    b.event("OnPaint", &TCustomForm::OnPaint);
})

RT_REGISTER_CLASS(TForm)

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    InitVisible(false);
    SetBounds(0, 0, 320, 240);
    // Forms start hidden at 320x240 and join Screen's form list, which reactivatePrevious
    // searches; the destructor removes them again.
    Screen()->AddForm(this);
}

TCustomForm::~TCustomForm() {
    Destroying();
    Screen()->RemoveForm(this);
}

void TCustomForm::LoadLayout(std::string_view utf8Layout, bool fireCreate) {
    LoadComponentFromText(this, utf8Layout);
    if (fireCreate)
        DoCreate();
}

// m_created makes OnCreate fire at most once, whether it comes from LoadLayout or a direct call.
void TCustomForm::DoCreate() {
    if (m_created)
        return;
    m_created = true;
    OnCreate(this);
}

// OnDestroy fires at most once, and then the object is deleted. CM_RELEASE reaches here through
// WndProc, and nothing may touch the form after it.
void TCustomForm::Free() {
    if (!m_destroyFired) {
        m_destroyFired = true;
        OnDestroy(this);
    }
    delete this;
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
}

// Example: a 320x240 bsSizeable form (frame 4, caption 19) has a 312x213 client. Switching to
// bsDialog (frame 3, caption 19) sets the bounds to 318x238, so the client stays 312x213.
void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
    int cw = ClientWidth();
    int ch = ClientHeight();
    m_borderStyle = v;
    // The client area keeps its size; the frame around it changes.
    SetBounds(Left(), Top(), cw + 2 * FrameWidth(), ch + 2 * FrameWidth() + CaptionHeight());
    PeerChanged(PeerChange::State);
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
    m_borderIcons = v;
    PeerChanged(PeerChange::State);
}

void TCustomForm::SetFormStyle(TFormStyle v) {
    m_formStyle = v;
    PeerChanged(PeerChange::State);
}

void TCustomForm::SetWindowState(TWindowState v) {
    m_windowState = v;
    PeerChanged(PeerChange::State);
}

int TCustomForm::FrameWidth() const {
    switch (m_borderStyle) {
    case bsNone:
        return 0;
    case bsSizeable:
    case bsSizeToolWin:
        return 4;
    default:
        return 3;
    }
}

int TCustomForm::CaptionHeight() const {
    switch (m_borderStyle) {
    case bsNone:
        return 0;
    case bsToolWindow:
    case bsSizeToolWin:
        return 16;
    default:
        return 19;
    }
}

// Clamped at 0, so a form smaller than its frame reports an empty client, not a negative one.
int TCustomForm::ClientWidth() const {
    return std::max(Width() - 2 * FrameWidth(), 0);
}

int TCustomForm::ClientHeight() const {
    return std::max(Height() - 2 * FrameWidth() - CaptionHeight(), 0);
}

void TCustomForm::SetClientWidth(int v) {
    SetWidth(v + 2 * FrameWidth());
}

void TCustomForm::SetClientHeight(int v) {
    SetHeight(v + 2 * FrameWidth() + CaptionHeight());
}

// The free notification makes Notification clear m_menu when the menu is destroyed, so the form
// never keeps a dangling menu pointer.
void TCustomForm::SetMenu(TMainMenu* menu) {
    if (menu == m_menu)
        return;
    if (m_menu)
        m_menu->RemoveFreeNotification(this);
    m_menu = menu;
    if (m_menu)
        m_menu->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == m_menu)
        m_menu = nullptr;
}

// A control outside this form throws. While loading or hidden, the control is only stored, and
// VisibleChanged focuses it when the form is shown.
void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == m_activeControl)
        return;
    if (control && !ContainsControl(control))
        throw EInvalidOperation("Invalid active control");
    if (ComponentState().Contains(csLoading) || !Visible()) {
        // Takes the focus when the form is shown.
        m_activeControl = control;
        return;
    }
    FocusControl(control);
}

void TCustomForm::FocusControl(TWinControl* control) {
    if (control && !control->CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (!Visible()) {
        m_activeControl = control;
        return;
    }
    changeFocus(control, true);
}

// The window already moved its focus, so only the enter and exit events and the scrolling are run,
// without calling SetFocus again.
void TCustomForm::FocusChangedByWindow(TWinControl* control) {
    if (control == m_activeControl || !Visible())
        return;
    changeFocus(control, false);
}

// Example: moving from Edit1 to Edit2 inside the same PanelA finds PanelA as the common container.
// Only Edit1 gets DoExit and only Edit2 gets DoEnter; PanelA gets neither.
void TCustomForm::changeFocus(TWinControl* control, bool moveWindowFocus) {
    TWinControl* old = m_activeControl;
    if (old != control) {
        // Exit from the old control up to the first container that also holds the new one,
        // then enter from below that container down to the new control.
        TWinControl* common = this;
        if (old && control)
            for (TWinControl* p = old; p && p != this; p = p->Parent())
                if (p->ContainsControl(control)) {
                    common = p;
                    break;
                }
        for (TWinControl* p = old; p && p != common && p != this; p = p->Parent()) {
            p->DoExit();
            if (m_activeControl != old)
                return; // a handler moved the focus itself
        }
        // Set before the DoEnter calls, so enter handlers already see the new control; if one of
        // them moves the focus elsewhere, the rest of the chain is skipped.
        m_activeControl = control;
        std::vector<TWinControl*> chain;
        for (TWinControl* p = control; p && p != common && p != this; p = p->Parent())
            chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->DoEnter();
            if (m_activeControl != control)
                return;
        }
    }
    // A control scrolled out of view is scrolled back in when it gets the focus.
    if (control)
        for (TWinControl* p = control->Parent(); p; p = p->Parent())
            if (auto* scrolling = dynamic_cast<TScrollingWinControl*>(p);
                scrolling && scrolling->AutoScroll())
                scrolling->ScrollInView(control);
    if (moveWindowFocus && control)
        if (ControlPeer* p = control->Peer())
            p->SetFocus();
}

// If the removed control is, or by ContainsControl holds, the active control, the pointer is
// cleared, so the form keeps no pointer to a control that has left it.
void TCustomForm::ControlRemoved(TControl* control) {
    if (m_activeControl && control && control != this) {
        auto* w = dynamic_cast<TWinControl*>(control);
        if (w && w->ContainsControl(m_activeControl))
            m_activeControl = nullptr;
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() {
    SetVisible(false);
}

// Showing places the form once only (m_placed), fires OnShow, creates the peer and, with no
// ActiveControl, picks the first tab control. m_activeControl is nulled before changeFocus so the
// chosen control gets its enter events. A control that cannot take focus is kept as pending.
void TCustomForm::VisibleChanged() {
    if (Visible()) {
        if (!m_placed)
            placeOnShow();
        DoShow();
        PeerNeeded();
        TWinControl::VisibleChanged();
        if (!m_activeControl)
            m_activeControl = FindNextControl(nullptr, true, true, false);
        TWinControl* focus = m_activeControl;
        m_activeControl = nullptr;
        if (focus && focus->CanFocus())
            changeFocus(focus, true);
        else if (focus)
            m_activeControl = focus;
        Activate();
    } else {
        // Hiding fires OnHide and OnDeactivate. If this was Screen's active form, the form that
        // was active before it is activated again.
        DoHide();
        TWinControl::VisibleChanged();
        if (m_active) {
            m_active = false;
            OnDeactivate(this);
        }
        if (Screen()->ActiveForm() == this) {
            Screen()->SetActiveForm(nullptr);
            reactivatePrevious();
        }
    }
}

// The previous form is activated only if it is still in Screen's list, so a form destroyed
// meanwhile is never touched.
void TCustomForm::reactivatePrevious() {
    TCustomForm* previous = m_previousActive;
    m_previousActive = nullptr;
    for (int i = 0; previous && i < Screen()->FormCount(); ++i) {
        if (Screen()->Forms(i) == previous) {
            if (previous->Visible())
                previous->Activate();
            return;
        }
    }
}

// Example: on a 1024x768 screen a 320x240 form centres at 352,264. poMainFormCenter or
// poOwnerFormCenter fall back to screen centring when there is no such form or it is this form.
// Other positions keep the designed bounds.
void TCustomForm::placeOnShow() {
    m_placed = true;
    const TCustomForm* center = nullptr;
    switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
        SetBounds((Screen()->Width() - Width()) / 2, (Screen()->Height() - Height()) / 2, Width(),
                  Height());
        return;
    case poMainFormCenter:
        center = Application()->MainForm();
        break;
    case poOwnerFormCenter:
        center = dynamic_cast<const TCustomForm*>(Owner());
        break;
    default:
        return;
    }
    if (!center || center == this) {
        SetBounds((Screen()->Width() - Width()) / 2, (Screen()->Height() - Height()) / 2, Width(),
                  Height());
        return;
    }
    SetBounds(center->Left() + (center->Width() - Width()) / 2,
              center->Top() + (center->Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::Activate() {
    if (m_active)
        return;
    TCustomForm* previous = Screen()->ActiveForm();
    // The form that was active is deactivated first, so OnDeactivate always runs before this
    // form's OnActivate.
    if (previous && previous != this && previous->m_active) {
        previous->m_active = false;
        previous->OnDeactivate(previous);
    }
    // Not recorded when the previous form is this one, so m_previousActive never points at itself.
    if (previous != this)
        m_previousActive = previous;
    m_active = true;
    Screen()->SetActiveForm(this);
    OnActivate(this);
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // During ShowModal, closing only sets ModalResult to mrCancel; OnCloseQuery and OnClose are
    // not run here.
    if (m_modal) {
        m_modalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    // MDI children minimize by default and others hide; an OnClose handler reached through DoClose
    // may change the action.
    TCloseAction action = m_formStyle == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form terminates the application and hides it, whatever the action, so even
    // caFree does not release it here.
    if (Application()->MainForm() == this) {
        Application()->Terminate();
        Hide();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Hide();
        Release();
        break;
    default:
        break;
    }
}

// Posting CM_RELEASE frees the form later from WndProc, not while its own event handlers may still
// be running.
void TCustomForm::Release() {
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

LRESULT TCustomForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case CM_RELEASE:
        Free();
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_NEXTDLGCTL:
        // lParam 0: wParam 0 = next, else previous; lParam != 0: wParam is the control's handle.
        if (lParam == 0)
            SelectNext(m_activeControl, wParam == 0, true);
        else if (TWinControl* c = TWinControl::FindControl(static_cast<HWND>(wParam)))
            c->SetFocus();
        return 0;
    default:
        return TWinControl::WndProc(msg, wParam, lParam);
    }
}

bool TCustomForm::DialogKey(Word key, TShiftState shift) {
    // Alt+letter opens the main menu's item with that accelerator.
    bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    // Only Alt on its own counts, so Ctrl+Alt+letter is left alone.
    if (letter && shift == TShiftState{ssAlt})
        if (TMainMenu* menu = FormMenu(this))
            return menu->OpenByHotkey(static_cast<char>(key));
    switch (key) {
    case VK_TAB:
        // Ctrl+Tab and Alt+Tab are left to other handlers.
        if (shift.Contains(ssCtrl) || shift.Contains(ssAlt))
            return false;
        SelectNext(m_activeControl, !shift.Contains(ssShift), true);
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        // Arrow keys move among the active control's siblings within its parent, forward for Right
        // and Down.
        if (!m_activeControl || !m_activeControl->Parent())
            return false;
        m_activeControl->Parent()->SelectNext(m_activeControl, key == VK_RIGHT || key == VK_DOWN,
                                              false);
        return true;
    case VK_RETURN:
    case VK_ESCAPE: {
        // Enter and Escape walk every control below the form with an explicit stack. The first one
        // that is showing, enabled and answers the key, such as a default or cancel button, gets
        // Click.
        std::vector<TControl*> all;
        std::vector<TWinControl*> stack{this};
        while (!stack.empty()) {
            TWinControl* w = stack.back();
            stack.pop_back();
            for (int i = w->ControlCount() - 1; i >= 0; --i) {
                TControl* c = w->Controls(i);
                all.push_back(c);
                if (auto* cw = dynamic_cast<TWinControl*>(c))
                    stack.push_back(cw);
            }
        }
        for (TControl* c : all)
            if (c->Showing() && c->Enabled() && c->AnswersDialogKey(key, m_activeControl)) {
                c->Click();
                return true;
            }
        return false;
    }
    default:
        return false;
    }
}

// ---- Modal steps ------------------------------------------------------------------------------

TModalResult TCustomForm::ShowModal() {
    // A form that is already visible, disabled or modal throws; the modal run itself is handed to
    // ModalDoor with the form's caption, class and name.
    if (Visible() || !Enabled() || m_modal)
        throw EInvalidOperation("Cannot make a visible window modal");
    TModalRequest request;
    request.Kind = TModalKind::Form;
    request.Caption = Caption();
    request.FormClass = ClassName();
    request.FormName = Name();
    return ModalDoor().Run(*this, request);
}

void TCustomForm::BeginModal() {
    // ModalResult is reset before showing, so a result left over from an earlier run cannot end
    // this one at once.
    m_modalResult = mrNone;
    m_modal = true;
    Show();
}

// Runs OnCloseQuery, then OnClose with caHide as the default. caNone, either refused or chosen by
// a handler, resets ModalResult and returns false so the form stays open. caFree posts the
// release.
bool TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    switch (action) {
    case caNone:
        m_modalResult = mrNone;
        return false;
    case caFree:
        Release();
        return true;
    default:
        return true;
    }
}

void TCustomForm::EndModal() {
    // The modal flag is cleared before hiding, so Close goes back to its normal path from here on.
    m_modal = false;
    if (Visible())
        Hide();
}

} // namespace rt
