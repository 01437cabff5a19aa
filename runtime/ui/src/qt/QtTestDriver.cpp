// The test driver: real Qt key and mouse events sent to the controls' widgets.

#include "rt/ui/TestDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include <string>

#include "QtItemView.h"
#include "QtPeer.h"
#include "rt/CodePage.h"

namespace rt::testdriver {

namespace {

// Creates the control's peer if needed and returns its widget. It throws EInvalidArgument for a
// null control and EInvalidOperation when there is no peer or native widget.
QWidget* widgetOf(TControl* control) {
    if (!control)
        throw EInvalidArgument("No control to send input to");
    control->PeerNeeded();
    ControlPeer* peer = control->Peer();
    if (!peer || !peer->NativeWidget())
        throw EInvalidOperation("Control " + control->Name() + " has no window");
    return static_cast<QWidget*>(peer->NativeWidget());
}

// Gives the text a key press carries. Ctrl or Alt gives none, and letters are lowercase unless
// Shift is held, so 'A' without Shift gives "a". Digits and a few control keys give their
// characters; any other key gives none.
QString textOfKey(Word key, TShiftState shift) {
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt))
        return {};
    if (key >= 'A' && key <= 'Z')
        return QString(QChar(shift.Contains(ssShift) ? key : key + ('a' - 'A')));
    if (key >= '0' && key <= '9')
        return QString(QChar(key));
    switch (key) {
    case VK_RETURN:
        return QStringLiteral("\r");
    case VK_ESCAPE:
        return QStringLiteral("\x1b");
    case VK_BACK:
        return QStringLiteral("\b");
    case VK_TAB:
        return QStringLiteral("\t");
    case VK_SPACE:
        return QStringLiteral(" ");
    default:
        return {};
    }
}

// The press is delivered before the release is posted. The QPointer becomes null if handling the
// press destroyed the widget.
void postKey(QWidget* widget, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    QPointer<QWidget> target(widget);
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, qtKey, mods, text));
    ProcessMessages();
    // The release goes where the press went, unless the press closed the window.
    if (target)
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, mods, text));
    ProcessMessages();
}

// Only the left button is used. It is held for a press or double click, and no button is held on a
// release, which is how a release event reports its buttons.
void postMouse(QWidget* widget, QEvent::Type type, QPointF local) {
    QPointF global = widget->mapToGlobal(local);
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, local, global, Qt::LeftButton, held, Qt::NoModifier));
}

