// The peer of TDBGrid: a QTableView over a model that asks the grid for the cells the view
// paints, so only visible rows are ever read from the dataset.

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include "QtImages.h"
#include "QtPeer.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"

namespace rt::qt {

namespace {

Qt::Alignment horizontalOf(TAlignment a) {
    return a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TDBGrid* grid) : m_grid(grid) {}

    void Detach() { m_grid = nullptr; }
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void Repaint() {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_grid ? 0 : m_grid->RowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_grid ? 0 : m_grid->FieldCount();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!m_grid || !index.isValid())
            return {};
        int row = index.row();
        int col = index.column();
        bool check = m_grid->ColumnControlType(col).kind == TGridControlType::CheckBox;
        switch (role) {
        case Qt::DisplayRole:
            if (check && !(m_grid->EditorMode() && row == m_grid->CurrentRow()))
                return {};
            return ToQString(*m_grid, m_grid->CellText(row, col));
        case Qt::CheckStateRole:
            if (!check)
                return {};
            switch (m_grid->CellCheckState(row, col)) {
            case cbChecked:
                return Qt::Checked;
            case cbUnchecked:
                return Qt::Unchecked;
            default:
                return Qt::PartiallyChecked;
            }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(horizontalOf(m_grid->ColumnAlignment(col)) |
                                       Qt::AlignVCenter);
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole: {
            TFont font;
            TColor brush = clWindow;
            m_grid->CellColors(row, col, &font, brush);
            if (role == Qt::BackgroundRole)
                return QBrush(ToQColor(brush));
            if (role == Qt::ForegroundRole)
                return QBrush(ToQColor(font.Color()));
            return ToQFont(font);
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (!m_grid)
            return {};
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole)
                return section == m_grid->CurrentRow() ? QStringLiteral("\u25B6") : QString();
            return {};
        }
        if (section < 0 || section >= m_grid->FieldCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return ToQString(*m_grid, m_grid->ColumnTitle(section));
        case Qt::DecorationRole: {
            TTitleImageAttributes attributes;
            int image = m_grid->TitleImage(section, attributes);
            QIcon icon = IconOf(m_grid->TitleImageList(), image);
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        case Qt::TextAlignmentRole:
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole: {
            TFont font;
            TAlignment alignment = taLeftJustify;
            TColor color = clBtnFace;
            m_grid->TitleAttributes(section, &font, alignment, color);
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(horizontalOf(alignment) | Qt::AlignVCenter);
            if (role == Qt::BackgroundRole)
                return QBrush(ToQColor(color));
            if (role == Qt::ForegroundRole)
                return QBrush(ToQColor(font.Color()));
            return ToQFont(font);
        }
        default:
            return {};
        }
    }

private:
    TDBGrid* m_grid;
};

class DBGridPeer : public QtControlPeer {
public:
    explicit DBGridPeer(TControl& c)
        : QtControlPeer(c, new QTableView), m_model(new GridModel(&grid())) {
        m_model->setParent(this);
        view().setModel(m_model);
        view().setSelectionMode(QAbstractItemView::SingleSelection);
        view().setEditTriggers(QAbstractItemView::NoEditTriggers);
        view().verticalHeader()->setDefaultSectionSize(18);
        WatchWidget(view().viewport());
        QObject::connect(&view(), &QTableView::clicked, this, [this](const QModelIndex& index) {
            if (Control() && !m_syncing && index.isValid())
                grid().CellClickedByWindow(index.row(), index.column(), m_pressShift);
        });
        QObject::connect(view().horizontalHeader(), &QHeaderView::sectionClicked, this,
                         [this](int section) {
                             if (Control() && !m_syncing)
                                 grid().TitleClickedByWindow(section);
                         });
        QObject::connect(view().horizontalHeader(), &QHeaderView::sectionResized, this,
                         [this](int section, int, int size) {
                             if (Control() && !m_syncing)
                                 grid().ColumnResizedByWindow(section, size);
                         });
    }
    ~DBGridPeer() override { m_model->Detach(); }

    void Detach() override {
        m_model->Detach();
        QtControlPeer::Detach();
    }

