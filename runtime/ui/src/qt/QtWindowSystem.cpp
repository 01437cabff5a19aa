// The window-system services the runtime asks for, on Qt.

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include "HandleTable.h"
#include "QtPeer.h"
#include "WindowSystem.h"

namespace rt::windowsystem {

bool Available() {
    return QApplication::instance() != nullptr;
}

void Initialize(int& argc, char** argv) {
    if (QApplication::instance())
        return;
    // The host asked for it explicitly; it lives until the process ends.
    static std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
}

void ProcessEvents() {
    if (!Available())
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RunModalLoop(const std::function<bool()>& done) {
    if (!Available()) {
        while (!done())
            if (!handles::DeliverPosted())
                throw EInvalidOperation("No window system to run a modal loop");
        return;
    }
    // A timer keeps the loop checking even when the answer arrives without an event.
    QTimer tick;
    tick.start(50);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        handles::DeliverPosted();
    }
}

void WakeUp() {
    if (!Available())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { handles::DeliverPosted(); }, Qt::QueuedConnection);
}

int ScreenWidth() {
    QScreen* s = Available() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().width() : 1024;
}

int ScreenHeight() {
    QScreen* s = Available() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().height() : 768;
}

void SetOverrideCursor(TCursor cursor) {
    if (!Available())
        return;
    static bool overridden = false;
    if (overridden) {
        QGuiApplication::restoreOverrideCursor();
        overridden = false;
    }
    if (cursor != crDefault) {
        QGuiApplication::setOverrideCursor(QCursor(qt::ToQtCursor(cursor)));
        overridden = true;
    }
}

bool Headless() {
    if (!Available())
        return true;
    QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

} // namespace rt::windowsystem
