// The peer of TDBGrid: a QTableView over a model that asks the grid for the cells the view
// paints, so only visible rows are ever read from the dataset.

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <utility>
#include <vector>

#include "QtCanvas.h"
#include "QtHeaderSizes.h"
#include "QtImages.h"
#include "QtPeer.h"
#include "QtShapedTexts.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"

namespace rt::qt {

namespace {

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
        CellColors colors;
        return cellData(index.row(), index.column(), role, colors);
    }

    // The delegate asks for all roles of a cell at once: the colour events run once a cell.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roles) const override {
        if (!m_grid || !index.isValid()) {
            for (QModelRoleData& data : roles)
                data.clearData();
            return;
        }
        CellColors colors;
        for (QModelRoleData& data : roles)
            data.setData(cellData(index.row(), index.column(), data.role(), colors));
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
        case Qt::TextAlignmentRole:
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole: {
            TFont font;
            TAlignment alignment = taLeftJustify;
            TColor color = clBtnFace;
            m_grid->TitleAttributes(section, &font, alignment, color);
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(ToQtAlignment(alignment) | Qt::AlignVCenter);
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

    // What a plain cell shows: answered in one go for the delegate (false for a check-box
    // column, which the style draws).
    struct CellLook {
        QString text;
        Qt::Alignment alignment;
        QColor brush;
        QColor textColor;
        QFont font;
    };
    bool plainLook(int row, int col, CellLook& look) const {
        if (!m_grid || m_grid->ColumnControlType(col).kind == TGridControlType::CheckBox)
            return false;
        CellColors colors;
        m_grid->CellColors(row, col, &colors.font, colors.brush);
        look.text = ToQString(*m_grid, m_grid->CellText(row, col));
        look.alignment = ToQtAlignment(m_grid->ColumnAlignment(col)) | Qt::AlignVCenter;
        look.brush = ToQColor(colors.brush);
        look.textColor = ToQColor(colors.font.Color());
        look.font = qtFont(colors.font);
        return true;
    }

private:
    // A cell's colours, worked out on the first role that needs them.
    struct CellColors {
        bool known = false;
        TFont font;
        TColor brush = clWindow;
    };

    QVariant cellData(int row, int col, int role, CellColors& colors) const {
        const bool check = m_grid->ColumnControlType(col).kind == TGridControlType::CheckBox;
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
            return QVariant::fromValue(ToQtAlignment(m_grid->ColumnAlignment(col)) |
                                       Qt::AlignVCenter);
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole:
            if (!colors.known) {
                m_grid->CellColors(row, col, &colors.font, colors.brush);
                colors.known = true;
            }
            if (role == Qt::BackgroundRole)
                return QBrush(ToQColor(colors.brush));
            if (role == Qt::ForegroundRole)
                return QBrush(ToQColor(colors.font.Color()));
            return qtFont(colors.font);
        default:
            return {};
        }
    }

    // The Qt font of a cell's font, made once: a grid's cells use a few fonts, often in turn
    // within a row (a link column is underlined).
    QFont qtFont(const TFont& font) const {
        FontKey key{font.Name(), font.Charset(), font.Height(), font.Style(), font.Pitch()};
        for (const auto& [known, qtFont] : m_fonts)
            if (known == key)
                return qtFont;
        if (m_fonts.size() >= kFontLimit)
            m_fonts.clear();
        QFont made = ToQFont(font);
        m_fonts.emplace_back(std::move(key), made);
        return made;
    }

    struct FontKey {
        AnsiString name;
        TFontCharset charset;
        int height;
        TFontStyles style;
        TFontPitch pitch;
        bool operator==(const FontKey&) const = default;
    };

    static constexpr std::size_t kFontLimit = 16;

    TDBGrid* m_grid;
    mutable std::vector<std::pair<FontKey, QFont>> m_fonts;
};

// Called after a widget of the view painted, with a painter on it.
using AfterPaint = std::function<void(QWidget& target, QPainter& painter)>;

