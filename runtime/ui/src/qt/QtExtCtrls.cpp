// The Qt side of TBevel (a frame), TSplitter, TScrollBox (a frame with a clipping client
// widget and two scroll bars) and TTimer (a QTimer).

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "QtPeer.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"

namespace rt::qt {

namespace {

// Peer for TBevel: a QFrame whose frame style is rebuilt from the bevel's Shape and Style on each
// state update.
class BevelPeer : public QtControlPeer {
public:
    explicit BevelPeer(TControl& c) : QtControlPeer(c, new QFrame) {}

protected:
    QFrame& frame() const { return static_cast<QFrame&>(*Widget()); }
    void UpdateState() override {
        auto& b = static_cast<TBevel&>(*Control());
        // Any style other than bsRaised draws sunken.
        int shadow = b.Style() == bsRaised ? QFrame::Raised : QFrame::Sunken;
        switch (b.Shape()) {
        case bsTopLine:
        case bsBottomLine:
            frame().setFrameStyle(QFrame::HLine | shadow);
            break;
        case bsLeftLine:
        case bsRightLine:
            frame().setFrameStyle(QFrame::VLine | shadow);
            break;
        case bsSpacer:
            frame().setFrameStyle(QFrame::NoFrame);
            break;
        // Any shape other than the four lines and the spacer draws a full panel around the
        // control.
        default:
            frame().setFrameStyle(QFrame::Panel | shadow);
            break;
        }
    }
};

// Peer for TSplitter: a QFrame that is either a raised panel or frameless, with a resize cursor
// chosen from the alignment.
class SplitterPeer : public QtControlPeer {
public:
    explicit SplitterPeer(TControl& c) : QtControlPeer(c, new QFrame) {}

protected:
    void UpdateState() override {
        auto& sp = static_cast<TSplitter&>(*Control());
        auto& frame = static_cast<QFrame&>(*Widget());
        frame.setFrameStyle(sp.Beveled() ? static_cast<int>(QFrame::Panel | QFrame::Raised)
                                         : static_cast<int>(QFrame::NoFrame));
        // A splitter aligned to the top or bottom is dragged up and down, so it gets the vertical
        // split cursor; every other alignment gets the horizontal one.
        bool vertical = sp.Align() == alTop || sp.Align() == alBottom;
        Widget()->setCursor(vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
    }
    void UpdateBounds() override {
        QtControlPeer::UpdateBounds();
        UpdateState(); // the cursor follows the alignment
    }
};

// Peer for scrolling controls: the QFrame holds a client widget that parents the children, with
// the two QScrollBars as its siblings, so the bars stay outside the area the children are clipped
// to.
class ScrollBoxPeer : public QtControlPeer {
public:
    explicit ScrollBoxPeer(TControl& c) : QtControlPeer(c, new QFrame) {
        m_client = new QWidget(Widget());
        // The client is watched so that wheel events over the children reach eventFilter below.
        WatchWidget(m_client);
        m_horz = new QScrollBar(Qt::Horizontal, Widget());
        m_vert = new QScrollBar(Qt::Vertical, Widget());
        for (QScrollBar* bar : {m_horz, m_vert}) {
            // Clicking a bar does not take keyboard focus from the controls inside the box.
            bar->setFocusPolicy(Qt::NoFocus);
            QObject::connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
                // Value changes are not reported while m_syncing is set, or once the control is
                // gone.
                if (!Control() || m_syncing)
                    return;
                box().ScrolledByWindow(bar == m_horz ? sbHorizontal : sbVertical, value);
            });
        }
    }

    QWidget* ChildParent() const override { return m_client; }

protected:
    TScrollingWinControl& box() const { return static_cast<TScrollingWinControl&>(*Control()); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && Control()) {
            auto* we = static_cast<QWheelEvent*>(event);
            TControlScrollBar* bar = box().VertScrollBar();
            // One wheel notch is 120 units of angleDelta, and smaller deltas round to 0 steps and
            // are not handled here. For example, one notch up gives steps = 1, which with
            // Increment 8 moves Position up by 3 × 8 = 24.
            int steps = we->angleDelta().y() / 120;
            if (steps != 0 && bar->IsScrollBarVisible()) {
                box().ScrolledByWindow(sbVertical, bar->Position() - steps * 3 * bar->Increment());
                // The event is consumed only when the box scrolled; otherwise the base class
                // handles it.
                return true;
            }
        }
        return QtControlPeer::eventFilter(watched, event);
    }

