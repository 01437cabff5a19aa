// Peers of the list-like standard controls: combo boxes, list boxes, memos, radio buttons,
// group boxes and radio groups.

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

#include "QtPeer.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace rt::qt {

namespace {

// Converts each item of items to a QString through control c, in item order. The peers compare
// this list with what their widget shows before rebuilding it, and an empty TStrings gives an
// empty list.
QStringList itemTexts(const TControl& c, const TStrings& items) {
    QStringList out;
    for (int i = 0; i < items.Count(); ++i)
        out << ToQString(c, items.Strings(i));
    return out;
}

// The combo's popup does not exist as a real window offscreen; DroppedDown is the control's.
class ComboPeer : public QtControlPeer {
public:
    // Each handler below returns early when the control is gone or m_syncing is set. The QPointer
    // is taken before calling into the control because that call can destroy this peer; Changed is
    // raised only if the peer and its control both survive.
    explicit ComboPeer(TControl& c) : QtControlPeer(c, new QComboBox(ParentWidgetOf(c))) {
        QObject::connect(&combo(), &QComboBox::activated, this, [this](int index) {
            if (!Control() || m_syncing)
                return;
            QPointer<QtControlPeer> alive(this);
            combobox().SelectedByWindow(index);
            if (alive && Control())
                Changed(PeerChange::State);
        });
        // Only edits in an editable box reach the control. Changed(State) is raised only when
        // TextEditedByWindow returns false and the peer still exists afterwards.
        QObject::connect(&combo(), &QComboBox::editTextChanged, this, [this](const QString& t) {
            if (!Control() || m_syncing || !combo().isEditable())
                return;
            QPointer<QtControlPeer> alive(this);
            if (!combobox().TextEditedByWindow(FromQString(combobox(), t)) && alive && Control())
                Changed(PeerChange::State);
        });
    }

protected:
    // These casts rely on the registration at the end of this file, which pairs this peer only
    // with TCustomComboBox controls and builds the QComboBox itself.
    QComboBox& combo() const { return static_cast<QComboBox&>(*Widget()); }
    TCustomComboBox& combobox() const { return static_cast<TCustomComboBox&>(*Control()); }
    bool ClickOnRelease() const override { return false; }

    // The edit text is written in UpdateState, after the current index, so a text update takes the
    // same path.
    void UpdateText() override { UpdateState(); }
    void UpdateState() override {
        TCustomComboBox& c = combobox();
        // setEditable runs only when list-only changes. This way an update that leaves the style
        // alone does not replace the line edit. A new line edit loses its completer and is handed
        // to WatchWidget.
        bool editable = !c.IsListOnly();
        if (combo().isEditable() != editable) {
            combo().setEditable(editable);
            // No inline completion: the text is what was typed. (A list-only box has none.)
            if (QLineEdit* line = combo().lineEdit()) {
                combo().setCompleter(nullptr);
                WatchWidget(line);
            }
        }
        // The widget is cleared and refilled only when its texts differ from the control's items.
        // For example, items {"a","b"} already shown as {"a","b"} leave the list untouched, and
        // its current index is kept.
        QStringList items = itemTexts(c, *c.Items());
        QStringList shown;
        for (int i = 0; i < combo().count(); ++i)
            shown << combo().itemText(i);
        if (shown != items) {
            combo().clear();
            combo().addItems(items);
        }
        // A DropDownCount of 0 or less still shows one row.
        combo().setMaxVisibleItems(std::max(1, c.DropDownCount()));
        // The index is set before the edit text because choosing an item replaces the edit text
        // with that item's text. Writing the control's Text afterwards makes it the final value.
        // An ItemIndex of -1 leaves no current item.
        combo().setCurrentIndex(c.ItemIndex());
        if (editable && combo().currentText() != ToQString(c, c.Text()))
            combo().setEditText(ToQString(c, c.Text()));
        // A MaxLength of 0 or less falls back to 32767, the line edit's own default limit.
        if (QLineEdit* line = combo().lineEdit())
            line->setMaxLength(c.MaxLength() > 0 ? c.MaxLength() : 32767);
    }
};

// The viewport, not the list widget, receives the mouse events, so it is the one watched.
class ListBoxPeer : public QtControlPeer {
public:
    explicit ListBoxPeer(TControl& c) : QtControlPeer(c, new QListWidget) {
        WatchWidget(list().viewport());
        // In multi-select mode the control receives every selected row and the current row.
        // Otherwise it receives only the current row, as a click; the current row is -1 when there
        // is none.
        QObject::connect(&list(), &QListWidget::itemSelectionChanged, this, [this] {
            if (!Control() || m_syncing)
                return;
            TCustomListBox& lb = listbox();
            if (lb.MultiSelect()) {
                std::vector<int> selected;
                for (int i = 0; i < list().count(); ++i)
                    if (list().item(i)->isSelected())
                        selected.push_back(i);
                lb.SelectionChangedByWindow(selected, list().currentRow());
            } else {
                lb.ItemClickedByWindow(list().currentRow());
            }
        });
    }

protected:
    QListWidget& list() const { return static_cast<QListWidget&>(*Widget()); }
    TCustomListBox& listbox() const { return static_cast<TCustomListBox&>(*Control()); }
    bool ClickOnRelease() const override { return false; }