// Uses the widget's centre; an 80 x 20 widget is clicked at (40, 10).
void postMouse(QWidget* widget, QEvent::Type type) {
    postMouse(widget, type, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

} // namespace

// Returns the active form's active control, or the form itself when none is set. Returns nullptr
// when no form is active.
TWinControl* FocusedControl() {
    TCustomForm* form = Screen()->ActiveForm();
    if (!form)
        return nullptr;
    return form->ActiveControl() ? form->ActiveControl() : form;
}

// Shift+Tab becomes Key_Backtab, the key a real Shift+Tab press produces.
void SendKey(Word key, TShiftState shift) {
    TWinControl* target = FocusedControl();
    if (!target)
        throw EInvalidOperation("No active form to send keys to");
    int qtKey = qt::QtKeyOf(key);
    if (key == VK_TAB && shift.Contains(ssShift))
        qtKey = Qt::Key_Backtab;
    postKey(widgetOf(target), qtKey, qt::ModifiersOf(shift), textOfKey(key, shift));
}

// The control is focused first so that SendKey, which targets the focused control, reaches it.
void SendKeyTo(TWinControl* control, Word key, TShiftState shift) {
    Focus(control);
    SendKey(key, shift);
}

namespace {

// ASCII letters, digits and space get their Qt key codes; 'b' gives Key_A + 1, Key_B. Any other
// character gets key 0 and is carried only as text. Uppercase characters add Shift.
void postCharacter(TWinControl* target, char16_t ch) {
    QChar c(ch);
    int qtKey = 0;
    if (c.isLetter() && c.unicode() < 0x80)
        qtKey = Qt::Key_A + (c.toUpper().unicode() - 'A');
    else if (c.isDigit() && c.unicode() < 0x80)
        qtKey = Qt::Key_0 + (c.unicode() - '0');
    else if (c == u' ')
        qtKey = Qt::Key_Space;
    Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    postKey(widgetOf(target), qtKey, mods, QString(c));
}

} // namespace

// The bytes are widened with the code page of the control focused at the start. Each character
// then goes to whichever control has the focus at that moment, so focus moves made by the typed
// text are followed. Typing stops silently when no form is active any more.
void TypeText(std::string_view bytes) {
    TWinControl* first = FocusedControl();
    if (!first)
        throw EInvalidOperation("No active form to type into");
    WideString chars = AnsiToWide(bytes, first->CodePage());
    for (char16_t ch : chars) {
        TWinControl* target = FocusedControl();
        if (!target)
            return;
        postCharacter(target, ch);
    }
}

// Unlike TypeText, this does not focus the control and sends every character to it.
void TypeTextInto(TWinControl* control, std::string_view bytes) {
    if (!control)
        throw EInvalidArgument("No control to type into");
    for (char16_t ch : AnsiToWide(bytes, control->CodePage()))
        postCharacter(control, ch);
}

// An inactive parent form is activated before SetFocus, so the focus lands in the window that
// receives input.
void Focus(TWinControl* control) {
    if (!control)
        throw EInvalidArgument("No control to focus");
    if (TCustomForm* form = control->ParentForm(); form && !form->Active())
        form->Activate();
    control->SetFocus();
    ProcessMessages();
}

void Click(TControl* control) {
    QWidget* w = widgetOf(control);
    postMouse(w, QEvent::MouseButtonPress);
    postMouse(w, QEvent::MouseButtonRelease);
    ProcessMessages();
}

// x and y are in the control's widget coordinates and are mapped into the child's. For example,
// with a child at (10, 5), the point (15, 8) arrives as (5, 3).
void ClickAt(TControl* control, int x, int y) {
    QWidget* w = widgetOf(control);
    QPoint point(x, y);
    // The press goes to the innermost widget there, as the window system would send it.
    QWidget* target = w->childAt(point);
    if (!target)
        target = w;
    QPointF local = target->mapFrom(w, QPointF(point));
    postMouse(target, QEvent::MouseButtonPress, local);
    postMouse(target, QEvent::MouseButtonRelease, local);
    ProcessMessages();
}

namespace {

// Throws when the control shows no item view or the view has no model.
QAbstractItemView* itemViewOf(TControl* list) {
    QAbstractItemView* view = qt::ShownItemView(widgetOf(list));
    if (!view || !view->model())
        throw EInvalidOperation("Control " + list->Name() + " shows no items");
    return view;
}

// A move with no button held, delivered at once.
void postMove(QWidget* target, QPointF local) {
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, local,
                                                        target->mapToGlobal(local), Qt::NoButton,
                                                        Qt::NoButton, Qt::NoModifier));
    ProcessMessages();
}

} // namespace

// The same innermost widget is chosen as in ClickAt.
void MoveMouse(TControl* control, int x, int y) {
    QWidget* w = widgetOf(control);
    const QPoint point(x, y);
    QWidget* target = w->childAt(point);
    if (!target)
        target = w;
    postMove(target, target->mapFrom(w, QPointF(point)));
}

// The item is scrolled into view first, so its visual rectangle lies in the viewport when the
// mouse moves to its centre.
void MoveOverItem(TControl* list, int index) {
    QAbstractItemView* view = itemViewOf(list);
    if (index < 0 || index >= view->model()->rowCount())
        throw EInvalidArgument("Control " + list->Name() + " has no item " + std::to_string(index));
    view->scrollTo(view->model()->index(index, 0));
    postMove(view->viewport(), QPointF(view->visualRect(view->model()->index(index, 0)).center()));
}

