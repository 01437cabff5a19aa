#pragma once
// Forms, data modules, Application and Screen, and the scrolling controls (TScrollBox).
//
// A form is built by code and then streamed from its object-text layout with LoadLayout
// (or TForm::CreateFromLayout<T>), which binds the layout's handlers by name to the form's
// published methods and fires OnCreate once the layout is in.
//
// Deviations from the platform:
// - OnCreate fires from LoadLayout/DoCreate, not from the constructor's end (C++ cannot run
//   a descendant's handler from a base constructor).
// - OnDestroy fires from Free() and Release(), not from a plain delete: by the time the base
//   destructor runs, the descendant that owns the handler is gone. Forms freed by their owner
//   without Free() do not fire it.
// - Width/Height include a fixed classic frame (4 px sizeable border, 3 px dialog border, a
//   19 px caption; none for bsNone); the Qt window's client area gets ClientWidth x
//   ClientHeight.
// - ShowModal goes through ModalDoor (see ModalDoor.h); closing a modal form runs the same
//   OnCloseQuery/OnClose steps as the platform's modal loop.
// - Application and Screen live as long as the process (never destroyed).
// - Scrolling controls measure their range from their unaligned children only; their scroll
//   bars are ScrollBarSize pixels wide whatever the system's metrics.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/ui/Controls.h"

namespace rt {

class TMainMenu;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
    RT_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* owner = nullptr);
    ~TCustomForm() override;

    // Streams the layout into this form, then fires OnCreate (unless fireCreate is false, for
    // a base class whose descendant loads more).
    void LoadLayout(std::string_view utf8Layout, bool fireCreate = true);
    // Fires OnCreate (once).
    void DoCreate();
    // Fires OnDestroy, then frees the form.
    void Free();

    TPosition Position() const { return m_position; }
    void SetPosition(TPosition v) { m_position = v; }
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle v);
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool v) { m_keyPreview = v; }
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState v);
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult v) { m_modalResult = v; }
    // The control that has (or gets, when the form is shown) the focus.
    TWinControl* ActiveControl() const { return m_activeControl; }
    void SetActiveControl(TWinControl* control);
    // The form's main menu: its shortcuts are the form's (nullptr: the first TMainMenu the form
    // owns answers them).
    TMainMenu* Menu() const { return m_menu; }
    void SetMenu(TMainMenu* menu);
    // True while the form runs modally.
    bool Modal() const { return m_modal; }
    // True while the form is the active window.
    bool Active() const { return m_active; }

    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;

    void Show();
    void Hide();
    // Closes as the platform does: a modal form gets ModalResult mrCancel; otherwise
    // OnCloseQuery may refuse, then OnClose picks the action (caHide by default).
    void Close();
    // OnCloseQuery's answer.
    virtual bool CloseQuery();
    // Shows the form modally through the modal door and returns its ModalResult.
    virtual TModalResult ShowModal();
    // Frees the form once the messages queued so far are handled.
    void Release();
    // Makes the form the active window (fires OnActivate, the previous one's OnDeactivate).
    void Activate();

    // ---- Used by the modal door and the window side ----
    // Starts a modal session: shows the form, marks it modal.
    void BeginModal();
    // Runs the platform's close steps for a set ModalResult; false when refused (ModalResult
    // is then mrNone again).
    bool CloseModal();
    // Ends the modal session: hides the form.
    void EndModal();
    // Moves the focus to control (fires OnExit/OnEnter); EInvalidOperation when it cannot.
    void FocusControl(TWinControl* control);
    void FocusChangedByWindow(TWinControl* control);
    // A control left the form (or was hidden): forget it as the active control.
    void ControlRemoved(TControl* control);
    // The window system's close button.
    void CloseByWindow() { Close(); }

    bool DialogKey(Word key, TShiftState shift) override;
    void Loaded() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnPaint;

protected:
    void VisibleChanged() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void DoShow() { OnShow(this); }
    virtual void DoHide() { OnHide(this); }
    virtual void DoClose(TCloseAction& action) { OnClose(this, action); }
    // The frame around the client area.
    int FrameWidth() const;
    int CaptionHeight() const;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void placeOnShow();
    void reactivatePrevious();
    void changeFocus(TWinControl* control, bool moveWindowFocus);

    TPosition m_position = poDesigned;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle m_formStyle = fsNormal;
    bool m_keyPreview = false;
    TWindowState m_windowState = wsNormal;
    TModalResult m_modalResult = mrNone;
    TWinControl* m_activeControl = nullptr;
    bool m_modal = false;
    bool m_active = false;
    // The form that was active before this one (an observer: looked up among Screen's forms
    // before use), activated again when this one is hidden.
    TCustomForm* m_previousActive = nullptr;
    TMainMenu* m_menu = nullptr;
    bool m_created = false;
    bool m_destroyFired = false;
    bool m_placed = false;
};

