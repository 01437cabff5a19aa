// Peers of the foundation's controls: forms, plain windowed controls, labels, panels,
// buttons, edits and check boxes.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <utility>

#include "QtMenuBar.h"
#include "QtPeer.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace rt::qt {

namespace {

// A bare QWidget peer, registered below for TControl's own class, with none of the specific
// behaviour of the peers that follow.
class PlainPeer : public QtControlPeer {
public:
    explicit PlainPeer(TControl& c) : QtControlPeer(c, new QWidget) {}
};

// The window's height is the form's client height plus m_barHeight: the menu bar sits at the top
// and m_client fills the rest.
class FormPeer : public QtControlPeer, public MenuBarOwner {
public:
    explicit FormPeer(TControl& c) : QtControlPeer(c, new QWidget) {
        // Children sit in a client widget below the menu bar (when the form has one).
        m_client = new QWidget(Widget());
        m_client->setObjectName(QStringLiteral("client"));
        WatchWidget(m_client);
        // The bar is a child of the window itself, not of m_client, so it stays above the area the
        // children are placed in.
        m_menuBar = std::make_unique<FormMenuBar>(Widget());
    }

    // Child controls are parented to m_client, which is placed at y = m_barHeight, so their
    // positions count from below the bar.
    QWidget* ChildParent() const override { return m_client; }
    // Reports the bar's height as space above the client area that the form's own coordinates do
    // not include.
    int NonClientTop() const override { return m_barHeight; }

    // The menu bar follows the font, caption and state; on creation it is brought in line
    // once, before the window is shown, instead of after each of them.
    void SyncAll() override {
        // While m_barDeferred is set, updateMenuBar does nothing. UpdateVisible clears the flag
        // before it calls UpdateState, so the bar is brought in line there.
        m_barDeferred = true;
        QtControlPeer::SyncAll();
        m_barDeferred = false;
    }

    void MenuChanged(const TMenuItem* item) override {
        if (!Control() || !Widget())
            return;
        // std::exchange keeps the outer value of m_syncing, so a nested call restores it. While
        // the flag is true, the widget signal handlers in this file ignore what the change sets
        // off.
        const bool syncing = std::exchange(m_syncing, true);
        // ItemChanged returns the bar's new height; barHeightIs lays the window out again only if
        // that height differs.
        barHeightIs(m_menuBar->ItemChanged(form(), item));
        m_syncing = syncing;
    }

protected:
    // The cast holds because this peer is registered only for TCustomForm.
    TCustomForm& form() const { return static_cast<TCustomForm&>(*Control()); }

    // With a 400x300 client area and a 22-pixel bar, the window is 400x322 and m_client sits at
    // (0,22), 400x300. Place gets the client width so the bar spans it.
    void UpdateBounds() override {
        TCustomForm& f = form();
        Widget()->move(f.Left(), f.Top());
        Widget()->resize(f.ClientWidth(), f.ClientHeight() + m_barHeight);
        m_client->setGeometry(0, m_barHeight, f.ClientWidth(), f.ClientHeight());
        m_menuBar->Place(f.ClientWidth());
    }

    void UpdateText() override {
        Widget()->setWindowTitle(ToQString(form(), form().Caption()));
        updateMenuBar();
    }

    void UpdateFont() override {
        QtControlPeer::UpdateFont();
        updateMenuBar();
    }

