// The Qt side of TBevel (a frame) and TTimer (a QTimer).

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QTimer>

#include "QtPeer.h"
#include "rt/ui/ExtCtrls.h"

namespace rt::qt {

namespace {

class BevelPeer : public QtControlPeer {
public:
    explicit BevelPeer(TControl& c) : QtControlPeer(c, new QFrame) {}

protected:
    QFrame& frame() const { return static_cast<QFrame&>(*Widget()); }
    void UpdateState() override {
        auto& b = static_cast<TBevel&>(*Control());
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
        default:
            frame().setFrameStyle(QFrame::Panel | shadow);
            break;
        }
    }
};

void* startTimer(TTimer& timer, Cardinal interval) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto* t = new QTimer(app);
    QObject::connect(t, &QTimer::timeout, t, [&timer] { timer.TickFromWindow(); });
    t->start(static_cast<int>(interval));
    // The handle watches the QTimer: it goes with the application, the TTimer may stay.
    return new QPointer<QTimer>(t);
}

void stopTimer(void* handle) {
    auto* watched = static_cast<QPointer<QTimer>*>(handle);
    if (QTimer* t = watched->data()) {
        t->stop();
        t->deleteLater();
    }
    delete watched;
}

[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TBevel::StaticClass(), [](TControl& c) -> std::unique_ptr<ControlPeer> {
        return std::make_unique<BevelPeer>(c);
    });
    timerwindow::SetWindowHooks(&startTimer, &stopTimer);
    return true;
}();

} // namespace

} // namespace rt::qt
