// Peers of the common controls: page controls (a tab strip over the sheets), tool buttons,
// status bars (one label per panel) and progress bars; and Ctrl+Tab for page controls.

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>
#include <string>

#include "QtImages.h"
#include "QtPeer.h"
#include "QtTabStrip.h"
#include "rt/ui/Buttons.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ImgList.h"

namespace rt::qt {

namespace {

// Adapts common controls to Qt widgets: each peer builds its widget, copies the control's state
// into it in UpdateState, and turns widget signals into the control's window calls or Click.
// Signals are skipped while m_syncing, and the State refresh after one runs only if the peer
// survived. A page control shows a tab strip over its sheets, a status bar one label per panel,
// and a tree view an item tree rebuilt on each update. Tool and speed buttons set icons only when
// the image changed. The first page-control peer made with an application installs the Ctrl+Tab
// filter.
class PageControlPeer : public QtControlPeer {
public:
    explicit PageControlPeer(TControl& c) : QtControlPeer(c, new QWidget) {
        m_tabs = new TabStrip(Widget());
        // The strip never takes focus, so focus stays with the sheets' controls.
        m_tabs->setFocusPolicy(Qt::NoFocus);
        WatchWidget(m_tabs);
        QObject::connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
            // Clicks while the peer pushes state, or on no tab, are ignored. The QPointer tells
            // whether TabClickedByWindow destroyed this peer before Changed is called on it.
            if (!Control() || m_syncing || index < 0)
                return;
            QPointer<QtControlPeer> alive(this);
            pages().TabClickedByWindow(index);
            if (alive && Control())
                Changed(PeerChange::State);
        });
    }

protected:
    TPageControl& pages() const { return static_cast<TPageControl&>(*Control()); }
    // Tab clicks come through tabBarClicked; the page control itself is not clicked.
    bool ClickOnRelease() const override { return false; }

    void UpdateBounds() override {
        QtControlPeer::UpdateBounds();
        layoutTabs();
    }
    void UpdateState() override {
        TPageControl& pc = pages();
        // Rebuilding the tabs would emit currentChanged; the strip is ours while syncing.
        QStringList wanted;
        for (int i = 0; i < pc.PageCount(); ++i)
            if (TTabSheet* p = pc.Pages(i); p->TabVisible())
                wanted << WithoutAccelerator(ToQString(*p, p->Caption()));
        QStringList shown;
        for (int i = 0; i < m_tabs->count(); ++i)
            shown << m_tabs->tabText(i);
        // Tabs are rebuilt only when the visible captions differ from those shown, so an unchanged
        // strip keeps its tabs.
        if (shown != wanted) {
            while (m_tabs->count() > 0)
                m_tabs->removeTab(m_tabs->count() - 1);
            for (const QString& t : wanted)
                m_tabs->addTab(t);
        }
        // tab counts only visible sheets, so it matches the strip's index while i counts every
        // page.
        for (int i = 0, tab = 0; i < pc.PageCount(); ++i)
            if (TTabSheet* p = pc.Pages(i); p->TabVisible())
                m_tabs->setTabIcon(tab++, pc.Images() && p->ImageIndex() >= 0
                                              ? IconOf(pc.Images(), p->ImageIndex())
                                              : QIcon());
        int current = pc.ActivePage() ? pc.ActivePage()->TabIndex() : -1;
        // Without an active page the strip's selection is left as it is.
        if (current >= 0)
            m_tabs->setCurrentIndex(current);
        m_tabs->SetTabWidth(std::max(0, pc.TabWidth()));
        layoutTabs();
    }

private:
    void layoutTabs() {
        TPageControl& pc = pages();
        // The strip fills the band above the display rectangle less 2 pixels, at least 1 high:
        // DisplayRect().Top 24 gives 22.
        int h = pc.DisplayRect().Top - 2;
        m_tabs->setGeometry(0, 0, pc.ClientWidth(), std::max(h, 1));
    }

    TabStrip* m_tabs;
};

// A button drawn by a QToolButton that takes no focus: a click is the control's Click, and the
// state it leaves (a check, a group's down button) is shown at once.
class ToolButtonWidgetPeer : public QtControlPeer {
public:
    explicit ToolButtonWidgetPeer(TControl& c) : QtControlPeer(c, new QToolButton) {
        button().setFocusPolicy(Qt::NoFocus);
        QObject::connect(&button(), &QToolButton::clicked, this, [this] {
            if (!Control() || m_syncing)
                return;
            QPointer<QtControlPeer> alive(this);
            // The refresh afterwards shows a check or group state the click changed, if the peer
            // still exists.
            Control()->Click();
            if (alive && Control())
                Changed(PeerChange::State);
        });
    }

protected:
    QToolButton& button() const { return static_cast<QToolButton&>(*Widget()); }
    bool ClickOnRelease() const override { return false; }
};