    void UpdateState() override {
        TCustomForm& f = form();
        // Qt::Window keeps the widget a top-level window. The border and form styles only add
        // hints to it.
        Qt::WindowFlags flags = Qt::Window;
        if (f.BorderStyle() == bsNone)
            flags |= Qt::FramelessWindowHint;
        if (f.BorderStyle() == bsToolWindow || f.BorderStyle() == bsSizeToolWin)
            flags |= Qt::Tool;
        if (f.FormStyle() == fsStayOnTop)
            flags |= Qt::WindowStaysOnTopHint;
        // Showing adds the window system's hints (title, buttons) to the flags; only the ones
        // set here count, or every later push would hide and show the window again.
        constexpr Qt::WindowFlags ours =
            Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        // Only the masked bits are compared. Qt's setWindowFlags hides a window, so a window that
        // was shown is shown again after the call.
        if ((Widget()->windowFlags() & ours) != flags) {
            bool shown = Widget()->isVisible();
            Widget()->setWindowFlags(flags);
            if (shown)
                Widget()->show();
        }
        // Qt takes a window's modality when it is shown or hidden: a shown window is hidden
        // and shown again with the new one.
        const Qt::WindowModality modality = f.Modal() ? Qt::ApplicationModal : Qt::NonModal;
        if (Widget()->windowModality() != modality) {
            const bool shown = Widget()->isVisible();
            if (shown)
                Widget()->hide();
            Widget()->setWindowModality(modality);
            if (shown)
                Widget()->show();
        }
        // Any window state other than minimized or maximized becomes Qt::WindowNoState.
        switch (f.WindowState()) {
        case wsMinimized:
            Widget()->setWindowState(Qt::WindowMinimized);
            break;
        case wsMaximized:
            Widget()->setWindowState(Qt::WindowMaximized);
            break;
        default:
            Widget()->setWindowState(Qt::WindowNoState);
            break;
        }
        // Called last, so the bar follows the flags and state that were just applied.
        updateMenuBar();
    }

    void UpdateVisible() override {
        // Clearing the flag here ends SyncAll's deferral, so the UpdateState call below also
        // updates the menu bar.
        m_barDeferred = false;
        // Told again of the visibility the window has (showing a form makes its widget, which
        // shows it, and then tells the widget it is shown): the state and the bar, brought in
        // line then, are kept in line by their own changes.
        const bool visible = form().Visible();
        // For example, a second call with Visible true while the widget is already visible returns
        // here without touching the state or the bar.
        if (m_visiblePushed && *m_visiblePushed == visible && Widget()->isVisible() == visible)
            return;
        m_visiblePushed = visible;
        // A window going away is hidden in the state it was shown in (its modality).
        if (!visible)
            QtControlPeer::UpdateVisible();
        // When the form becomes visible, the flags, modality and bar are applied here before the
        // base call shows the window.
        UpdateState();
        QtControlPeer::UpdateVisible();
    }

private:
    void updateMenuBar() {
        if (!m_barDeferred)
            barHeightIs(m_menuBar->Update(form()));
    }

    // This is the single place where the bar height changes. Equal heights return early and avoid
    // a second layout.
    void barHeightIs(int height) {
        if (height == m_barHeight)
            return;
        m_barHeight = height;
        UpdateBounds();
    }

    QWidget* m_client;
    std::unique_ptr<FormMenuBar> m_menuBar;
    int m_barHeight = 0;
    // Set only for the duration of SyncAll.
    bool m_barDeferred = false;
    // The visibility last pushed to the window (none before the first push).
    std::optional<bool> m_visiblePushed;
};

class LabelPeer : public QtControlPeer {
public:
    explicit LabelPeer(TControl& c) : QtControlPeer(c, new QLabel) {}

protected:
    QLabel& label() const { return static_cast<QLabel&>(*Widget()); }
    TLabel& control() const { return static_cast<TLabel&>(*Control()); }

    void UpdateText() override {
        label().setText(WithoutAccelerator(ToQString(control(), control().Caption())));
    }
    void UpdateState() override {
        // Layout values other than tlCenter and tlBottom align the text to the top.
        Qt::Alignment v = control().Layout() == tlCenter   ? Qt::AlignVCenter
                          : control().Layout() == tlBottom ? Qt::AlignBottom
                                                           : Qt::AlignTop;
        label().setAlignment(ToQtAlignment(control().Alignment()) | v);
        label().setWordWrap(control().WordWrap());
    }
    void UpdateColor() override {
        QtControlPeer::UpdateColor();
        // A transparent label leaves its background unfilled, so whatever lies beneath it shows
        // through.
        label().setAutoFillBackground(!control().Transparent());
    }
};

// A QLabel serves as the panel because it is a QFrame: the bevel maps onto a frame style and the
// caption onto the label text.
class PanelPeer : public QtControlPeer {
public:
    explicit PanelPeer(TControl& c) : QtControlPeer(c, new QLabel) {}

protected:
    QLabel& frame() const { return static_cast<QLabel&>(*Widget()); }
    TCustomPanel& panel() const { return static_cast<TCustomPanel&>(*Control()); }

