// The list view's peer: a report (QTreeView) and an icon/list view (QListView) over one model
// that reads the items the views paint. Selection and the caption editor are the control's;
// the model paints them, so nothing is kept per item on the Qt side.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeView>

#include "QtImages.h"
#include "QtPeer.h"
#include "rt/ui/ListView.h"

namespace rt::qt {

namespace {

// Table model that reads every value straight from the TListView on each query and keeps no copy
// of the items. It has one row per item. In report style it has one column per list column, and in
// every other style it has a single column. Both views share this model, so a reset or repaint
// here reaches whichever view is showing.
class ListModel : public QAbstractTableModel {
public:
    // The view is not owned. It stays in use until Detach clears it.
    explicit ListModel(TListView* view) : m_view(view) {}

    // Once the pointer is cleared, the row and column counts are 0 and data and headerData return
    // empty values, so a view that queries during teardown never reaches the control.
    void Detach() { m_view = nullptr; }
    // Nothing changes between begin and end because the data lives in the control. The reset only
    // makes the attached views drop their indexes and ask again for counts and data. UpdateState
    // calls it when the control's structure version moves.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Marks the whole table changed so the views repaint without losing their indexes. For
    // example, 3 items with 2 columns emit (0,0) to (2,1). An empty table emits nothing, because
    // index(-1, …) would be invalid.
    void Repaint() {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    bool Report() const { return m_view && m_view->ViewStyle() == vsReport; }

    // The table is flat: any valid parent has no rows, so the report view never shows child items.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_view ? 0 : m_view->Items()->Count();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid() || !m_view)
            return 0;
        // A report with no columns still gets one column, so the captions show. For example, 0
        // columns gives 1 and 3 columns gives 3.
        return Report() ? std::max(1, m_view->Columns()->Count()) : 1;
    }

    // The items are never selectable or editable on the Qt side. Selection is painted through the
    // background and foreground roles. Only column 0 can carry a checkbox, and only when the
    // control has Checkboxes.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (m_view && m_view->Checkboxes() && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Rejecting rows beyond Items()->Count() covers a view that asks before the next Reset has
        // caught up with removed items.
        if (!m_view || !index.isValid() || index.row() >= m_view->Items()->Count())
            return {};
        TListItem* item = m_view->Items()->Item(index.row());
        int col = index.column();
        // An item is highlighted when it is selected, the cell is column 0 or the control uses
        // RowSelect, and the control is focused or does not hide its selection. For example,
        // column 2 without RowSelect is not highlighted, and an unfocused control with
        // HideSelection shows no highlight.
        bool highlighted = item->Selected() && (col == 0 || m_view->RowSelect()) &&
                           (m_view->Focused() || !m_view->HideSelection());
        switch (role) {
        case Qt::DisplayRole:
            if (col == 0)
                return ToQString(*m_view, item->Caption());
            // Column n shows sub-item n-1. A missing sub-item gives empty text: column 3 of an
            // item with 2 sub-items is blank.
            return col - 1 < item->SubItems()->Count()
                       ? ToQString(*m_view, item->SubItems()->Strings(col - 1))
                       : QString();
        case Qt::DecorationRole: {
            if (col != 0 || item->ImageIndex() < 0)
                return {};
            // Icon style takes its pictures from LargeImages; small icon, list and report styles
            // take them from SmallImages.
            TCustomImageList* images =
                m_view->ViewStyle() == vsIcon ? m_view->LargeImages() : m_view->SmallImages();
            QIcon icon = IconOf(images, item->ImageIndex());
            // An index that is out of range or cannot be decoded gives a null icon, which is
            // returned as no decoration.
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        case Qt::CheckStateRole:
            if (col != 0 || !m_view->Checkboxes())
                return {};
            return item->Checked() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole: {
            // The alignment comes from the item's column only in report style and only for a
            // column that exists. Everything else is left-justified.
            TAlignment a = Report() && col < m_view->Columns()->Count()
                               ? m_view->Columns()->Items(col)->Alignment()
                               : taLeftJustify;
            return QVariant::fromValue(ToQtAlignment(a) | Qt::AlignVCenter);
        }
        // The highlight is painted as the item's own brush because the views' Qt selection is
        // switched off.
        case Qt::BackgroundRole:
            return highlighted ? QBrush(ToQColor(clHighlight)) : QVariant();
        case Qt::ForegroundRole:
            return highlighted ? QBrush(ToQColor(clHighlightText)) : QVariant();
        default:
            return {};
        }
    }

