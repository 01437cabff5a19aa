// The form's menu bar: a QMenuBar for the top items and one list per open menu, both children
// of the form's window so that they neither grab the input nor need a window of their own.

#include "QtMenuBar.h"

#include <QAction>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenuBar>

#include "QtImages.h"
#include "QtPeer.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"

namespace rt::qt {

namespace {

constexpr int itemRole = Qt::UserRole + 1;

TMenuItem* itemOf(const QListWidgetItem* row) {
    return static_cast<TMenuItem*>(row->data(itemRole).value<void*>());
}

QString captionOf(const TControl& textControl, const TMenuItem& item) {
    return ToQString(textControl, item.Caption());
}

} // namespace

FormMenuBar::FormMenuBar(QWidget* window) : m_window(window) {}

FormMenuBar::~FormMenuBar() = default;

int FormMenuBar::Update(TCustomForm& form) {
    TMainMenu* menu = FormMenu(&form);
    bool any = false;
    if (menu)
        for (int i = 0; i < menu->Items()->Count(); ++i)
            any = any || menu->Items()->Items(i)->Visible();
    if (!m_window)
        return 0;
    if (!any) {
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
    if (m_menu != menu) {
        // The lists' click handlers belong to the old menu.
        for (QListWidget* l : m_lists)
            delete l;
        m_lists.clear();
    }
    m_menu = menu;
    m_bar->clear();
    m_bar->setFont(ToQFont(*form.Font()));
    TCustomImageList* images = menu->Images();
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        TMenuItem* item = menu->Items()->Items(i);
        if (!item->Visible())
            continue;
        QAction* action = m_bar->addAction(captionOf(form, *item));
        action->setEnabled(item->Enabled());
        if (images && item->ImageIndex() >= 0)
            action->setIcon(IconOf(images, item->ImageIndex()));
        QObject::connect(action, &QAction::triggered, m_bar, [f = &form, menu, item] {
            // The menu or the item may be gone by the time a queued click arrives.
            if (FormMenu(f) != menu)
                return;
            for (int k = 0; k < menu->Items()->Count(); ++k)
                if (menu->Items()->Items(k) == item) {
                    menu->ItemPickedByWindow(item);
                    return;
                }
        });
        if (menu->MenuOpen() && menu->OpenItems().front() == item)
            m_bar->setActiveAction(action);
    }
    m_bar->setGeometry(0, 0, m_window->width(), BarHeight);
    m_bar->show();
    m_bar->raise();
    showOpenMenus(form, *menu);
    return BarHeight;
}

void FormMenuBar::Place(int width) {
    if (m_bar)
        m_bar->setGeometry(0, 0, width, BarHeight);
}

void FormMenuBar::showOpenMenus(TCustomForm& form, TMainMenu& menu) {
    const auto& open = menu.OpenItems();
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
        int width = 60;
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (!item->Visible())
                continue;
            auto* row = new QListWidgetItem(list);
            row->setData(itemRole, QVariant::fromValue(static_cast<void*>(item)));
            if (item->IsLine()) {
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
            if (level + 1 == open.size() && item == menu.HotItem())
                list->setCurrentItem(row);
            if (level + 1 < open.size() && item == open[level + 1])
                list->setCurrentItem(row);
        }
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
        at = QPoint(at.x() + width - 4, at.y() + row * rowHeight);
    }
}

} // namespace rt::qt