    void UpdateText() override {
        frame().setText(WithoutAccelerator(ToQString(panel(), panel().Caption())));
    }
    void UpdateState() override {
        frame().setAlignment(ToQtAlignment(panel().Alignment()) | Qt::AlignVCenter);
        // Only BevelOuter is read. bvRaised and bvLowered give a raised or sunken panel frame, and
        // every other value gives no frame.
        switch (panel().BevelOuter()) {
        case bvRaised:
            frame().setFrameStyle(QFrame::Panel | QFrame::Raised);
            break;
        case bvLowered:
            frame().setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
        default:
            frame().setFrameStyle(QFrame::NoFrame);
            break;
        }
        frame().setLineWidth(panel().BevelWidth());
    }
};

class ButtonPeer : public QtControlPeer {
public:
    explicit ButtonPeer(TControl& c) : QtControlPeer(c, new QPushButton) {
        // Clicks that come from the peer's own updates, made while m_syncing is set, are not
        // passed on to the control.
        QObject::connect(&button(), &QPushButton::clicked, this, [this] {
            if (Control() && !m_syncing)
                Control()->Click();
        });
    }

protected:
    QPushButton& button() const { return static_cast<QPushButton&>(*Widget()); }
    bool ClickOnRelease() const override { return false; }
    void UpdateText() override { button().setText(ToQString(*Control(), Control()->Caption())); }
    void UpdateState() override {
        button().setDefault(static_cast<TButton&>(*Control()).Default());
        // Enter and Escape are routed by the form, not by Qt's dialog logic.
        button().setAutoDefault(false);
    }
};

class EditPeer : public QtControlPeer {
public:
    explicit EditPeer(TControl& c) : QtControlPeer(c, new QLineEdit) {
        // Qt emits textEdited for typing, not for setText, so the peer's own pushes of the text do
        // not reach this handler.
        QObject::connect(&edit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!Control() || m_syncing)
                return;
            // TextEditedByWindow may destroy the peer or detach its control. The QPointer and the
            // Control() checks guard every use after that call.
            QPointer<QtControlPeer> alive(this);
            if (!editControl().TextEditedByWindow(FromQString(editControl(), text)) && alive &&
                Control()) {
                // Refused (read-only or too long): show the control's text again.
                m_syncing = true;
                int pos = edit().cursorPosition();
                edit().setText(ToQString(editControl(), editControl().Text()));
                // Restored text can be shorter than the text that was typed: a cursor at 12 in
                // text restored to 10 characters goes to 10.
                edit().setCursorPosition(std::min(pos, static_cast<int>(edit().text().size())));
                m_syncing = false;
            } else if (alive && Control() &&
                       FromQString(editControl(), text) != editControl().Text()) {
                Changed(PeerChange::Text); // CharCase changed what was typed
            }
        });
        // The control counts selections in bytes of its encoding, while the widget counts
        // characters. If the first 3 characters encode to 5 bytes, a start of 3 is sent as 5.
        auto selection = [this] {
            if (!Control() || m_syncing)
                return;
            int start =
                edit().hasSelectedText() ? edit().selectionStart() : edit().cursorPosition();
            int length = edit().hasSelectedText() ? edit().selectionLength() : 0;
            QString text = edit().text();
            int byteStart = static_cast<int>(FromQString(editControl(), text.left(start)).size());
            int byteLength =
                static_cast<int>(FromQString(editControl(), text.mid(start, length)).size());
            editControl().SelectionChangedByWindow(byteStart, byteLength);
        };
        QObject::connect(&edit(), &QLineEdit::selectionChanged, this, selection);
        // Moving the cursor without a selection is reported too, as a selection of length 0.
        QObject::connect(&edit(), &QLineEdit::cursorPositionChanged, this, selection);
    }