class ToolButtonPeer : public ToolButtonWidgetPeer {
public:
    using ToolButtonWidgetPeer::ToolButtonWidgetPeer;

protected:
    TToolButton& tool() const { return static_cast<TToolButton&>(*Control()); }

    // The shown caption depends on the toolbar's ShowCaptions, so text changes take the full state
    // path.
    void UpdateText() override { UpdateState(); }
    void UpdateState() override {
        TToolButton& t = tool();
        TToolBar* bar = t.ToolBar();
        bool captions = bar && bar->ShowCaptions();
        button().setText(captions ? WithoutAccelerator(ToQString(t, t.Caption())) : QString());
        button().setCheckable(t.Style() == tbsCheck);
        button().setChecked(t.Down());
        // QToolButton repaints on every set of these, changed or not.
        if (button().autoRaise() != (bar && bar->Flat()))
            button().setAutoRaise(bar && bar->Flat());
        button().setEnabled(!t.IsSeparator() && t.Enabled());
        button().setArrowType(Qt::NoArrow);
        TCustomImageList* images = bar ? bar->Images() : nullptr;
        const int index = images ? t.ImageIndex() : -1;
        // Without images the key is 0, 0, -1; an icon is set again only when list, change count or
        // index differ.
        const IconKey key{images ? images->Serial() : 0u, images ? images->ChangeCount() : 0,
                          index};
        if (!m_icon || *m_icon != key) {
            button().setIcon(index >= 0 ? IconOf(images, index) : QIcon());
            m_icon = key;
        }
        if (images)
            button().setIconSize(QSize(images->Width(), images->Height()));
        button().setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon
                                             : Qt::ToolButtonIconOnly);
    }

    // The drop-down part of a tbsDropDown button is its right end: it opens the menu.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A left press in the last DropDownArrowWidth pixels of a tbsDropDown button opens its
        // menu and is consumed, so no click follows.
        if (event->type() == QEvent::MouseButtonPress && Control() && watched == Widget() &&
            tool().Style() == tbsDropDown) {
            auto& me = static_cast<QMouseEvent&>(*event);
            if (me.button() == Qt::LeftButton &&
                me.position().x() >= Widget()->width() - TToolButton::DropDownArrowWidth) {
                tool().ClickDropDown();
                return true;
            }
        }
        return QtControlPeer::eventFilter(watched, event);
    }

private:
    // Which image the button shows: its list, the list's change and the index.
    struct IconKey {
        unsigned list;
        int change;
        int index;
        bool operator==(const IconKey&) const = default;
    };
    std::optional<IconKey> m_icon;
};

class SpeedButtonPeer : public ToolButtonWidgetPeer {
public:
    using ToolButtonWidgetPeer::ToolButtonWidgetPeer;

protected:
    void UpdateText() override {
        button().setText(WithoutAccelerator(ToQString(*Control(), Control()->Caption())));
    }
    void UpdateState() override {
        auto& b = static_cast<TSpeedButton&>(*Control());
        button().setCheckable(b.GroupIndex() != 0);
        button().setChecked(b.Down());
        if (button().autoRaise() != b.Flat())
            button().setAutoRaise(b.Flat());
        // Decoding the glyph and setting the icon (a repaint) only when the glyph changed.
        const TPicture* picture = b.GlyphPicture();
        // Lets bytes bind to one reference with or without a picture.
        static const std::string none;
        const std::string& bytes = picture ? picture->Data() : none;
        // The first update always sets the icon; later ones only when the glyph bytes or count
        // change.
        if (!m_glyphSet || bytes != m_glyphBytes || b.GlyphCount() != m_glyphCount) {
            button().setIcon(glyphIcon(b));
            m_glyphSet = true;
            m_glyphBytes = bytes;
            m_glyphCount = b.GlyphCount();
        }
    }

private:
    // The first image of the glyph, its bottom-left colour made transparent.
    static QIcon glyphIcon(const TSpeedButton& b) {
        const TPicture* picture = b.GlyphPicture();
        QPixmap glyph = picture ? PixmapOfBytes(picture->Data()) : QPixmap();
        if (glyph.isNull())
            return {};
        // The glyphs sit side by side and the first is cut out: 64 pixels with 4 glyphs gives 16;
        // a count of 0 is taken as 1.
        const int width = glyph.width() / std::max(1, b.GlyphCount());
        QImage image = glyph.copy(0, 0, width, glyph.height())
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
        const QRgb transparent = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == transparent)
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
        return QIcon(QPixmap::fromImage(image));
    }

    // The glyph the icon shows.
    bool m_glyphSet = false;
    std::string m_glyphBytes;
    int m_glyphCount = 0;
};