    GridModel* Model() const { return m_model; }

protected:
    QTableView& view() const { return static_cast<QTableView&>(*Widget()); }
    TDBGrid& grid() const { return static_cast<TDBGrid&>(*Control()); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress)
            return QtControlPeer::eventFilter(watched, event);
        auto* press = static_cast<QMouseEvent*>(event);
        m_pressShift = ShiftOf(press->modifiers());
        QPoint pos = press->position().toPoint();
        QPointer<QObject> alive(this);
        bool handled = QtControlPeer::eventFilter(watched, event);
        // Below the last row, over a column: the grid may append there.
        if (alive && Control() && !m_syncing && watched == view().viewport() &&
            press->button() == Qt::LeftButton && view().rowAt(pos.y()) < 0) {
            int col = view().columnAt(pos.x());
            if (col >= 0)
                grid().EmptyAreaClickedByWindow(col, m_pressShift);
        }
        return handled;
    }

    void UpdateFont() override {
        QtControlPeer::UpdateFont();
        grid().SetAvgCharWidth(QFontMetrics(view().font()).averageCharWidth());
    }

    void UpdateState() override {
        TDBGrid& g = grid();
        TDBGridOptions o = g.Options();
        if (m_layoutVersion != g.LayoutVersion()) {
            m_layoutVersion = g.LayoutVersion();
            m_model->Reset();
            for (int i = 0; i < g.FieldCount(); ++i)
                view().setColumnWidth(i, g.ColumnWidth(i));
        } else {
            m_model->Repaint();
        }
        view().horizontalHeader()->setVisible(o.Contains(dgTitles));
        view().horizontalHeader()->setSectionsClickable(g.TitleButtons());
        view().horizontalHeader()->setSectionResizeMode(
            o.Contains(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
        view().verticalHeader()->setVisible(o.Contains(dgIndicator));
        view().setShowGrid(o.Contains(dgColLines) || o.Contains(dgRowLines));
        view().setSelectionBehavior(o.Contains(dgRowSelect) ? QAbstractItemView::SelectRows
                                                            : QAbstractItemView::SelectItems);
        int row = g.CurrentRow();
        if (row >= 0 && g.FieldCount() > 0) {
            QModelIndex index = m_model->index(row, std::max(0, g.SelectedIndex()));
            if (view().currentIndex() != index)
                view().setCurrentIndex(index);
            view().scrollTo(index);
        }
        showComboEditor();
    }

private:
    // A combo column's editor shows its combo's items over the cell; keys stay with the grid.
    void showComboEditor() {
        TDBGrid& g = grid();
        TDBComboBox* combo = g.EditorMode() ? g.ColumnCombo(g.SelectedIndex()) : nullptr;
        QModelIndex index =
            combo ? m_model->index(g.CurrentRow(), g.SelectedIndex()) : QModelIndex();
        if (m_combo && m_comboIndex != QPersistentModelIndex(index)) {
            view().setIndexWidget(m_comboIndex, nullptr);
            m_combo = nullptr;
        }
        if (!combo || !index.isValid())
            return;
        if (!m_combo) {
            auto* box = new QComboBox;
            box->setObjectName(QStringLiteral("cellCombo"));
            box->setFocusPolicy(Qt::NoFocus);
            view().setIndexWidget(index, box);
            m_combo = box;
            m_comboIndex = index;
        }
        const TStrings* items = combo->TCustomComboBox::Items();
        QStringList texts;
        for (int i = 0; i < items->Count(); ++i)
            texts << ToQString(g, items->Strings(i));
        QStringList shown;
        for (int i = 0; i < m_combo->count(); ++i)
            shown << m_combo->itemText(i);
        if (shown != texts) {
            m_combo->clear();
            m_combo->addItems(texts);
        }
        m_combo->setCurrentIndex(static_cast<int>(texts.indexOf(ToQString(g, g.EditText()))));
    }

    QPointer<QComboBox> m_combo;
    QPersistentModelIndex m_comboIndex;

protected:
private:
    GridModel* m_model;
    int m_layoutVersion = -1;
    TShiftState m_pressShift;
};

[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TDBGrid::StaticClass(), [](TControl& c) -> std::unique_ptr<ControlPeer> {
        return std::make_unique<DBGridPeer>(c);
    });
    return true;
}();

} // namespace

} // namespace rt::qt
