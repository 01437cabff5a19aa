// The form's menu bar: a QMenuBar for the top items and one list per open menu, both children
// of the form's window so that they neither grab the input nor need a window of their own.

#include "QtMenuBar.h"

#include <QAction>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenuBar>
#include <algorithm>

#include "QtImages.h"
#include "QtPeer.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"

namespace rt::qt {

namespace {

// The role that holds the row's TMenuItem pointer as void*. It sits above Qt::UserRole, away from
// Qt's own roles.
constexpr int itemRole = Qt::UserRole + 1;

// The pointer is not owned. A row without it gives nullptr. Separator rows carry their item too.
TMenuItem* itemOf(const QListWidgetItem* row) {
    return static_cast<TMenuItem*>(row->data(itemRole).value<void*>());
}

QString captionOf(const TControl& textControl, const TMenuItem& item) {
    return ToQString(textControl, item.Caption());
}

} // namespace

// m_window is a QPointer, so a destroyed window makes Update return 0.
FormMenuBar::FormMenuBar(QWidget* window) : m_window(window) {}

FormMenuBar::~FormMenuBar() = default;

// The visible top items are compared in order with the shown ones. For example, top items A, B, C
// with B hidden give A, C. If the bar already shows A, C for the same menu, each action is only
// refreshed; otherwise the actions are rebuilt.
int FormMenuBar::Update(TCustomForm& form) {
    TMainMenu* menu = FormMenu(&form);
    std::vector<TMenuItem*> visible;
    if (menu)
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (TMenuItem* item = menu->Items()->Items(i); item->Visible())
                visible.push_back(item);
    if (!m_window)
        return 0;
    // The widgets are hidden and kept. Clearing m_menu makes the next non-empty Update treat the
    // menu as new, which deletes the old lists and rebuilds the bar.
    if (visible.empty()) {
        if (m_bar)
            m_bar->hide();
        for (QListWidget* l : m_lists)
            l->hide();
        m_menu = nullptr;
        return 0;
    }
    if (!m_bar) {
        m_bar = new QMenuBar(m_window);
        m_bar->setObjectName(QStringLiteral("menuBar"));
        m_bar->setNativeMenuBar(false);
        m_bar->setFocusPolicy(Qt::NoFocus);
    }
    const bool same =
        m_menu == menu && visible.size() == m_shown.size() &&
        std::equal(visible.begin(), visible.end(), m_shown.begin(),
                   [](const TMenuItem* item, const Shown& shown) { return item == shown.item; });
    if (m_menu != menu) {
        // The lists' click handlers belong to the old menu.
        for (QListWidget* l : m_lists)
            delete l;
        m_lists.clear();
    }
    m_menu = menu;
    m_bar->setFont(ToQFont(*form.Font()));
    if (same) {
        // Clearing images makes refresh set each action's icon again.
        for (Shown& shown : m_shown) {
            // The image list's pictures may be what changed.
            shown.images = nullptr;
            refresh(form, *menu, shown);
        }
    } else {
        rebuild(form, *menu, visible);
    }
    m_bar->setGeometry(0, 0, m_window->width(), BarHeight);
    // Raising keeps the bar above the form's own child widgets.
    if (m_bar->isHidden() || !same) {
        m_bar->show();
        m_bar->raise();
    }
    showOpenMenus(form, *menu);
    return BarHeight;
}

// This falls back to a full Update when the bar is not set up, the form's menu has changed, the
// item is the menu's root, or a top item's visibility no longer matches the bar. For example,
// hiding a shown top item rebuilds the bar.
int FormMenuBar::ItemChanged(TCustomForm& form, const TMenuItem* item) {
    TMainMenu* menu = FormMenu(&form);
    if (!item || !m_window || !m_bar || !menu || menu != m_menu || item == menu->Items())
        return Update(form);
    if (item->Parent() == menu->Items()) {
        const auto shown = std::find_if(m_shown.begin(), m_shown.end(),
                                        [item](const Shown& s) { return s.item == item; });
        if (item->Visible() != (shown != m_shown.end()))
            return Update(form);
        if (shown != m_shown.end())
            refresh(form, *menu, *shown);
    }
    // A change below the top items shows only in the open menus.
    if (menu->MenuOpen() || !m_lists.empty())
        showOpenMenus(form, *menu);
    return BarHeight;
}

void FormMenuBar::rebuild(TCustomForm& form, TMainMenu& menu,
                          const std::vector<TMenuItem*>& visible) {
    // The old actions are cleared first, and their click handlers with them.
    m_bar->clear();
    m_shown.clear();
    for (TMenuItem* item : visible) {
        QAction* action = m_bar->addAction(captionOf(form, *item));
        QObject::connect(action, &QAction::triggered, m_bar, [f = &form, m = &menu, item] {
            // The menu or the item may be gone by the time a queued click arrives.
            if (FormMenu(f) != m)
                return;
            // The click goes ahead only if the item is still one of the menu's top items.
            for (int k = 0; k < m->Items()->Count(); ++k)
                if (m->Items()->Items(k) == item) {
                    m->ItemPickedByWindow(item);
                    return;
                }
        });
        // A null image list and index -1 make refresh always set the icon the first time.
        m_shown.push_back(Shown{item, action, nullptr, -1});
        refresh(form, menu, m_shown.back());
    }
}

// Each property is set only when it differs, so unchanged items cause no Qt update.
void FormMenuBar::refresh(TCustomForm& form, TMainMenu& menu, Shown& shown) {
    const QString text = captionOf(form, *shown.item);
    if (shown.action->text() != text)
        shown.action->setText(text);
    if (shown.action->isEnabled() != shown.item->Enabled())
        shown.action->setEnabled(shown.item->Enabled());
    TCustomImageList* images = menu.Images();
    if (images != shown.images || shown.item->ImageIndex() != shown.imageIndex) {
        shown.images = images;
        shown.imageIndex = shown.item->ImageIndex();
        shown.action->setIcon(images && shown.imageIndex >= 0 ? IconOf(images, shown.imageIndex)
                                                              : QIcon());
    }
}

void FormMenuBar::Place(int width) {
    if (m_bar)
        m_bar->setGeometry(0, 0, width, BarHeight);
}

// open is the path of open items from a top item downward. Level 0 is that top item's drop-down,
// and each later level is the submenu of the item open at the level before. Extra lists are
// deleted, missing ones are created, and every list is refilled.
void FormMenuBar::showOpenMenus(TCustomForm& form, TMainMenu& menu) {
    const auto& open = menu.OpenItems();
    // The open bar item is the active one.
    QAction* active = nullptr;
    for (const Shown& shown : m_shown)
        if (!open.empty() && open.front() == shown.item)
            active = shown.action;
    // An open item is made active if it is not already. With nothing open, the bar's active action
    // is cleared only when it is the one this code activated, so any other active action is left
    // alone.
    if (active ? m_bar->activeAction() != active : m_opened && m_bar->activeAction() == m_opened)
        m_bar->setActiveAction(active);
    m_opened = active;
    while (m_lists.size() > open.size()) {
        delete m_lists.back();
        m_lists.pop_back();
    }
    TCustomImageList* images = menu.Images();
    QPoint at;
    for (std::size_t level = 0; level < open.size(); ++level) {
        if (level == m_lists.size()) {
            auto* list = new QListWidget(m_window);
            list->setObjectName(QStringLiteral("openMenu"));
            list->setFocusPolicy(Qt::NoFocus);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            QObject::connect(list, &QListWidget::itemClicked, list,
                             [f = &form, m = &menu](QListWidgetItem* row) {
                                 if (FormMenu(f) != m)
                                     return;
                                 if (TMenuItem* item = itemOf(row))
                                     m->ItemPickedByWindow(item);
                             });
            m_lists.push_back(list);
        }
        QListWidget* list = m_lists[level];
        TMenuItem* parent = open[level];
        list->clear();
        list->setFont(ToQFont(*form.Font()));
        QFontMetrics metrics(list->font());
        // The width starts at 60 and grows to the widest text plus 40.
        int width = 60;
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (!item->Visible())
                continue;
            auto* row = new QListWidgetItem(list);
            row->setData(itemRole, QVariant::fromValue(static_cast<void*>(item)));
            if (item->IsLine()) {
                // A separator shows 8 box-drawing characters and has no flags, so it can be
                // neither selected nor clicked.
                row->setText(QString(8, QChar(0x2500)));
                row->setFlags(Qt::NoItemFlags);
                continue;
            }
            QString text = WithoutAccelerator(captionOf(form, *item));
            if (item->ShortCut() != scNone)
                text += QStringLiteral("    ") +
                        QString::fromLatin1(ShortCutToText(item->ShortCut()).c_str());
            if (item->Count() > 0)
                text += QStringLiteral("  \u25B8");
            if (item->Checked())
                text = QStringLiteral("\u2713 ") + text;
            row->setText(text);
            if (images && item->ImageIndex() >= 0)
                row->setIcon(IconOf(images, item->ImageIndex()));
            if (!item->Enabled())
                row->setFlags(Qt::NoItemFlags);
            width = std::max(width, metrics.horizontalAdvance(text) + 40);
            // The deepest list marks the hot item. Each list above it marks the item whose submenu
            // is open.
            if (level + 1 == open.size() && item == menu.HotItem())
                list->setCurrentItem(row);
            if (level + 1 < open.size() && item == open[level + 1])
                list->setCurrentItem(row);
        }
        // Rows are at least 16 pixels high. For example, 5 rows with a hint of 18 and a frame of 1
        // give 90 + 2 + 2 = 94.
        int rowHeight = list->count() > 0 ? std::max(list->sizeHintForRow(0), 16) : 16;
        int height = rowHeight * list->count() + 2 * list->frameWidth() + 2;
        if (level == 0) {
            // Under the bar item that is open.
            at = QPoint(0, BarHeight);
            for (QAction* action : m_bar->actions())
                if (action == m_bar->activeAction())
                    at.setX(m_bar->actionGeometry(action).left());
        }
        list->setGeometry(at.x(), at.y(), width, height);
        list->show();
        list->raise();
        // A sub-menu opens to the right of its item.
        int row = list->currentRow() < 0 ? 0 : list->currentRow();
        // The next level overlaps this list by 4 pixels and starts level with the current row. For
        // example, at (10,22) with width 120, row 2 and rowHeight 18, it goes to (126,58).
        at = QPoint(at.x() + width - 4, at.y() + row * rowHeight);
    }
}

} // namespace rt::qt
