// The window-system services the runtime asks for, on Qt.

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <string>
#include <vector>

#include "HandleTable.h"
#include "QtPeer.h"
#include "WindowSystem.h"

namespace rt::windowsystem {

bool Available() {
    return QApplication::instance() != nullptr;
}

namespace {

// The arguments the application object keeps referring to (it holds argc by reference), copied
// so that they outlive the caller's frame.
struct ApplicationArguments {
    int argc = 0;
    std::vector<std::string> texts;
    std::vector<char*> argv;
};

} // namespace

void Initialize(int& argc, char** argv) {
    if (QApplication::instance())
        return;
    // Kept as long as the application object below, which is never destroyed.
    static ApplicationArguments& args = *new ApplicationArguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        args.texts.emplace_back(argv[i]);
    for (std::string& text : args.texts)
        args.argv.push_back(text.data());
    args.argv.push_back(nullptr);
    args.argc = static_cast<int>(args.texts.size());
    // Never destroyed, on purpose. Static destructors run in reverse order of construction,
    // and Qt makes its own globals (the font cache among them) lazily, after this object: a
    // destructor at exit would run after they are gone, close the forms still shown (they
    // live with Application, which is never freed) and crash in the focus change. Nothing
    // in Qt needs the destructor at exit; the operating system takes the windows back.
    static QApplication* app = new QApplication(args.argc, args.argv.data());
    (void)app;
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

void Beep() {
    if (Available())
        QApplication::beep();
}

} // namespace rt::windowsystem