    // The selection mode is set before the current row. The loop that follows then writes each
    // item's selected state from the control, overriding whatever setCurrentRow selected on its
    // own.
    void UpdateState() override {
        TCustomListBox& lb = listbox();
        QStringList items = itemTexts(lb, *lb.Items());
        QStringList shown;
        for (int i = 0; i < list().count(); ++i)
            shown << list().item(i)->text();
        if (shown != items) {
            list().clear();
            list().addItems(items);
        }
        list().setSelectionMode(lb.MultiSelect() ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
        list().setCurrentRow(lb.ItemIndex());
        for (int i = 0; i < list().count(); ++i)
            list().item(i)->setSelected(lb.Selected(i));
    }
};

class MemoPeer : public QtControlPeer {
public:
    explicit MemoPeer(TControl& c) : QtControlPeer(c, new QPlainTextEdit) {
        WatchWidget(edit().viewport());
        // Changed(Text) is raised only when TextEditedByWindow returns false and the peer survives
        // the call. For example, "a\nb" reaches the memo as "a\r\nb".
        QObject::connect(&edit(), &QPlainTextEdit::textChanged, this, [this] {
            if (!Control() || m_syncing)
                return;
            // The widget's line breaks are LF; the memo's are CR LF.
            QString text = edit().toPlainText();
            text.replace(u'\n', QStringLiteral("\r\n"));
            QPointer<QtControlPeer> alive(this);
            if (!memo().TextEditedByWindow(FromQString(memo(), text)) && alive && Control())
                Changed(PeerChange::Text);
        });
        // The selection is reported as a start and a length in memo bytes. With a single-byte code
        // page and widget text "ab\ncd" selected from 2 to 4, start is 2 and the end is
        // byteOffset(4) = 5 ("ab\r\nc"), giving a length of 3.
        QObject::connect(&edit(), &QPlainTextEdit::cursorPositionChanged, this, [this] {
            if (!Control() || m_syncing)
                return;
            QTextCursor cur = edit().textCursor();
            int start = byteOffset(cur.selectionStart());
            memo().SelectionChangedByWindow(start, byteOffset(cur.selectionEnd()) - start);
        });
    }

protected:
    QPlainTextEdit& edit() const { return static_cast<QPlainTextEdit&>(*Widget()); }
    TCustomMemo& memo() const { return static_cast<TCustomMemo&>(*Control()); }

