// The Qt side of menus: key presses on a form's widgets go to the menus' shortcuts before the
// control's own key routing, and popup menus show as (non-blocking) QMenus.

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include "QtImages.h"
#include "QtMenuBar.h"
#include "QtPeer.h"
#include "WindowSystem.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"

namespace rt::qt {

namespace {

// The form whose window holds widget, or nullptr.
TCustomForm* formOfWidget(QWidget* widget) {
    // The widget's top-level window is matched against each form's native widget.
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    TScreen* screen = Screen();
    for (int i = 0; i < screen->FormCount(); ++i) {
        TCustomForm* form = screen->Forms(i);
        if (form->Peer() && form->Peer()->NativeWidget() == window)
            return form;
    }
    return nullptr;
}

// Installed on the application, this filter sees every widget's key press before the widget does.
// The return value decides whether the key is eaten.
class ShortCutFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto& ke = static_cast<QKeyEvent&>(*event);
        Word key = VirtualKeyOf(ke.key());
        // Unmapped keys and bare modifier presses pass through.
        if (key == 0 || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
            return false;
        TCustomForm* form = formOfWidget(static_cast<QWidget*>(watched));
        if (!form)
            return false;
        // While one of the bar's menus is open, every key is the menu's.
        if (TMainMenu* menu = FormMenu(form); menu && menu->MenuOpen())
            return menu->MenuKey(key, ShiftOf(ke.modifiers()));
        // Shortcuts are dispatched from the form's active control, or from the form itself when
        // none is active.
        TWinControl* focused = form->ActiveControl() ? form->ActiveControl() : form;
        return DispatchShortCut(focused, key, ShiftOf(ke.modifiers()));
    }
};

// A click anywhere else in the form closes its open menu.
class MenuCloseFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // This filter never eats the click. Clicks inside the bar or an open list are recognised by
    // the object names that FormMenuBar gives them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (w->objectName() == QLatin1String("menuBar") ||
                w->objectName() == QLatin1String("openMenu"))
                return false;
        if (TCustomForm* form = formOfWidget(widget))
            if (TMainMenu* menu = FormMenu(form); menu && menu->MenuOpen())
                menu->CloseMenu();
        return false;
    }
};

// Every form whose main menu is this menu is told. A MenuBarOwner peer gets the changed item, and
// any other peer gets a State change.
void barChanged(TMainMenu& menu, const TMenuItem* item) {
    TScreen* screen = Screen();
    for (int i = 0; i < screen->FormCount(); ++i) {
        TCustomForm* form = screen->Forms(i);
        if (!form->Peer() || FormMenu(form) != &menu)
            continue;
        if (auto* owner = dynamic_cast<MenuBarOwner*>(form->Peer()))
            owner->MenuChanged(item);
        else
            form->Peer()->Changed(PeerChange::State);
    }
}

// Fills the menu recursively. An item with children becomes a submenu with no click handler.
// Captions fall back to the local 8-bit encoding when there is no text control.
void fillMenu(QMenu& menu, TMenuItem& item, const TControl* textControl) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem* sub = item.Items(i);
        if (!sub->Visible())
            continue;
        if (sub->IsLine()) {
            menu.addSeparator();
            continue;
        }
        QString caption = textControl ? ToQString(*textControl, sub->Caption())
                                      : QString::fromLocal8Bit(sub->Caption().c_str());
        if (sub->Count() > 0) {
            QMenu* child = menu.addMenu(caption);
            child->setEnabled(sub->Enabled());
            fillMenu(*child, *sub, textControl);
            continue;
        }
        QAction* action = menu.addAction(caption);
        if (TCustomImageList* images =
                item.GetParentMenu() ? item.GetParentMenu()->Images() : nullptr;
            images && sub->ImageIndex() >= 0)
            action->setIcon(IconOf(images, sub->ImageIndex()));
        action->setEnabled(sub->Enabled());
        // Checked items and radio items are checkable, so Qt draws their mark.
        action->setCheckable(sub->Checked() || sub->RadioItem());
        action->setChecked(sub->Checked());
        // The connection is scoped to the QMenu, so it goes away when the menu is deleted on
        // close.
        QObject::connect(action, &QAction::triggered, &menu, [sub] { sub->Click(); });
    }
}

void showPopup(TPopupMenu& popup, int x, int y) {
    // Offscreen, an open QMenu would grab the mouse and keys of the tests that drive the forms;
    // they pick items with testdriver::ClickMenuItem instead.
    if (windowsystem::Headless())
        return;
    // popup() returns at once. WA_DeleteOnClose deletes the menu when it closes.
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The text control is the popup component, then the popup's owner, then none.
    auto* control = dynamic_cast<TControl*>(popup.PopupComponent());
    if (!control)
        control = dynamic_cast<TControl*>(popup.Owner());
    fillMenu(*menu, *popup.Items(), control);
    menu->popup(QPoint(x, y));
}

// Reports false when no application exists yet. The filters are parented to the application, which
// deletes them.
bool installKeyHook() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app) {
        app->installEventFilter(new ShortCutFilter(app));
        app->installEventFilter(new MenuCloseFilter(app));
    }
    return app != nullptr;
}

// Hands the popup, key-hook and bar-change functions to menuwindow during static initialisation.
[[maybe_unused]] const bool registered = [] {
    menuwindow::SetWindowHooks(&showPopup, &installKeyHook);
    menuwindow::SetBarHook(&barChanged);
    return true;
}();

} // namespace

} // namespace rt::qt