protected:
    QLineEdit& edit() const { return static_cast<QLineEdit&>(*Widget()); }
    TCustomEdit& editControl() const { return static_cast<TCustomEdit&>(*Control()); }

    void UpdateText() override {
        QString text = ToQString(editControl(), editControl().Text());
        // Setting the text only when it differs keeps the cursor and selection where they are on
        // repeated updates.
        if (edit().text() != text)
            edit().setText(text);
    }
    void UpdateState() override {
        TCustomEdit& e = editControl();
        edit().setReadOnly(e.ReadOnly());
        edit().setEchoMode(e.PasswordChar() ? QLineEdit::Password : QLineEdit::Normal);
        // Selection in bytes -> characters of the shown text.
        const AnsiString& bytes = e.Text();
        // This reverses the selection handler: the control's byte offset and the selected bytes
        // are turned into character counts of the shown text.
        int start = ToQString(e, bytes.substr(0, static_cast<std::size_t>(e.SelStart()))).size();
        int length = ToQString(e, e.SelText()).size();
        // An empty selection only places the cursor at the start position.
        if (length > 0)
            edit().setSelection(start, length);
        else
            edit().setCursorPosition(start);
    }
    // The typed text replaces the selection or is inserted at the cursor. If the control refuses
    // the result, the widget is left as it was.
    void InsertTypedText(const QString& text) override {
        if (!Control())
            return;
        QString shown = edit().text();
        int start = edit().hasSelectedText() ? edit().selectionStart() : edit().cursorPosition();
        int length = edit().hasSelectedText() ? edit().selectionLength() : 0;
        shown.replace(start, length, text);
        QPointer<QtControlPeer> alive(this);
        if (editControl().TextEditedByWindow(FromQString(editControl(), shown)) && alive &&
            Control()) {
            m_syncing = true;
            edit().setText(ToQString(editControl(), editControl().Text()));
            // Replacing a selection of characters 2 to 5 with "x" leaves the cursor at 3.
            edit().setCursorPosition(start + static_cast<int>(text.size()));
            m_syncing = false;
        }
    }
};

class CheckBoxPeer : public QtControlPeer {
public:
    explicit CheckBoxPeer(TControl& c) : QtControlPeer(c, new QCheckBox) {
        QObject::connect(&box(), &QCheckBox::clicked, this, [this] {
            if (!Control() || m_syncing)
                return;
            QPointer<QtControlPeer> alive(this);
            // Qt has already toggled the box itself. Reporting State afterwards makes the box show
            // the state the control chose instead.
            static_cast<TCheckBox&>(*Control()).ToggledByWindow();
            if (alive && Control())
                Changed(PeerChange::State);
        });
    }

protected:
    QCheckBox& box() const { return static_cast<QCheckBox&>(*Widget()); }
    bool ClickOnRelease() const override { return false; }
    void UpdateText() override { box().setText(ToQString(*Control(), Control()->Caption())); }
    void UpdateState() override {
        auto& c = static_cast<TCheckBox&>(*Control());
        // The box becomes tristate when a grayed state may be chosen, or when the control is
        // already grayed, so that state can be shown.
        box().setTristate(c.AllowGrayed() || c.State() == cbGrayed);
        box().setCheckState(c.State() == cbChecked  ? Qt::Checked
                            : c.State() == cbGrayed ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
        // A right-to-left layout places the caption to the left of the box when the alignment is
        // taLeftJustify.
        box().setLayoutDirection(c.Alignment() == taLeftJustify ? Qt::RightToLeft
                                                                : Qt::LeftToRight);
    }
};

template <class Peer> PeerFactory factory() {
    return [](TControl& c) -> std::unique_ptr<ControlPeer> { return std::make_unique<Peer>(c); };
}

// Runs once during static initialization. The bool exists only so that this lambda runs and
// registers each peer type with the class it serves.
[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TControl::StaticClass(), factory<PlainPeer>());
    RegisterPeerFactory(TCustomForm::StaticClass(), factory<FormPeer>());
    RegisterPeerFactory(TLabel::StaticClass(), factory<LabelPeer>());
    RegisterPeerFactory(TCustomPanel::StaticClass(), factory<PanelPeer>());
    RegisterPeerFactory(TButton::StaticClass(), factory<ButtonPeer>());
    RegisterPeerFactory(TCustomEdit::StaticClass(), factory<EditPeer>());
    RegisterPeerFactory(TCheckBox::StaticClass(), factory<CheckBoxPeer>());
    return true;
}();

} // namespace

} // namespace rt::qt