// A `to` of -1 drops below the last item. If the last item's rectangle has top 40 and height 20,
// its bottom is 59 and the drop y is 69, so the viewport must be taller than 69. The error names
// `from` when it is out of range, otherwise `to`.
void DragItem(TControl* list, int from, int to) {
    QAbstractItemView* view = itemViewOf(list);
    const int count = view->model()->rowCount();
    if (from < 0 || from >= count || to < -1 || to >= count)
        throw EInvalidArgument("Control " + list->Name() + " has no item " +
                               std::to_string(from < 0 || from >= count ? from : to));
    QWidget* area = view->viewport();
    const QRect start = view->visualRect(view->model()->index(from, 0));
    QPoint drop;
    if (to >= 0) {
        drop = view->visualRect(view->model()->index(to, 0)).center();
    } else {
        const QRect last = view->visualRect(view->model()->index(count - 1, 0));
        drop = QPoint(last.center().x(), last.bottom() + last.height() / 2);
        if (drop.y() >= area->height())
            throw EInvalidOperation("Control " + list->Name() + " has no room below its items");
    }
    // Press, one move with the left button held, then release. Each step is processed before the
    // next is posted.
    postMouse(area, QEvent::MouseButtonPress, start.center());
    ProcessMessages();
    // On the way the button is held: the window system sends moves with it.
    const QPointF local(drop);
    QCoreApplication::postEvent(area,
                                new QMouseEvent(QEvent::MouseMove, local, area->mapToGlobal(local),
                                                Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    ProcessMessages();
    postMouse(area, QEvent::MouseButtonRelease, local);
    ProcessMessages();
}

// Press, release, double click, release: the events Qt delivers for a double click.
void DblClick(TControl* control) {
    QWidget* w = widgetOf(control);
    postMouse(w, QEvent::MouseButtonPress);
    postMouse(w, QEvent::MouseButtonRelease);
    postMouse(w, QEvent::MouseButtonDblClick);
    postMouse(w, QEvent::MouseButtonRelease);
    ProcessMessages();
}

void ProcessMessages() {
    Application()->ProcessMessages();
}

// "Form1.Panel1.Button1" finds the root Form1, then Panel1 among its components, then Button1
// among Panel1's. A name with no dot gives the root only, and a missing name at any step gives
// nullptr.
TComponent* FindByPath(std::string_view path) {
    std::size_t dot = path.find('.');
    TComponent* c = Screen()->FindRoot(path.substr(0, dot));
    while (c && dot != std::string_view::npos) {
        path = path.substr(dot + 1);
        dot = path.find('.');
        c = c->FindComponent(path.substr(0, dot));
    }
    return c;
}

// Pending events are processed before grabbing, so the image shows the latest state. Returns false
// for a null control, no peer, an empty grab or a failed save; path is read as UTF-8.
bool GrabToPng(TControl* control, std::string_view path) {
    if (!control)
        return false;
    control->PeerNeeded();
    if (!control->Peer())
        return false;
    auto* w = static_cast<QWidget*>(control->Peer()->NativeWidget());
    ProcessMessages();
    QPixmap image = w->grab();
    if (image.isNull())
        return false;
    return image.save(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())), "PNG");
}

// Works only for item views with a current cell. cell is that cell in the window's coordinates.
// shown is the viewport clipped by each ancestor up to the window and by the window itself, or an
// empty TRect when nothing is left.
bool CurrentCellInWindow(TControl* grid, TRect& cell, TRect& shown) {
    auto* view = qobject_cast<QAbstractItemView*>(widgetOf(grid));
    if (!view)
        return false;
    ProcessMessages();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return false;
    QWidget* window = view->window();
    auto inWindow = [window](const QWidget* w, const QRect& r) {
        return QRect(w->mapTo(window, r.topLeft()), r.size());
    };
    const QRect c = inWindow(view->viewport(), view->visualRect(current));
    QRect area = inWindow(view->viewport(), view->viewport()->rect());
    for (const QWidget* w = view; w && w != window; w = w->parentWidget())
        area &= inWindow(w, w->rect());
    area &= window->rect();
    // Right and bottom are exclusive; QRect(10, 20, 30, 5) becomes Rect(10, 20, 40, 25).
    auto toRect = [](const QRect& r) {
        return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    };
    cell = toRect(c);
    shown = area.isEmpty() ? TRect{} : toRect(area);
    return true;
}

} // namespace rt::testdriver