    // The text is replaced only when it differs, so text typed in the widget, which already
    // matches, keeps its cursor. setPlainText moves the cursor to the start, so placeCursor
    // restores the memo's selection.
    void UpdateText() override {
        QString text = ToQString(memo(), memo().Text());
        text.remove(u'\r');
        if (edit().toPlainText() != text) {
            edit().setPlainText(text);
            placeCursor();
        }
    }
    void UpdateState() override {
        TCustomMemo& m = memo();
        edit().setReadOnly(m.ReadOnly());
        edit().setLineWrapMode(m.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // ssBoth turns on both bars; any other value leaves a bar always off.
        bool h = m.ScrollBars() == ssHorizontal || m.ScrollBars() == ssBoth;
        bool v = m.ScrollBars() == ssVertical || m.ScrollBars() == ssBoth;
        edit().setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit().setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // When WantTabs is false, Tab moves the focus instead of inserting a tab.
        edit().setTabChangesFocus(!m.WantTabs());
        placeCursor();
    }
    // The inserted text raises textChanged, which reports it to the memo like typing does.
    void InsertTypedText(const QString& text) override { edit().insertPlainText(text); }

private:
    // Widget text offsets (LF breaks) <-> memo byte offsets (CR LF breaks).
    int byteOffset(int charPos) const {
        // Takes the first charPos widget characters, widens each LF to CR LF and measures the
        // result in the memo's bytes.
        QString shown = edit().toPlainText().left(charPos);
        shown.replace(u'\n', QStringLiteral("\r\n"));
        return static_cast<int>(FromQString(memo(), shown).size());
    }
    // Inverse of byteOffset. With memo text "ab\r\ncd", bytePos 5 gives "ab\r\nc", which becomes
    // "ab\nc", so the result is 4. bytePos 3 ends inside the break and gives 2.
    int charOffset(int bytePos) const {
        QString text =
            ToQString(memo(), memo().Text().substr(0, static_cast<std::size_t>(bytePos)));
        text.remove(u'\r');
        return static_cast<int>(text.size());
    }
    // The anchor goes at SelStart and the position at its end with KeepAnchor, so the widget shows
    // the memo's whole selection.
    void placeCursor() {
        TCustomMemo& m = memo();
        QTextCursor cur = edit().textCursor();
        cur.setPosition(charOffset(m.SelStart()));
        cur.setPosition(charOffset(m.SelStart() + m.SelLength()), QTextCursor::KeepAnchor);
        edit().setTextCursor(cur);
    }
};

// The whole control is the button (as the platform's button window), not just its indicator.
class WholeRadioButton : public QRadioButton {
protected:
    // Any point in the widget's rectangle counts, so a click on the caption or on the empty space
    // checks the button.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class RadioButtonPeer : public QtControlPeer {
public:
    explicit RadioButtonPeer(TControl& c) : QtControlPeer(c, new WholeRadioButton) {
        // Exclusivity is the control's (siblings of one parent), not Qt's.
        button().setAutoExclusive(false);
        // A click is reported to the control, which decides the checked state. Changed(State)
        // follows only if the peer and its control survive.
        QObject::connect(&button(), &QRadioButton::clicked, this, [this] {
            if (!Control() || m_syncing)
                return;
            QPointer<QtControlPeer> alive(this);
            static_cast<TRadioButton&>(*Control()).CheckedByWindow();
            if (alive && Control())
                Changed(PeerChange::State);
        });
    }

protected:
    QRadioButton& button() const { return static_cast<QRadioButton&>(*Widget()); }
    bool ClickOnRelease() const override { return false; }
    void UpdateText() override { button().setText(ToQString(*Control(), Control()->Caption())); }
    void UpdateState() override {
        auto& r = static_cast<TRadioButton&>(*Control());
        button().setChecked(r.Checked());
        // A right-to-left layout puts the indicator to the right of the text, which is how
        // taLeftJustify is shown.
        button().setLayoutDirection(r.Alignment() == taLeftJustify ? Qt::RightToLeft
                                                                   : Qt::LeftToRight);
    }
};

class GroupBoxPeer : public QtControlPeer {
public:
    explicit GroupBoxPeer(TControl& c) : QtControlPeer(c, new QGroupBox) {}

protected:
    QGroupBox& box() const { return static_cast<QGroupBox&>(*Widget()); }
    void UpdateText() override {
        // The title is the caption passed through WithoutAccelerator.
        box().setTitle(WithoutAccelerator(ToQString(*Control(), Control()->Caption())));
    }
};

class RadioGroupPeer : public GroupBoxPeer {
public:
    // The box owns the layout and the group as their Qt parent. Buttons are added with their item
    // index as id, so idClicked hands the control the clicked item's index.
    explicit RadioGroupPeer(TControl& c) : GroupBoxPeer(c) {
        m_layout = new QGridLayout(&box());
        m_group = new QButtonGroup(&box());
        QObject::connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
            if (!Control() || m_syncing)
                return;
            QPointer<QtControlPeer> alive(this);
            group().ItemClickedByWindow(id);
            if (alive && Control())
                Changed(PeerChange::State);
        });
    }

protected:
    TCustomRadioGroup& group() const { return static_cast<TCustomRadioGroup&>(*Control()); }

