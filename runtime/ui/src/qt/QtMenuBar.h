#pragma once
// The menu bar of a form's main menu and its open menus, drawn inside the form's window.
// The menu's keyboard loop lives in TMainMenu; these widgets only show it and report clicks.

#include <QPointer>
#include <QWidget>
#include <vector>

class QListWidget;
class QMenuBar;

namespace rt {
class TCustomForm;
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

    // Rebuilds the bar from the form's main menu; returns its height (0: no bar).
    int Update(TCustomForm& form);
    // Lays the bar across the window's width.
    void Place(int width);

    static constexpr int BarHeight = 22;

private:
    void showOpenMenus(TCustomForm& form, TMainMenu& menu);

    QPointer<QWidget> m_window;
    QMenuBar* m_bar = nullptr;
    std::vector<QListWidget*> m_lists;
    TMainMenu* m_menu = nullptr;
};

} // namespace rt::qt