class StatusBarPeer : public QtControlPeer {
public:
    explicit StatusBarPeer(TControl& c) : QtControlPeer(c, new QWidget) {
        m_layout = new QHBoxLayout(Widget());
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(2);
    }

protected:
    TStatusBar& bar() const { return static_cast<TStatusBar&>(*Control()); }

    // Labels copy the widget's font and palette, so a font change reruns the state update.
    void UpdateFont() override {
        QtControlPeer::UpdateFont();
        UpdateState();
    }
    void UpdateState() override {
        TStatusBar& b = bar();
        // A simple bar uses one label; labels are deleted from or added at the end until their
        // number matches.
        int wanted = b.SimplePanel() ? 1 : b.Panels()->Count();
        while (static_cast<int>(m_labels.size()) > wanted) {
            delete m_labels.back();
            m_labels.pop_back();
        }
        while (static_cast<int>(m_labels.size()) < wanted) {
            auto* label = new QLabel(Widget());
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            m_layout->addWidget(label);
            m_labels.push_back(label);
        }
        for (int i = 0; i < wanted; ++i) {
            QLabel* label = m_labels[static_cast<std::size_t>(i)];
            label->setFont(Widget()->font());
            label->setPalette(Widget()->palette());
            if (b.SimplePanel()) {
                label->setText(ToQString(b, b.SimpleText()));
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                m_layout->setStretch(i, 1);
                label->setMinimumWidth(0);
                label->setMaximumWidth(QWIDGETSIZE_MAX);
                continue;
            }
            TStatusPanel* p = b.Panels()->Items(i);
            label->setText(ToQString(b, p->Text()));
            label->setAlignment(ToQtAlignment(p->Alignment()) | Qt::AlignVCenter);
            label->setFrameStyle(p->Bevel() == pbNone ? QFrame::NoFrame
                                 : p->Bevel() == pbRaised
                                     ? static_cast<int>(QFrame::Panel | QFrame::Raised)
                                     : static_cast<int>(QFrame::Panel | QFrame::Sunken));
            // The last panel takes what is left, as on the platform.
            bool last = i == wanted - 1;
            // A non-final label is held to the panel's Width, e.g. 100 as both minimum and
            // maximum, with stretch 0.
            label->setMinimumWidth(last ? 0 : p->Width());
            label->setMaximumWidth(last ? QWIDGETSIZE_MAX : p->Width());
            m_layout->setStretch(i, last ? 1 : 0);
        }
    }

private:
    QHBoxLayout* m_layout;
    std::vector<QLabel*> m_labels;
};

class ProgressBarPeer : public QtControlPeer {
public:
    explicit ProgressBarPeer(TControl& c) : QtControlPeer(c, new QProgressBar) {}

protected:
    QProgressBar& bar() const { return static_cast<QProgressBar&>(*Widget()); }
    void UpdateState() override {
        auto& p = static_cast<TProgressBar&>(*Control());
        bar().setRange(p.Min(), p.Max());
        bar().setValue(p.Position());
        // Only the bar shows Position between Min and Max; no text is drawn.
        bar().setTextVisible(false);
    }
};

