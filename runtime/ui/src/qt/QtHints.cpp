// The hint window: one pause timer for the control under the mouse, and Qt's tool tip as the
// window that shows the short hint.

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include "QtPeer.h"
#include "rt/ui/Forms.h"

namespace rt::qt {

namespace {

// timer waits HintPause; pending is the peer waiting for it; shown is the peer whose tip is up.
// The QPointers become null if a peer is deleted.
struct HintState {
    QPointer<QTimer> timer;
    QPointer<QtControlPeer> pending;
    QPointer<QtControlPeer> shown;
};

HintState& state() {
    static HintState s;
    return s;
}

// Runs on the timeout. It clears pending first and shows nothing if the peer, its control or its
// widget is gone, or if the hint text is empty.
void showPending() {
    HintState& s = state();
    QtControlPeer* peer = s.pending.data();
    s.pending = nullptr;
    if (!peer || !peer->Control() || !peer->Widget())
        return;
    TControl& control = *peer->Control();
    AnsiString text = Application()->HintTextFor(&control);
    if (text.empty())
        return;
    QWidget* w = peer->Widget();
    // The tip appears 2 pixels below the widget's bottom-left corner.
    QPoint at = w->mapToGlobal(QPoint(0, w->height() + 2));
    QToolTip::showText(at, ToQString(control, text), w, QRect(), Application()->HintHidePause());
    s.shown = peer;
}

} // namespace

// Replaces any pending peer and restarts the pause; the single-shot timer is created once, on the
// first call.
void StartHintTimer(QtControlPeer* peer) {
    HintState& s = state();
    if (!QCoreApplication::instance())
        return;
    if (!s.timer) {
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setSingleShot(true);
        QObject::connect(s.timer.data(), &QTimer::timeout, s.timer.data(), &showPending);
    }
    s.pending = peer;
    s.timer->start(Application()->HintPause());
}

// Acts only when this peer is the pending or shown one; another peer's hint is left alone.
void StopHint(QtControlPeer* peer) {
    HintState& s = state();
    if (s.pending == peer) {
        s.pending = nullptr;
        if (s.timer)
            s.timer->stop();
    }
    if (s.shown == peer) {
        s.shown = nullptr;
        if (QCoreApplication::instance())
            QToolTip::hideText();
    }
}

} // namespace rt::qt