// A view (the table or its row header) that calls back after it painted, so the grid draws
// over it.
template <class View> class CallsAfterPaint : public View {
public:
    using View::View;
    AfterPaint afterPaint;
    // Called with true before the view paints and with false after it painted.
    std::function<void(bool painting)> painting;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (painting) {
            painting(true);
            struct Done {
                const std::function<void(bool)>& done;
                ~Done() { done(false); }
            } done{painting};
            View::paintEvent(event);
        } else {
            View::paintEvent(event);
        }
        if (afterPaint) {
            QPainter painter(this->viewport());
            afterPaint(*this->viewport(), painter);
        }
    }
};

class GridView : public CallsAfterPaint<QTableView> {
public:
    // Column widths set here reach the header quietly and the view lays itself out at once.
    // Told of a resized column, the view would repaint its whole viewport a moment later:
    // a grid just shown would paint twice.
    void SetColumnWidths(const std::function<int(int)>& widthOf, int count) {
        {
            const QSignalBlocker quiet(horizontalHeader());
            for (int i = 0; i < count; ++i)
                setColumnWidth(i, widthOf(i));
        }
        updateGeometries();
    }
};

class RowHeader : public CallsAfterPaint<KeepsSectionSizes<QHeaderView>> {
public:
    RowHeader() : CallsAfterPaint<KeepsSectionSizes<QHeaderView>>(Qt::Vertical) {
        // As the view's own headers are.
        setSectionsClickable(true);
        setHighlightSections(true);
    }
};

// Column titles whose image goes where its attributes say: Margin pixels from the left or the
// right edge, or centred; a caption beside it keeps clear of it.
class TitleHeader : public KeepsSectionSizes<QHeaderView> {
public:
    using ImageOf = std::function<QPixmap(int section, TTitleImageAttributes& attributes)>;
    TitleHeader() : KeepsSectionSizes<QHeaderView>(Qt::Horizontal) {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    ImageOf imageOf;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        TTitleImageAttributes attributes;
        const QPixmap image = imageOf ? imageOf(logicalIndex, attributes) : QPixmap();
        if (image.isNull() || !rect.isValid()) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        const QSize size = image.deviceIndependentSize().toSize();
        QRect caption = rect;
        int x = 0;
        switch (attributes.Alignment) {
        case taRightJustify:
            x = rect.right() + 1 - attributes.Margin - size.width();
            caption.setRight(x - 1);
            break;
        case taCenter:
            x = rect.left() + (rect.width() - size.width()) / 2;
            break;
        default:
            x = rect.left() + attributes.Margin;
            caption.setLeft(x + size.width());
            break;
        }
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        option.icon = QIcon();
        painter->save();
        painter->setBrushOrigin(rect.topLeft());
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        option.rect = caption;
        style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
        painter->drawPixmap(x, rect.top() + (rect.height() - size.height()) / 2, image);
        painter->restore();
    }
};

