#pragma once
// The Qt base of control peers: owns the QWidget, mirrors the control's common state into it
// and turns the widget's input events into the control's events and key routing.
//
// A control family gets its own peer by deriving from QtControlPeer (overriding UpdateText,
// UpdateState, InsertTypedText as needed) and registering a factory:
//     RegisterPeerFactory(TButton::StaticClass(), [](TControl& c) {
//         return std::make_unique<ButtonPeer>(c); });

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string_view>

#include "ControlPeer.h"
#include "rt/Alignment.h"

namespace rt::qt {

// A control's text bytes as a QString, decoded in the code page of the control's font charset.
QString ToQString(const TControl& control, std::string_view bytes);
// A QString encoded back into the control's code page.
AnsiString FromQString(const TControl& control, const QString& text);
// The caption with its '&' accelerator marks removed ("&&" stays one '&').
QString WithoutAccelerator(const QString& text);
QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);
Qt::CursorShape ToQtCursor(TCursor cursor);
// The horizontal part of a Qt alignment.
Qt::Alignment ToQtAlignment(TAlignment alignment);
// Virtual-key code of a Qt key (0 for keys without one), and back.
Word VirtualKeyOf(int qtKey);
int QtKeyOf(Word virtualKey);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ModifiersOf(TShiftState shift);

class QtControlPeer;

// Starts the hint pause (Application's HintPause) for the peer's control; when it ends with
// the mouse still there, the hint window shows the control's short hint.
void StartHintTimer(QtControlPeer* peer);
// Cancels the pause or hides the hint shown for peer.
void StopHint(QtControlPeer* peer);

class QtControlPeer : public QObject, public ControlPeer {
public:
    // Takes ownership of widget and parents it under the control's parent's widget.
    QtControlPeer(TControl& control, QWidget* widget);
    // The widget the control's widget goes in (null for a window). A widget made in it from
    // the start takes its font and palette without a change event (a combo box would make
    // its popup list for one).
    static QWidget* ParentWidgetOf(const TControl& control);
    ~QtControlPeer() override;

    void Detach() override;
    void Changed(PeerChange what) override;
    void SyncAll() override;
    void SetFocus() override;
    void Invalidate() override;
    void Repaint() override;
    void* NativeWidget() const override { return m_widget.data(); }

    TControl* Control() const { return m_control; }
    QWidget* Widget() const { return m_widget.data(); }
    // The widget the children's widgets sit in (an inner client widget for some controls).
    virtual QWidget* ChildParent() const { return m_widget.data(); }
    // Height the widget has above the control's client area (a form's menu bar).
    virtual int NonClientTop() const { return 0; }
    // Drops the widget (the Qt application is going away).
    void DropWidget();

protected:
    virtual void UpdateBounds();
    virtual void UpdateVisible();
    virtual void UpdateText() {}
    virtual void UpdateFont();
    virtual void UpdateColor();
    virtual void UpdateState() {}
    // Inserts characters that OnKeyPress changed (edits); the original key event is dropped.
    virtual void InsertTypedText(const QString& text) { (void)text; }
    // True when a mouse release over the widget should fire the control's Click (controls
    // whose widget reports clicks by a signal answer false).
    virtual bool ClickOnRelease() const { return true; }
    // Also watches an inner widget of a composite widget for input.
    void WatchWidget(QWidget* widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // True while the peer pushes state into the widget (its signals are not user input).
    bool m_syncing = false;

private:
    bool routeEvent(QObject* watched, QEvent* event);
    bool keyPress(TWinControl& control, class QKeyEvent& event);

    TControl* m_control;
    QPointer<QWidget> m_widget;
};

} // namespace rt::qt