    // New bounds change the client size, so the client and the bars are laid out again.
    void UpdateBounds() override {
        QtControlPeer::UpdateBounds();
        UpdateState();
    }

    void UpdateState() override {
        TScrollingWinControl& b = box();
        // Only a TScrollBox has a BorderStyle; other scrolling controls keep their frame style as
        // it is.
        if (auto* sb = dynamic_cast<TScrollBox*>(&b))
            static_cast<QFrame&>(*Widget()).setFrameStyle(
                sb->BorderStyle() == bsNone
                    ? static_cast<int>(QFrame::NoFrame)
                    : static_cast<int>(QFrame::StyledPanel | QFrame::Sunken));
        int border = b.BorderSize();
        int cw = b.ClientWidth();
        int ch = b.ClientHeight();
        // The client sits inside the border at the client size, which leaves the strips to its
        // right and below it for the bars.
        m_client->setGeometry(border, border, cw, ch);
        auto place = [&](QScrollBar* bar, TControlScrollBar* state, QRect where) {
            bool shown = state->IsScrollBarVisible();
            bar->setVisible(shown);
            if (!shown)
                return;
            bar->setGeometry(where);
            // The top value is Range minus the visible extent. For example, Range 500 with extent
            // 200 gives values 0..300 and a page of 200; content that fits gives the range 0..0.
            bar->setRange(0, std::max(0, state->Range() - state->ClientExtent()));
            bar->setPageStep(std::max(1, state->ClientExtent()));
            bar->setSingleStep(state->Increment());
            bar->setValue(state->Position());
        };
        const int size = TScrollingWinControl::ScrollBarSize;
        // The horizontal bar lies under the client and the vertical bar to its right, each
        // ScrollBarSize thick.
        place(m_horz, b.HorzScrollBar(), QRect(border, border + ch, cw, size));
        place(m_vert, b.VertScrollBar(), QRect(border + cw, border, size, ch));
    }

private:
    QWidget* m_client;
    QScrollBar* m_horz;
    QScrollBar* m_vert;
};

// With no QCoreApplication there is no timer and the handle is null. The QTimer is owned by the
// application.
void* startTimer(TTimer& timer, Cardinal interval) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto* t = new QTimer(app);
    // The slot refers to the TTimer, so stopTimer must be given this handle before that TTimer is
    // destroyed.
    QObject::connect(t, &QTimer::timeout, t, [&timer] { timer.TickFromWindow(); });
    t->start(static_cast<int>(interval));
    // The handle watches the QTimer: it goes with the application, the TTimer may stay.
    return new QPointer<QTimer>(t);
}

// Takes a handle from startTimer. If the application already deleted the QTimer, only the QPointer
// is freed.
void stopTimer(void* handle) {
    auto* watched = static_cast<QPointer<QTimer>*>(handle);
    if (QTimer* t = watched->data()) {
        t->stop();
        // deleteLater, so a stop requested from inside the timer's own timeout does not delete the
        // object that is emitting it.
        t->deleteLater();
    }
    delete watched;
}

// Registers the peer factories and the timer hooks while this file's statics are initialized.
[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TBevel::StaticClass(), [](TControl& c) -> std::unique_ptr<ControlPeer> {
        return std::make_unique<BevelPeer>(c);
    });
    RegisterPeerFactory(TSplitter::StaticClass(), [](TControl& c) -> std::unique_ptr<ControlPeer> {
        return std::make_unique<SplitterPeer>(c);
    });
    RegisterPeerFactory(TScrollingWinControl::StaticClass(),
                        [](TControl& c) -> std::unique_ptr<ControlPeer> {
                            return std::make_unique<ScrollBoxPeer>(c);
                        });
    timerwindow::SetWindowHooks(&startTimer, &stopTimer);
    return true;
}();

} // namespace

} // namespace rt::qt