// Draws each cell, then lets the grid draw over it. A plain cell is its brush and its text in
// its font and colour, drawn here directly: the style's item drawing lays the text out three
// times a cell, and that was most of a grid's painting. Check-box cells go the style's way.
class CellDelegate : public QStyledItemDelegate {
public:
    using DrawCell = std::function<void(QPainter&, const QRect& rect, int row, int col)>;
    CellDelegate(QObject* parent, const GridModel* model, DrawCell draw)
        : QStyledItemDelegate(parent), m_model(model), m_draw(std::move(draw)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        GridModel::CellLook look;
        if (index.isValid() && m_model->plainLook(index.row(), index.column(), look))
            paintPlain(*painter, option, look);
        else
            QStyledItemDelegate::paint(painter, option, index);
        if (m_draw && index.isValid())
            m_draw(*painter, option.rect, index.row(), index.column());
    }

private:
    // True when the cell already shows colour: the view's viewport, painting itself, filled
    // its background in that colour under every cell before the view drew them (nothing of
    // the view's own goes under a cell that is not selected, alternate or under the mouse).
    static bool filledWith(const QPainter& painter, const QStyleOptionViewItem& option,
                           const QColor& colour) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (!view || painter.device() != view->viewport() ||
            (option.features & QStyleOptionViewItem::Alternate))
            return false;
        const QWidget& port = *view->viewport();
        if (!port.autoFillBackground() || port.testAttribute(Qt::WA_OpaquePaintEvent) ||
            port.testAttribute(Qt::WA_NoSystemBackground))
            return false;
        const QBrush& background = port.palette().brush(port.backgroundRole());
        return background.style() == Qt::SolidPattern && background.color() == colour;
    }

    void paintPlain(QPainter& painter, const QStyleOptionViewItem& option,
                    const GridModel::CellLook& look) const {
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The background, and the view's selection over it, as the style draws them. A cell
        // that is not selected is only its brush: filled here, without the style working out
        // its palette's shades for every cell.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            QStyleOptionViewItem panel(option);
            panel.backgroundBrush = look.brush;
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, &painter, widget);
        } else if (!filledWith(painter, option, look.brush))
            painter.fillRect(option.rect, look.brush);
        if (!look.text.isEmpty()) {
            const QPalette::ColorGroup group =
                !(option.state & QStyle::State_Enabled)  ? QPalette::Disabled
                : !(option.state & QStyle::State_Active) ? QPalette::Inactive
                                                         : QPalette::Normal;
            const int margin =
                style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
            int lineHeight = 0;
            const ShapedText shown = FittedText(look.text, look.font, textRect.width(), lineHeight);
            qreal x = textRect.left();
            if (look.alignment & Qt::AlignRight)
                x = textRect.right() + 1 - shown.width;
            else if (look.alignment & Qt::AlignHCenter)
                x = textRect.left() + (textRect.width() - shown.width) / 2;
            const qreal y = textRect.top() + (textRect.height() - lineHeight) / 2;
            // Font and pen stay set for the next cell (the view sets its own pen for its rules,
            // the grid's drawing sets both): cells mostly share a font, and setting one works
            // out its size on the device each time.
            if (painter.font() != look.font)
                painter.setFont(look.font);
            painter.setPen(option.state & QStyle::State_Selected
                               ? option.palette.color(group, QPalette::HighlightedText)
                               : look.textColor);
            painter.save();
            painter.setClipRect(option.rect, Qt::IntersectClip);
            painter.drawStaticText(QPointF(x, y), shown.text);
            painter.restore();
        }
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &option, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = option.palette.color(
                option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, widget);
        }
    }

    const GridModel* m_model;
    DrawCell m_draw;
};