    // Only a checkbox toggle in column 0 of an existing row is accepted. Nothing is stored here:
    // the control is told through ItemCheckedByWindow, and the next CheckStateRole query reads
    // item->Checked() again.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!m_view || role != Qt::CheckStateRole || index.column() != 0 ||
            index.row() >= m_view->Items()->Count())
            return false;
        m_view->ItemCheckedByWindow(m_view->Items()->Item(index.row()),
                                    value.toInt() == Qt::Checked);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // A section beyond the real columns has no header text. This includes the single fallback
        // column of a report that has no columns.
        if (!m_view || orientation != Qt::Horizontal || section >= m_view->Columns()->Count())
            return {};
        TListColumn* c = m_view->Columns()->Items(section);
        if (role == Qt::DisplayRole)
            return ToQString(*m_view, c->Caption());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(ToQtAlignment(c->Alignment()) | Qt::AlignVCenter);
        return {};
    }

private:
    TListView* m_view;
};

// Typing in the views is the control's (the caption editor); Qt's own search stays out.
class ReportView : public QTreeView {
public:
    void keyboardSearch(const QString&) override {}
};

class IconView : public QListView {
public:
    void keyboardSearch(const QString&) override {}
};

// The peer's widget is a QStackedWidget holding the report view and the icon view. UpdateState
// picks which one is current, and eventFilter turns mouse events on either viewport into the
// control's click and double-click calls.
class ListViewPeer : public QtControlPeer {
public:
    explicit ListViewPeer(TControl& c)
        : QtControlPeer(c, new QStackedWidget), m_model(new ListModel(&list())) {
        // The model is parented to the peer, so it is deleted with the peer and not with either
        // view.
        m_model->setParent(this);
        m_report = new ReportView;
        // Flat rows of uniform height let the control place any report row from just the first
        // row's top and height, which reportRows sends.
        m_report->setRootIsDecorated(false);
        m_report->setItemsExpandable(false);
        m_report->setUniformRowHeights(true);
        m_icons = new IconView;
        m_icons->setUniformItemSizes(true);
        // Adjust lays the items out again whenever the view is resized.
        m_icons->setResizeMode(QListView::Adjust);
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_report),
                                     static_cast<QAbstractItemView*>(m_icons)}) {
            v->setModel(m_model);
            // Qt selection and editing are switched off because the control owns both. The model
            // paints the highlight and showEditor places the caption editor.
            v->setSelectionMode(QAbstractItemView::NoSelection);
            v->setEditTriggers(QAbstractItemView::NoEditTriggers);
            stack().addWidget(v);
            // Both the view and its viewport are watched, because mouse events arrive at the
            // viewport, which is what eventFilter checks for.
            WatchWidget(v);
            WatchWidget(v->viewport());
        }
        // Scrolling moves the rows GetItemAt finds.
        QObject::connect(m_report->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            // Nothing is reported once the control is gone or while m_syncing is set.
            if (Control() && !m_syncing)
                reportRows();
        });
        QHeaderView* header = m_report->header();
        header->setSectionsClickable(true);
        // The last column is not stretched, so the columns keep the widths taken from the control.
        header->setStretchLastSection(false);
        QObject::connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
            if (Control() && !m_syncing)
                list().ColumnClickedByWindow(section);
        });
        QObject::connect(header, &QHeaderView::sectionResized, this,
                         [this](int section, int, int size) {
                             if (Control() && !m_syncing)
                                 list().ColumnResizedByWindow(section, size);
                         });
    }
    // The model is detached first so that a view still asking for data during teardown does not
    // read the destroyed control.
    ~ListViewPeer() override { m_model->Detach(); }

    void Detach() override {
        m_model->Detach();
        QtControlPeer::Detach();
    }