    void UpdateState() override {
        TCustomRadioGroup& g = group();
        QStringList items = itemTexts(g, *g.Items());
        // Buttons are rebuilt only when the texts or Columns change. Each old button is removed
        // from the group before it is deleted.
        if (items != m_shown || g.Columns() != m_columns) {
            for (QAbstractButton* b : m_group->buttons()) {
                m_group->removeButton(b);
                delete b;
            }
            // rows is the item count divided by Columns, rounded up, and buttons fill each column
            // top to bottom. For example, 5 items in 2 columns give 3 rows, so item 3 goes to row
            // 0, column 1.
            int rows = (static_cast<int>(items.size()) + g.Columns() - 1) / g.Columns();
            for (int i = 0; i < items.size(); ++i) {
                auto* b = new QRadioButton(WithoutAccelerator(items[i]), &box());
                WatchWidget(b);
                m_group->addButton(b, i);
                m_layout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
            }
            m_shown = items;
            m_columns = g.Columns();
        }
        // A group with no checked item shows all buttons unchecked.
        m_group->setExclusive(false);
        // Each button is checked exactly when its id equals ItemIndex, so an ItemIndex of -1
        // leaves every button unchecked. Exclusivity is switched back on afterwards so that a
        // user's click unchecks the other buttons.
        for (QAbstractButton* b : m_group->buttons())
            b->setChecked(m_group->id(b) == g.ItemIndex());
        m_group->setExclusive(true);
    }

private:
    // The box owns both pointers. m_shown and m_columns hold what the buttons were last built
    // from; m_columns starts at 0 so the first update with any Columns above 0 builds them.
    QGridLayout* m_layout;
    QButtonGroup* m_group;
    QStringList m_shown;
    int m_columns = 0;
};

// Returns a factory that makes a Peer for the control it is given.
template <class Peer> PeerFactory factory() {
    return [](TControl& c) -> std::unique_ptr<ControlPeer> { return std::make_unique<Peer>(c); };
}

// Runs once during static initialization of this file and registers each peer for its control
// class.
[[maybe_unused]] const bool registered = [] {
    RegisterPeerFactory(TCustomComboBox::StaticClass(), factory<ComboPeer>());
    RegisterPeerFactory(TCustomListBox::StaticClass(), factory<ListBoxPeer>());
    RegisterPeerFactory(TCustomMemo::StaticClass(), factory<MemoPeer>());
    RegisterPeerFactory(TRadioButton::StaticClass(), factory<RadioButtonPeer>());
    RegisterPeerFactory(TCustomGroupBox::StaticClass(), factory<GroupBoxPeer>());
    RegisterPeerFactory(TCustomRadioGroup::StaticClass(), factory<RadioGroupPeer>());
    return true;
}();

} // namespace

} // namespace rt::qt