class DBGridPeer : public QtControlPeer {
public:
    explicit DBGridPeer(TControl& c)
        : QtControlPeer(c, new GridView), m_model(new GridModel(&grid())) {
        m_model->setParent(this);
        auto* rows = new RowHeader;
        view().setVerticalHeader(rows);
        auto* titles = new TitleHeader;
        titles->imageOf = [this](int section, TTitleImageAttributes& attributes) {
            if (!Control())
                return QPixmap();
            const int image = grid().TitleImage(section, attributes);
            return PixmapOf(grid().TitleImageList(), image);
        };
        view().setHorizontalHeader(titles);
        view().setModel(m_model);
        view().setItemDelegate(new CellDelegate(
            &view(), m_model, [this](QPainter& painter, const QRect& rect, int row, int col) {
                drawCell(painter, rect, row, col);
            }));
        static_cast<GridView&>(view()).afterPaint = [this](QWidget& target, QPainter& painter) {
            drawEmptyArea(target, painter);
        };
        static_cast<GridView&>(view()).painting = [this](bool painting) {
            if (Control())
                grid().PaintingByWindow(painting);
        };
        rows->afterPaint = [this](QWidget& target, QPainter& painter) {
            drawEmptyArea(target, painter);
        };
        {
            // Rows already there take the height quietly: told of each, the view would repaint
            // a moment after its first paint. After the model, as always: set before it, the
            // rows came out 18 pixels high instead of the 20 the window shows.
            const QSignalBlocker quiet(rows);
            rows->setDefaultSectionSize(18);
        }
        view().setSelectionMode(QAbstractItemView::SingleSelection);
        view().setEditTriggers(QAbstractItemView::NoEditTriggers);
        WatchWidget(view().viewport());
        // Moves without a button pressed too: the grid tells what lies under the mouse.
        view().viewport()->setMouseTracking(true);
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
        if (event->type() == QEvent::MouseMove && watched == view().viewport()) {
            auto* move = static_cast<QMouseEvent*>(event);
            const QPoint pos = move->position().toPoint();
            QPointer<QObject> alive(this);
            bool handled = QtControlPeer::eventFilter(watched, event);
            if (alive && Control() && !m_syncing)
                grid().CellHoveredByWindow(view().rowAt(pos.y()), view().columnAt(pos.x()),
                                           ShiftOf(move->modifiers()));
            return handled;
        }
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
        // Widths count characters of the field's declared display width: a digit of the
        // cells' font each (a double-byte character takes two), plus the item's text margins
        // and the rule; a title needs its own text and the header's margins.
        QStyle* style = view().style();
        const int textMargin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view()) + 1;
        const int headerMargin =
            style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view().horizontalHeader());
        const QFont headerFont = view().horizontalHeader()->font();
        TDBGrid* g = &grid();
        grid().SetTextMetrics(
            QFontMetrics(view().font()).horizontalAdvance(QLatin1Char('0')), 2 * textMargin + 2,
            [g, headerFont, headerMargin](std::string_view title) {
                return QFontMetrics(headerFont).horizontalAdvance(ToQString(*g, title)) +
                       2 * headerMargin + 2;
            });
    }

    void UpdateState() override {
        TDBGrid& g = grid();
        TDBGridOptions o = g.Options();
        if (m_layoutVersion != g.LayoutVersion()) {
            m_layoutVersion = g.LayoutVersion();
            m_model->Reset();
            static_cast<GridView&>(view()).SetColumnWidths(
                [&g](int col) { return g.ColumnWidth(col); }, g.FieldCount());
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
        // What the grid draws below the last row follows its state, not only the cells'.
        view().viewport()->update();
        view().verticalHeader()->viewport()->update();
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
    // Where target's top left lies in the grid's client coordinates (the view's).
    QPoint originOf(const QWidget& target) const { return target.mapTo(&view(), QPoint(0, 0)); }

    void drawCell(QPainter& painter, const QRect& rect, int row, int col) {
        if (!Control() || !grid().DrawsOverCell(col))
            return;
        const QPoint origin = originOf(*view().viewport());
        QtCanvas canvas(painter, origin, grid().CodePage());
        const QRect r = rect.translated(origin);
        grid().DrawCellByWindow(canvas, row, col,
                                Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    }

    // The area below the last row, in the grid's client coordinates.
    TGridEmptyArea emptyArea() const {
        TGridEmptyArea area;
        const QWidget& port = *view().viewport();
        const QPoint origin = originOf(port);
        const int rows = m_model->rowCount();
        const int line = view().showGrid() ? 1 : 0;
        int top = 0;
        if (rows > 0) {
            const int last = rows - 1;
            top = view().rowViewportPosition(last) + view().rowHeight(last);
            area.RowHeight = view().rowHeight(0) - line;
        } else {
            area.RowHeight = view().verticalHeader()->defaultSectionSize() - line;
        }
        const QHeaderView& header = *view().verticalHeader();
        const int left = header.isVisible() ? originOf(*header.viewport()).x() : origin.x();
        area.Rect = Rect(left, origin.y() + std::max(0, top), origin.x() + port.width(),
                         origin.y() + port.height());
        area.FixedRight = origin.x();
        for (int i = 0; i < m_model->columnCount(); ++i) {
            const int x = origin.x() + view().columnViewportPosition(i);
            area.Columns.push_back(
                Rect(x, area.Rect.Top, x + view().columnWidth(i), area.Rect.Bottom));
        }
        area.LineWidth = line;
        QStyleOptionViewItem option;
        option.initFrom(&view());
        // The colour the view rules its cells in.
        const int gridHint =
            view().style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &view());
        const QColor lineColor = QColor::fromRgba(static_cast<QRgb>(gridHint));
        area.LineColor =
            RGB(static_cast<Byte>(lineColor.red()), static_cast<Byte>(lineColor.green()),
                static_cast<Byte>(lineColor.blue()));
        return area;
    }

    void drawEmptyArea(QWidget& target, QPainter& painter) {
        if (!Control())
            return;
        const TGridEmptyArea area = emptyArea();
        if (area.Rect.Top >= area.Rect.Bottom)
            return;
        QtCanvas canvas(painter, originOf(target), grid().CodePage());
        grid().DrawEmptyAreaByWindow(canvas, area);
    }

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
