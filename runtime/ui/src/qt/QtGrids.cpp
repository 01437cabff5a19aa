// The string grid's peer: a QTableWidget that shows the grid's cells (and the editor's text in
// the current cell while editing). Keys go to the grid itself; mouse clicks pick cells.

#include <QHeaderView>
#include <QTableWidget>

#include "QtPeer.h"
#include "rt/ui/Grids.h"

namespace rt::qt {

namespace {

// Peer for TStringGrid: Qt's own editing is turned off, and the table is refilled from the grid on
// each state update.
class StringGridPeer : public QtControlPeer {
public:
    explicit StringGridPeer(TControl& c) : QtControlPeer(c, new QTableWidget) {
        table().setEditTriggers(QAbstractItemView::NoEditTriggers);
        table().horizontalHeader()->hide();
        table().verticalHeader()->hide();
        table().setSelectionMode(QAbstractItemView::SingleSelection);
        // Mouse events land on the viewport, not on the table, so the viewport is the widget
        // watched.
        WatchWidget(table().viewport());
        QObject::connect(&table(), &QTableWidget::cellClicked, this, [this](int row, int col) {
            if (!Control() || m_syncing)
                return;
            // CellClickedByWindow may destroy this peer, so the QPointer is checked before the
            // peer is touched again.
            QPointer<QtControlPeer> alive(this);
            // The grid takes the column first; Qt gives the row first.
            grid().CellClickedByWindow(col, row);
            if (alive && Control())
                Changed(PeerChange::State);
        });
    }

protected:
    QTableWidget& table() const { return static_cast<QTableWidget&>(*Widget()); }
    TStringGrid& grid() const { return static_cast<TStringGrid&>(*Control()); }
    bool ClickOnRelease() const override { return false; }

    void UpdateState() override {
        TStringGrid& g = grid();
        // Counts are set before the loops so that every item and size set below refers to an
        // existing row or column.
        table().setColumnCount(g.ColCount());
        table().setRowCount(g.RowCount());
        QColor fixed = ToQColor(clBtnFace);
        for (int c = 0; c < g.ColCount(); ++c)
            table().setColumnWidth(c, g.ColWidths(c));
        for (int r = 0; r < g.RowCount(); ++r) {
            table().setRowHeight(r, g.RowHeights(r));
            for (int c = 0; c < g.ColCount(); ++c) {
                // While the editor is open, the current cell shows the text being edited instead
                // of the stored cell.
                bool editing = g.EditorMode() && c == g.Col() && r == g.Row();
                AnsiString text = editing ? g.EditText() : g.Cells(c, r);
                QTableWidgetItem* item = table().item(r, c);
                // Items are created only where missing and reused on later updates.
                if (!item) {
                    item = new QTableWidgetItem;
                    table().setItem(r, c, item);
                }
                if (g.CellCheck(c, r)) {
                    item->setText(QString());
                    // A check cell shows only a box: text "1" is checked and anything else is
                    // unchecked.
                    item->setCheckState(text == "1" ? Qt::Checked : Qt::Unchecked);
                } else {
                    item->setText(ToQString(g, text));
                }
                TAlignment a = g.CellAlignment(c, r);
                item->setTextAlignment(Qt::AlignVCenter | ToQtAlignment(a));
                // Fixed cells always get the button face colour and skip CellColors; their
                // foreground is left unchanged.
                if (c < g.FixedCols() || r < g.FixedRows()) {
                    item->setBackground(fixed);
                } else {
                    TColor background = clWindow;
                    TColor text = clWindowText;
                    g.CellColors(c, r, background, text);
                    item->setBackground(ToQColor(background));
                    item->setForeground(ToQColor(text));
                }
            }
        }
        // With goRowSelect the current row is chosen as a whole, so it shows highlighted whole.
        table().setSelectionBehavior(g.Options().Contains(goRowSelect)
                                         ? QAbstractItemView::SelectRows
                                         : QAbstractItemView::SelectItems);
        // Qt takes the row first; the current cell is set last, after the counts and the selection
        // behaviour.
        table().setCurrentCell(g.Row(), g.Col());
    }
};

[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TStringGrid::StaticClass(),
                        [](TControl& c) -> std::unique_ptr<ControlPeer> {
                            return std::make_unique<StringGridPeer>(c);
                        });
    return true;
}();

} // namespace

} // namespace rt::qt