protected:
    // Widget() is the QStackedWidget created in the constructor.
    QStackedWidget& stack() const { return static_cast<QStackedWidget&>(*Widget()); }
    TListView& list() const { return static_cast<TListView&>(*Control()); }
    // The report view serves vsReport, and the icon view serves every other style.
    QAbstractItemView* current() const {
        return list().ViewStyle() == vsReport ? static_cast<QAbstractItemView*>(m_report)
                                              : static_cast<QAbstractItemView*>(m_icons);
    }
    bool ClickOnRelease() const override { return false; }

    // Press clears m_afterDouble. A double click reports ItemDblClicked and sets m_afterDouble, so
    // the release that follows it is not also reported as a click. Qt's order is press, release
    // (click), double click, release (suppressed). Clicks on empty space report a nullptr item.
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool viewport = watched == m_report->viewport() || watched == m_icons->viewport();
        if (viewport && Control() && !m_syncing) {
            auto* view = watched == m_report->viewport() ? static_cast<QAbstractItemView*>(m_report)
                                                         : static_cast<QAbstractItemView*>(m_icons);
            if (event->type() == QEvent::MouseButtonPress) {
                m_afterDouble = false;
            } else if (event->type() == QEvent::MouseButtonDblClick) {
                m_afterDouble = true;
                // The control's handler may destroy this peer. If it does, the event is eaten at
                // once without touching members or the base filter.
                QPointer<QtControlPeer> alive(this);
                QModelIndex index =
                    view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                list().ItemDblClickedByWindow(itemAt(index));
                if (!alive)
                    return true;
            } else if (event->type() == QEvent::MouseButtonRelease) {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() == Qt::LeftButton && !m_afterDouble) {
                    QModelIndex index = view->indexAt(me->position().toPoint());
                    QPointer<QtControlPeer> alive(this);
                    list().ItemClickedByWindow(itemAt(index), ShiftOf(me->modifiers()));
                    if (!alive)
                        return true;
                }
                // Any release ends the double-click sequence, whichever button was released.
                m_afterDouble = false;
            }
        }
        return QtControlPeer::eventFilter(watched, event);
    }

    void UpdateFont() override {
        QtControlPeer::UpdateFont();
        // Both views get the stack's font explicitly.
        m_report->setFont(Widget()->font());
        m_icons->setFont(Widget()->font());
    }

    void UpdateState() override {
        TListView& lv = list();
        // m_version starts at -1, so the first call always resets. Column widths are applied only
        // after a reset; otherwise a plain repaint is enough.
        if (m_version != lv.StructureVersion()) {
            m_version = lv.StructureVersion();
            m_model->Reset();
            for (int i = 0; i < lv.Columns()->Count(); ++i)
                m_report->setColumnWidth(i, lv.Columns()->Items(i)->Width());
        } else {
            m_model->Repaint();
        }
        // Icon style uses icon mode flowing left to right. Small icon uses list mode flowing left
        // to right. List style flows top to bottom and wraps into columns, and report style does
        // not wrap.
        switch (lv.ViewStyle()) {
        case vsIcon:
            m_icons->setViewMode(QListView::IconMode);
            m_icons->setFlow(QListView::LeftToRight);
            m_icons->setWrapping(true);
            break;
        case vsSmallIcon:
            m_icons->setViewMode(QListView::ListMode);
            m_icons->setFlow(QListView::LeftToRight);
            m_icons->setWrapping(true);
            break;
        default:
            m_icons->setViewMode(QListView::ListMode);
            m_icons->setFlow(QListView::TopToBottom);
            m_icons->setWrapping(lv.ViewStyle() == vsList);
            break;
        }
        QAbstractItemView* view = current();
        // When the style switches views, focus moves to the new view if the old one had it. The
        // focus proxy sends focus given to the stack to the shown view.
        if (stack().currentWidget() != view) {
            bool hadFocus = stack().focusProxy() && stack().focusProxy()->hasFocus();
            stack().setCurrentWidget(view);
            stack().setFocusProxy(view);
            if (hadFocus)
                view->setFocus();
        }
        // The stack starts on the report view, the first widget added. In report style the branch
        // above is skipped on the first call, so the proxy is set here.
        if (!stack().focusProxy())
            stack().setFocusProxy(view);
        m_report->header()->setVisible(lv.ShowColumnHeaders());
        m_report->setAllColumnsShowFocus(lv.RowSelect());
        // The grid is drawn as a right and bottom border on each cell.
        m_report->setStyleSheet(lv.GridLines()
                                    ? QStringLiteral("QTreeView::item { border: 1px solid "
                                                     "palette(mid); border-top: none; "
                                                     "border-left: none; }")
                                    : QString());
        // NoUpdate moves only the focus rectangle and never selects anything in Qt.
        if (TListItem* f = lv.ItemFocused())
            view->selectionModel()->setCurrentIndex(m_model->index(f->Index(), 0),
                                                    QItemSelectionModel::NoUpdate);
        // A negative value means no request. A row beyond the model is ignored.
        int scroll = lv.TakeScrollRequest();
        if (scroll >= 0 && scroll < m_model->rowCount())
            view->scrollTo(m_model->index(scroll, 0));
        showEditor(view);
        // The rows are reported last, after any scroll, so GetItemAt sees where the rows are now.
        reportRows();
    }