class TForm : public TCustomForm {
    RT_CLASS(TForm, TCustomForm)
public:
    using TCustomForm::TCustomForm;

    // Creates a T owned by owner, streams layout into it and fires OnCreate.
    template <class T> static T* CreateFromLayout(TComponent* owner, std::string_view utf8Layout) {
        auto form = std::make_unique<T>(owner);
        form->LoadLayout(utf8Layout);
        return form.release();
    }
};

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollingWinControl;

// One scroll bar of a scrolling control: Range is the extent of the contents, Position the
// part scrolled out of view at the start.
class TControlScrollBar : public TPersistent {
    RT_CLASS(TControlScrollBar, TPersistent)
public:
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
        : m_control(control), m_kind(kind) {}

    TScrollBarKind Kind() const { return m_kind; }
    // Kept within 0..Range - the client extent; changing it scrolls the children.
    int Position() const { return m_position; }
    void SetPosition(int v);
    // Set from code it switches AutoScroll's measuring off for this bar, as on the platform.
    int Range() const { return m_range; }
    void SetRange(int v);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    // The distance of one arrow step.
    int Increment() const { return m_increment; }
    void SetIncrement(int v) { m_increment = v < 1 ? 1 : v; }
    // True when the bar is shown (Visible and the contents do not fit).
    bool IsScrollBarVisible() const;
    // The client extent along the bar.
    int ClientExtent() const;

private:
    friend class TScrollingWinControl;
    TScrollingWinControl* m_control;
    TScrollBarKind m_kind;
    int m_position = 0;
    int m_range = 0;
    bool m_visible = true;
    int m_increment = 8;
};

// A windowed control whose children scroll: scrolling moves them (their Left/Top change).
class TScrollingWinControl : public TWinControl {
    RT_CLASS(TScrollingWinControl, TWinControl)
public:
    explicit TScrollingWinControl(TComponent* owner = nullptr);
    ~TScrollingWinControl() override;

    // With AutoScroll the ranges follow the children's extent.
    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool v);
    TControlScrollBar* HorzScrollBar() const { return m_horz.get(); }
    TControlScrollBar* VertScrollBar() const { return m_vert.get(); }
    // Scrolls so that control (inside this one) is wholly visible where it can be.
    void ScrollInView(TControl* control);
    // Moves the children by dx, dy.
    void ScrollBy(int dx, int dy);

    int ClientWidth() const override;
    int ClientHeight() const override;
    // Width lost to the border on each side.
    virtual int BorderSize() const { return 0; }
    static constexpr int ScrollBarSize = 16;

    // From the peer: the user moved a bar.
    void ScrolledByWindow(TScrollBarKind kind, int position);

protected:
    void ChildrenChanged() override;
    void Loaded() override;

private:
    friend class TControlScrollBar;
    void updateRanges();

    bool m_autoScroll = true;
    bool m_horzRangeSet = false;
    bool m_vertRangeSet = false;
    bool m_scrolling = false;
    std::unique_ptr<TControlScrollBar> m_horz;
    std::unique_ptr<TControlScrollBar> m_vert;
};

// A framed box whose children scroll.
class TScrollBox : public TScrollingWinControl {
    RT_CLASS(TScrollBox, TScrollingWinControl)
public:
    explicit TScrollBox(TComponent* owner = nullptr);

    // bsSingle (a 2 px sunken frame) or bsNone.
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    int BorderSize() const override { return m_borderStyle == bsNone ? 0 : 2; }
    TRect AlignRect() const override;

private:
    TFormBorderStyle m_borderStyle = bsSingle;
};

// A non-visual container of components (datasets, sources), streamed like a form.
class TDataModule : public TComponent {
    RT_CLASS(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent* owner = nullptr);
    ~TDataModule() override;

    void LoadLayout(std::string_view utf8Layout, bool fireCreate = true);
    void DoCreate();
    void Free();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

private:
    bool m_created = false;
};

using TExceptionEvent = TEvent<void(TObject* Sender, const Exception& E)>;

// The application: main form, title, hints, the message loop.
class TApplication : public TComponent {
    RT_CLASS(TApplication, TComponent)
public:
    TApplication();
    ~TApplication() override;

