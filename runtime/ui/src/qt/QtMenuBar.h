#pragma once
// The menu bar of a form's main menu and its open menus, drawn inside the form's window.
// The menu's keyboard loop lives in TMainMenu; these widgets only show it and report clicks.

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <vector>

class QListWidget;
class QMenuBar;

namespace rt {
class TCustomForm;
class TCustomImageList;
class TMainMenu;
class TMenuItem;
} // namespace rt

namespace rt::qt {

class FormMenuBar {
public:
    explicit FormMenuBar(QWidget* window);
    ~FormMenuBar();
    FormMenuBar(const FormMenuBar&) = delete;
    FormMenuBar& operator=(const FormMenuBar&) = delete;

    // Brings the bar and the open menus in line with the form's main menu: the bar's actions
    // are re-created only when the visible top items changed. Returns the bar's height (0: no
    // bar).
    int Update(TCustomForm& form);
    // The same after one item of the menu changed (nullptr: the open menus did): an item
    // below the top items touches only the open menus, and nothing while none is open.
    int ItemChanged(TCustomForm& form, const TMenuItem* item);
    // Lays the bar across the window's width.
    void Place(int width);

    static constexpr int BarHeight = 22;

private:
    // A top item and the action that shows it.
    struct Shown {
        TMenuItem* item;
        QAction* action;
        TCustomImageList* images;
        int imageIndex;
    };

    void rebuild(TCustomForm& form, TMainMenu& menu, const std::vector<TMenuItem*>& visible);
    void refresh(TCustomForm& form, TMainMenu& menu, Shown& shown);
    void showOpenMenus(TCustomForm& form, TMainMenu& menu);

    QPointer<QWidget> m_window;
    QMenuBar* m_bar = nullptr;
    std::vector<Shown> m_shown;
    std::vector<QListWidget*> m_lists;
    // The bar item made active because its menu is open.
    QPointer<QAction> m_opened;
    TMainMenu* m_menu = nullptr;
};

// A peer whose window draws its form's main menu: told of each change of the menu.
class MenuBarOwner {
public:
    virtual void MenuChanged(const TMenuItem* item) = 0;

protected:
    ~MenuBarOwner() = default;
};

} // namespace rt::qt