private:
    // The report rows' place for GetItemAt, in the viewport's coordinates (those of the mouse
    // events the list gets from its items).
    void reportRows() {
        // The first row's place is always taken from the report view, even while the icon view is
        // shown. For example, 20-pixel rows scrolled down by 3 give first.top() = -60, so the
        // control gets (-60, 20).
        if (m_model->rowCount() == 0) {
            list().RowsFromWindow(0, 0);
            return;
        }
        const QRect first = m_report->visualRect(m_model->index(0, 0));
        list().RowsFromWindow(first.top(), first.height());
    }

    TListItem* itemAt(const QModelIndex& index) const {
        // Empty space (an invalid index) or a row past the control's items gives nullptr.
        if (!index.isValid() || index.row() >= list().Items()->Count())
            return nullptr;
        return list().Items()->Item(index.row());
    }

    // The caption editor shows as a line edit over the item; keys stay with the view.
    void showEditor(QAbstractItemView* view) {
        TListView& lv = list();
        // The old editor is taken down when editing has stopped, the view has switched, or the
        // edit item's row has changed. EditItem() is read only while IsEditing() is true, thanks
        // to the short-circuit.
        if (m_editorView &&
            (!lv.IsEditing() || m_editorView != view || m_editorRow != lv.EditItem()->Index())) {
            m_editorView->setIndexWidget(m_model->index(m_editorRow, 0), nullptr);
            m_editorView = nullptr;
            m_editor = nullptr;
        }
        if (!lv.IsEditing())
            return;
        if (!m_editor) {
            m_editorRow = lv.EditItem()->Index();
            m_editorView = view;
            auto* editor = new QLineEdit;
            editor->setObjectName(QStringLiteral("captionEditor"));
            // The editor takes neither focus nor typing. Keys stay with the view, and the text is
            // copied from EditText on every update.
            editor->setFocusPolicy(Qt::NoFocus);
            editor->setReadOnly(true);
            view->setIndexWidget(m_model->index(m_editorRow, 0), editor);
            m_editor = editor;
        }
        m_editor->setText(ToQString(lv, lv.EditText()));
        // The cursor is kept at the end so the latest typed character stays in sight.
        m_editor->setCursorPosition(static_cast<int>(m_editor->text().size()));
    }

    ListModel* m_model;
    QTreeView* m_report;
    QListView* m_icons;
    // -1 forces the first UpdateState to reset the model.
    int m_version = -1;
    bool m_afterDouble = false;
    // These QPointers become null if Qt deletes the index widget on its own.
    QPointer<QAbstractItemView> m_editorView;
    QPointer<QLineEdit> m_editor;
    int m_editorRow = -1;
};

// Registers the peer factory during static initialisation; the bool only exists to run the lambda.
[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TListView::StaticClass(), [](TControl& c) -> std::unique_ptr<ControlPeer> {
        return std::make_unique<ListViewPeer>(c);
    });
    return true;
}();

} // namespace

} // namespace rt::qt