    // Creates the window system's application object when none exists (the host calls this
    // once; tests create their own QApplication first).
    void Initialize(int& argc, char** argv);
    // Creates a form of class T owned by Application; the first one becomes MainForm.
    template <class T> void CreateForm(T*& reference) {
        reference = std::make_unique<T>(this).release();
        if (!m_mainForm)
            m_mainForm = reference;
    }
    TCustomForm* MainForm() const { return m_mainForm; }
    void SetMainForm(TCustomForm* form) { m_mainForm = form; }

    const AnsiString& Title() const { return m_title; }
    void SetTitle(std::string_view title) { m_title = AnsiString(title); }
    // Hints: the hint window shows a control's short hint once the mouse rested HintPause ms
    // on it (while ShowHint is true here and for the control); Hint holds the long hint of the
    // control under the mouse, announced by OnHint.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool v) { m_showHint = v; }
    int HintPause() const { return m_hintPause; }
    void SetHintPause(int v) { m_hintPause = v < 0 ? 0 : v; }
    int HintHidePause() const { return m_hintHidePause; }
    void SetHintHidePause(int v) { m_hintHidePause = v < 0 ? 0 : v; }
    const AnsiString& Hint() const { return m_hint; }
    // Fires OnHint when the text changes.
    void SetHint(std::string_view hint);
    // The text the hint window shows for control ("" when it shows none).
    AnsiString HintTextFor(const TControl* control) const;
    // The control the mouse is over (nullptr when none).
    TControl* HintControl() const { return m_hintControl; }
    void HintMouseEnter(TControl* control);
    void HintMouseLeave(TControl* control);
    // A control is going away: forget it.
    void ControlDestroying(TControl* control);

    // Handles the pending window-system events and posted messages.
    void ProcessMessages();
    // Runs the event loop until Terminate (a host's main loop).
    void Run();
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    // Shows (through OnException if assigned, else a message dialog) an exception that
    // escaped an event handler; EAbort is silent.
    void HandleException(TObject* sender, const Exception& e);
    // A message box: flags MB_OK.. | MB_ICON..; returns IDOK, IDCANCEL, IDYES, IDNO...
    int MessageBox(std::string_view text, std::string_view caption, int flags = 0);

    TExceptionEvent OnException;
    TNotifyEvent OnHint;

    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomForm* m_mainForm = nullptr;
    AnsiString m_title;
    bool m_showHint = true;
    int m_hintPause = 500;
    int m_hintHidePause = 2500;
    AnsiString m_hint;
    TControl* m_hintControl = nullptr;
    bool m_terminated = false;
};

// The screen: forms, the active form and control, the cursor, system fonts.
class TScreen : public TComponent {
    RT_CLASS(TScreen, TComponent)
public:
    TScreen();
    ~TScreen() override;

    int FormCount() const { return static_cast<int>(m_forms.size()); }
    TCustomForm* Forms(int index) const;
    int DataModuleCount() const { return static_cast<int>(m_dataModules.size()); }
    TDataModule* DataModules(int index) const;
    TCustomForm* ActiveForm() const { return m_activeForm; }
    TWinControl* ActiveControl() const;
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    TFont* IconFont() const { return m_iconFont.get(); }
    TFont* HintFont() const { return m_hintFont.get(); }
    TFont* MenuFont() const { return m_menuFont.get(); }
    int Width() const;
    int Height() const;
    // The form or data module with that name (case-insensitive), or nullptr.
    TComponent* FindRoot(std::string_view name) const;

    // ---- Kept up to date by forms and data modules ----
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    void AddDataModule(TDataModule* module);
    void RemoveDataModule(TDataModule* module);
    void SetActiveForm(TCustomForm* form) { m_activeForm = form; }

private:
    std::vector<TCustomForm*> m_forms;
    std::vector<TDataModule*> m_dataModules;
    TCustomForm* m_activeForm = nullptr;
    TCursor m_cursor = crDefault;
    std::unique_ptr<TFont> m_iconFont;
    std::unique_ptr<TFont> m_hintFont;
    std::unique_ptr<TFont> m_menuFont;
};

TApplication* Application();
TScreen* Screen();

// MessageBox flags and answers.
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_ABORTRETRYIGNORE = 0x02;
constexpr int MB_YESNOCANCEL = 0x03;
constexpr int MB_YESNO = 0x04;
constexpr int MB_RETRYCANCEL = 0x05;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONSTOP = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONEXCLAMATION = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

} // namespace rt