// The tree is rebuilt from the nodes on each change; items carry their node's address.
class TreeViewPeer : public QtControlPeer {
public:
    explicit TreeViewPeer(TControl& c) : QtControlPeer(c, new QTreeWidget) {
        tree().setHeaderHidden(true);
        // The viewport receives the tree's mouse events in Qt, so it is the widget passed to
        // WatchWidget.
        WatchWidget(tree().viewport());
        QObject::connect(&tree(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            if (!Control() || m_syncing)
                return;
            QPointer<QtControlPeer> alive(this);
            view().NodeClickedByWindow(nodeOf(item));
            if (alive && Control())
                Changed(PeerChange::State);
        });
        // Expand and collapse share one handler, differing only in the flag passed to
        // NodeExpandedByWindow.
        auto expand = [this](QTreeWidgetItem* item, bool expanded) {
            if (!Control() || m_syncing)
                return;
            QPointer<QtControlPeer> alive(this);
            view().NodeExpandedByWindow(nodeOf(item), expanded);
            if (alive && Control())
                Changed(PeerChange::State);
        };
        QObject::connect(&tree(), &QTreeWidget::itemExpanded, this,
                         [expand](QTreeWidgetItem* i) { expand(i, true); });
        QObject::connect(&tree(), &QTreeWidget::itemCollapsed, this,
                         [expand](QTreeWidgetItem* i) { expand(i, false); });
    }

protected:
    QTreeWidget& tree() const { return static_cast<QTreeWidget&>(*Widget()); }
    TTreeView& view() const { return static_cast<TTreeView&>(*Control()); }
    bool ClickOnRelease() const override { return false; }
    static TTreeNode* nodeOf(QTreeWidgetItem* item) {
        // Recovers the node pointer add stored in the item's user role.
        return static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>());
    }

    void UpdateState() override {
        // The whole tree is cleared and rebuilt from the root nodes; the current item becomes the
        // last selected node met depth first.
        tree().clear();
        QTreeWidgetItem* current = nullptr;
        for (TTreeNode* n = view().Items()->GetFirstNode(); n; n = n->GetNextSibling())
            add(nullptr, n, current);
        tree().setRootIsDecorated(view().ShowRoot());
        if (current)
            tree().setCurrentItem(current);
    }

private:
    void add(QTreeWidgetItem* parent, TTreeNode* node, QTreeWidgetItem*& current) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree());
        item->setText(0, ToQString(view(), node->Text()));
        if (TCustomImageList* images = view().Images()) {
            // A selected node shows its SelectedIndex when it has one, otherwise ImageIndex; -1
            // leaves the item without an icon.
            int index = node->Selected() && node->SelectedIndex() >= 0 ? node->SelectedIndex()
                                                                       : node->ImageIndex();
            if (index >= 0)
                item->setIcon(0, IconOf(images, index));
        }
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(node)));
        if (node->Selected())
            current = item;
        for (int i = 0; i < node->Count(); ++i)
            add(item, node->Item(i), current);
        // Expansion is applied after the node's children are added.
        item->setExpanded(node->Expanded());
    }
};

// Ctrl+Tab turns the pages of the page control around the focused control.
class PageKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only Ctrl+Tab or Ctrl+Backtab on a widget counts. The key's window is matched to a
        // form's native widget; from its active control upward, the first page control turns its
        // page, back on Backtab or Shift, and the key is consumed. A form without one lets the key
        // pass.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto& ke = static_cast<QKeyEvent&>(*event);
        bool tab = ke.key() == Qt::Key_Tab || ke.key() == Qt::Key_Backtab;
        if (!tab || !(ke.modifiers() & Qt::ControlModifier))
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        TScreen* screen = Screen();
        for (int i = 0; i < screen->FormCount(); ++i) {
            TCustomForm* form = screen->Forms(i);
            if (!form->Peer() || form->Peer()->NativeWidget() != window)
                continue;
            for (TControl* c = form->ActiveControl(); c; c = c->Parent())
                if (auto* pc = dynamic_cast<TPageControl*>(c)) {
                    bool back = ke.key() == Qt::Key_Backtab || (ke.modifiers() & Qt::ShiftModifier);
                    pc->SelectNextPage(!back);
                    return true;
                }
            return false;
        }
        return false;
    }
};

template <class Peer> PeerFactory factory() {
    return [](TControl& c) -> std::unique_ptr<ControlPeer> {
        // The key filter is installed with the first page control's peer (QApplication
        // exists by then).
        if constexpr (std::is_same_v<Peer, PageControlPeer>) {
            // Shared by all page-control peers; while no application exists, the next peer tries
            // again.
            static bool filtering = false;
            if (!filtering && QCoreApplication::instance()) {
                QCoreApplication::instance()->installEventFilter(
                    new PageKeyFilter(QCoreApplication::instance()));
                filtering = true;
            }
        }
        return std::make_unique<Peer>(c);
    };
}

// Registers the six peer factories at static initialisation.
[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TPageControl::StaticClass(), factory<PageControlPeer>());
    RegisterPeerFactory(TToolButton::StaticClass(), factory<ToolButtonPeer>());
    RegisterPeerFactory(TStatusBar::StaticClass(), factory<StatusBarPeer>());
    RegisterPeerFactory(TSpeedButton::StaticClass(), factory<SpeedButtonPeer>());
    RegisterPeerFactory(TTreeView::StaticClass(), factory<TreeViewPeer>());
    RegisterPeerFactory(TProgressBar::StaticClass(), factory<ProgressBarPeer>());
    return true;
}();

} // namespace

} // namespace rt::qt
