// QtControlPeer: state mirroring, input events, and the peer factory registry.

#include "QtPeer.h"

#include "QtAppKept.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "WindowSystem.h"
#include "rt/CodePage.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ModalDoor.h"

namespace rt {

namespace {

struct PeerRegistry {
    std::map<const TClassInfo*, PeerFactory> factories;
    std::set<qt::QtControlPeer*> live;
    bool shutDown = false;
    bool postRoutineAdded = false;
};

PeerRegistry& peerRegistry() {
    static PeerRegistry r;
    return r;
}

// Runs from ~QApplication: widgets cannot outlive it, the controls can.
void dropAllWidgets() {
    PeerRegistry& r = peerRegistry();
    r.shutDown = true;
    std::set<qt::QtControlPeer*> live = r.live;
    for (qt::QtControlPeer* p : live)
        p->DropWidget();
}

} // namespace

void RegisterPeerFactory(const TClassInfo& cls, PeerFactory factory) {
    peerRegistry().factories[&cls] = std::move(factory);
}

std::unique_ptr<ControlPeer> CreatePeerFor(TControl& control) {
    PeerRegistry& r = peerRegistry();
    if (r.shutDown || !QApplication::instance())
        return nullptr;
    if (!r.postRoutineAdded) {
        r.postRoutineAdded = true;
        qAddPostRoutine(dropAllWidgets);
    }
    for (const TClassInfo* cls = &control.ClassType(); cls; cls = cls->ClassParent()) {
        auto it = r.factories.find(cls);
        if (it != r.factories.end())
            return it->second(control);
    }
    return nullptr;
}

namespace qt {

QString ToQString(const TControl& control, std::string_view bytes) {
    WideString w = AnsiToWide(bytes, control.CodePage());
    return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

AnsiString FromQString(const TControl& control, const QString& text) {
    std::u16string_view w(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
    return WideToAnsi(w, control.CodePage());
}

QString WithoutAccelerator(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

QColor ToQColor(TColor color) {
    TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

namespace {

QFont makeQFont(const TFont& font) {
    WideString name = AnsiToWide(font.Name(), CodePageOfCharset(font.Charset()));
    QFont f(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
    QStringList families{f.family()};
    // Chinese text needs a face that has the glyphs when the named one is not installed.
    if (font.Charset() == GB2312_CHARSET || font.Charset() == CHINESEBIG5_CHARSET)
        families << QStringLiteral("WenQuanYi Zen Hei");
    f.setFamilies(families);
    int h = font.Height();
    f.setPixelSize(std::max(1, h < 0 ? -h : h));
    TFontStyles s = font.Style();
    f.setBold(s.Contains(fsBold));
    f.setItalic(s.Contains(fsItalic));
    f.setUnderline(s.Contains(fsUnderline));
    f.setStrikeOut(s.Contains(fsStrikeOut));
    if (font.Pitch() == fpFixed)
        f.setFixedPitch(true);
    return f;
}

// What ToQFont reads of a font (its colour is not part of a QFont).
struct FontKey {
    AnsiString name;
    TFontCharset charset;
    Integer height;
    TFontStyles style;
    bool fixed;
    bool operator==(const FontKey&) const = default;
};

// The fonts made lately. Equal descriptions share one QFont, and with it the font engines
// Qt looks up for it once (in every widget set to it and every text measured in it).
std::vector<std::pair<FontKey, QFont>>& sharedFonts() {
    return AppKept<std::vector<std::pair<FontKey, QFont>>>();
}

} // namespace

QFont ToQFont(const TFont& font) {
    constexpr std::size_t kept = 16;
    FontKey key{font.Name(), font.Charset(), font.Height(), font.Style(), font.Pitch() == fpFixed};
    auto& fonts = sharedFonts();
    for (const auto& [k, f] : fonts)
        if (k == key)
            return f;
    if (fonts.size() >= kept)
        fonts.erase(fonts.begin());
    fonts.emplace_back(std::move(key), makeQFont(font));
    return fonts.back().second;
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

namespace {

struct KeyPair {
    int qt;
    Word vk;
};

constexpr KeyPair keyPairs[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},        {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},       {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT},  {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},      {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},      {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Help, VK_HELP},      {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Plus, VK_ADD},         {Qt::Key_Minus, VK_SUBTRACT}, {Qt::Key_Slash, VK_DIVIDE},
};

} // namespace

Word VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<Word>(qtKey); // the same codes as ASCII
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<Word>(VK_F1 + (qtKey - Qt::Key_F1));
    for (const KeyPair& k : keyPairs)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

int QtKeyOf(Word vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return Qt::Key_0 + (vk - VK_NUMPAD0);
    for (const KeyPair& k : keyPairs)
        if (k.vk == vk)
            return k.qt;
    return Qt::Key_unknown;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s;
    if (m & Qt::ShiftModifier)
        s.Include(ssShift);
    if (m & Qt::ControlModifier)
        s.Include(ssCtrl);
    if (m & Qt::AltModifier)
        s.Include(ssAlt);
    return s;
}

Qt::KeyboardModifiers ModifiersOf(TShiftState s) {
    Qt::KeyboardModifiers m;
    if (s.Contains(ssShift))
        m |= Qt::ShiftModifier;
    if (s.Contains(ssCtrl))
        m |= Qt::ControlModifier;
    if (s.Contains(ssAlt))
        m |= Qt::AltModifier;
    return m;
}

// ---- QtControlPeer ---------------------------------------------------------------------------

namespace {

// A widget made after those of the control's later siblings (the control was hidden when they
// were made) goes under theirs, as it would have been had the widgets been made in order.
void stackUnderLaterSiblings(const TControl& control, QWidget& widget) {
    const TWinControl* parent = control.Parent();
    QWidget* above = nullptr;
    for (int i = parent->ControlCount() - 1; i >= 0; --i) {
        const TControl* sibling = parent->Controls(i);
        if (sibling == &control)
            break;
        if (const ControlPeer* peer = sibling->Peer()) {
            auto* other = static_cast<QWidget*>(peer->NativeWidget());
            if (other && other->parentWidget() == widget.parentWidget())
                above = other;
        }
    }
    if (above)
        widget.stackUnder(above);
}

} // namespace

QWidget* QtControlPeer::ParentWidgetOf(const TControl& control) {
    if (TWinControl* p = control.Parent())
        if (ControlPeer* pp = p->Peer()) {
            auto* qp = dynamic_cast<QtControlPeer*>(pp);
            return qp ? qp->ChildParent() : static_cast<QWidget*>(pp->NativeWidget());
        }
    return nullptr;
}

QtControlPeer::QtControlPeer(TControl& control, QWidget* widget)
    : m_control(&control), m_widget(widget) {
    peerRegistry().live.insert(this);
    QWidget* parent = ParentWidgetOf(control);
    if (parent) {
        widget->setParent(parent);
        stackUnderLaterSiblings(control, *widget);
    } else if (dynamic_cast<TCustomForm*>(&control))
        widget->setWindowFlags(Qt::Window);
    widget->setFocusPolicy(dynamic_cast<TWinControl*>(&control) ? Qt::StrongFocus : Qt::NoFocus);
    WatchWidget(widget);
}

QtControlPeer::~QtControlPeer() {
    StopHint(this);
    peerRegistry().live.erase(this);
    m_control = nullptr;
    if (m_widget) {
        m_widget->removeEventFilter(this);
        delete m_widget.data();
    }
}

void QtControlPeer::Detach() {
    m_control = nullptr;
}

void QtControlPeer::DropWidget() {
    if (m_widget) {
        m_widget->removeEventFilter(this);
        delete m_widget.data();
    }
}

void QtControlPeer::WatchWidget(QWidget* widget) {
    widget->installEventFilter(this);
    // The window system sends moves without a button held only to a widget that asks for them;
    // a control that follows the mouse (OnMouseMove set when it gets its window) does.
    if (m_control && m_control->OnMouseMove.Assigned())
        widget->setMouseTracking(true);
}

void QtControlPeer::Changed(PeerChange what) {
    if (!m_control || !m_widget)
        return;
    m_syncing = true;
    switch (what) {
    case PeerChange::Bounds:
        UpdateBounds();
        break;
    case PeerChange::Visible:
        UpdateVisible();
        break;
    case PeerChange::Enabled:
        m_widget->setEnabled(m_control->Enabled());
        break;
    case PeerChange::Text:
        UpdateText();
        break;
    case PeerChange::Font:
        UpdateFont();
        break;
    case PeerChange::Color:
        UpdateColor();
        break;
    case PeerChange::Cursor:
        m_widget->setCursor(ToQtCursor(m_control->Cursor()));
        break;
    case PeerChange::Hint: {
        // The short part of "short|long" is the tooltip.
        const AnsiString& hint = m_control->Hint();
        AnsiString shortHint = hint.substr(0, hint.find('|'));
        m_widget->setToolTip(m_control->ShowHint() ? ToQString(*m_control, shortHint) : QString());
        break;
    }
    case PeerChange::ZOrder:
        // The offscreen platform cannot raise windows (and says so on every call).
        if (!m_widget->isWindow() || !windowsystem::Headless())
            m_widget->raise();
        break;
    case PeerChange::State:
        UpdateState();
        break;
    }
    m_syncing = false;
}

void QtControlPeer::SyncAll() {
    for (PeerChange c : {PeerChange::Bounds, PeerChange::Enabled, PeerChange::Font,
                         PeerChange::Text, PeerChange::Color, PeerChange::Cursor, PeerChange::Hint,
                         PeerChange::State, PeerChange::Visible})
        Changed(c);
}

void QtControlPeer::UpdateBounds() {
    TControl& c = *m_control;
    if (dynamic_cast<TCustomForm*>(&c)) {
        m_widget->move(c.Left(), c.Top());
        m_widget->resize(c.ClientWidth(), c.ClientHeight());
    } else {
        m_widget->setGeometry(c.Left(), c.Top(), c.Width(), c.Height());
    }
}

void QtControlPeer::UpdateVisible() {
    // A widget without a parent widget is a window: only forms may become one.
    bool window = !m_widget->parentWidget();
    if (window && !dynamic_cast<TCustomForm*>(m_control))
        return;
    m_widget->setVisible(m_control->Visible());
}

namespace {

// True when the widget takes its font and palette from a parent widget (not a window).
bool inheritsFromParent(const QWidget& widget) {
    return widget.parentWidget() && !widget.isWindow();
}

// Sets the roles in the groups to colour (all of them, so that each counts as the widget's
// own) unless only differences count and none differs; true when the palette was set.
bool setRoles(QWidget& widget, bool onlyDifferences,
              std::initializer_list<QPalette::ColorGroup> groups,
              std::initializer_list<QPalette::ColorRole> roles, const QColor& colour) {
    QPalette pal = widget.palette();
    bool differs = !onlyDifferences;
    for (QPalette::ColorGroup group : groups)
        for (QPalette::ColorRole role : roles)
            differs = differs || pal.color(group, role) != colour;
    if (!differs)
        return false;
    for (QPalette::ColorGroup group : groups)
        for (QPalette::ColorRole role : roles)
            pal.setColor(group, role, colour);
    widget.setPalette(pal);
    return true;
}

} // namespace

void QtControlPeer::UpdateFont() {
    // A control that follows its parent's font keeps the one its widget inherits when the
    // values agree: setting it anyway costs a font change in the widget (a combo box makes
    // its popup list for it). Every later change of the control's font comes here again.
    const bool follows = m_control->ParentFont() && inheritsFromParent(*m_widget);
    QFont f = ToQFont(*m_control->Font());
    if (!follows || m_widget->font() != f)
        m_widget->setFont(f);
    // The font's colour is the text of an enabled control; a disabled one keeps the style's
    // greyed text, as the platform draws it whatever the font says.
    setRoles(*m_widget, follows, {QPalette::Active, QPalette::Inactive},
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText},
             ToQColor(m_control->Font()->Color()));
}

void QtControlPeer::UpdateColor() {
    const bool follows = m_control->ParentColor() && inheritsFromParent(*m_widget);
    setRoles(*m_widget, follows, {QPalette::Active, QPalette::Inactive, QPalette::Disabled},
             {QPalette::Window, QPalette::Base, QPalette::Button}, ToQColor(m_control->Color()));
    m_widget->setAutoFillBackground(dynamic_cast<TWinControl*>(m_control) != nullptr);
}

void QtControlPeer::SetFocus() {
    if (!m_widget)
        return;
    if (QWidget* window = m_widget->window(); window && window->isVisible())
        window->activateWindow();
    m_widget->setFocus(Qt::OtherFocusReason);
}

void QtControlPeer::Invalidate() {
    if (m_widget)
        m_widget->update();
}

void QtControlPeer::Repaint() {
    if (m_widget)
        m_widget->repaint();
}

bool QtControlPeer::keyPress(TWinControl& control, QKeyEvent& event) {
    QPointer<QtControlPeer> alive(this);
    Word vk = VirtualKeyOf(event.key());
    TShiftState shift = ShiftOf(event.modifiers());
    if (vk != 0) {
        Word key = vk;
        if (control.KeyDownFromWindow(key, shift) || !alive || !m_control)
            return true;
    }
    QString text = event.text();
    if (text.isEmpty())
        return false;
    AnsiString bytes = FromQString(control, text);
    AnsiString passed;
    bool changed = false;
    // A double-byte character arrives as two presses, lead byte first, as on the platform.
    for (char b : bytes) {
        char c = b;
        control.KeyPressFromWindow(c);
        if (!alive || !m_control)
            return true;
        changed = changed || c != b;
        if (c != 0)
            passed += c;
    }
    if (!changed)
        return false;
    if (!passed.empty() && passed != "\r" && passed != "\x1b")
        InsertTypedText(ToQString(control, passed));
    return true;
}

bool QtControlPeer::eventFilter(QObject* watched, QEvent* event) {
    // An error raised by the program's handlers does not travel through Qt's event loop: the
    // application handles it as the platform does (an abort silently, anything else in a
    // message box). A modal nobody answers stays the caller's failure.
    try {
        return routeEvent(watched, event);
    } catch (const EUnexpectedModal&) {
        throw;
    } catch (const Exception& e) {
        Application()->HandleException(m_control, e);
        return true;
    }
}

bool QtControlPeer::routeEvent(QObject* watched, QEvent* event) {
    (void)watched;
    if (!m_control || !m_widget || m_control->ComponentState().Contains(csDestroying))
        return false;
    TControl& control = *m_control;
    auto* win = dynamic_cast<TWinControl*>(&control);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!win)
            return false;
        // Only the control that has the form's focus routes keys; a key a child widget let
        // through (propagated to its parents) is not routed again.
        TCustomForm* form = win->ParentForm();
        TWinControl* target = form && form->ActiveControl() ? form->ActiveControl() : form;
        if (target && target != win)
            return false;
        auto& ke = static_cast<QKeyEvent&>(*event);
        if (event->type() == QEvent::KeyPress)
            return keyPress(*win, ke);
        Word key = VirtualKeyOf(ke.key());
        if (key != 0)
            win->KeyUpFromWindow(key, ShiftOf(ke.modifiers()));
        return false;
    }
    case QEvent::FocusIn:
        if (win)
            win->FocusedByWindow();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto& me = static_cast<QMouseEvent&>(*event);
        TMouseButton button = me.button() == Qt::RightButton    ? mbRight
                              : me.button() == Qt::MiddleButton ? mbMiddle
                                                                : mbLeft;
        TShiftState shift = ShiftOf(me.modifiers());
        QPoint pos = me.position().toPoint();
        QPointer<QtControlPeer> alive(this);
        if (event->type() == QEvent::MouseButtonPress) {
            control.MouseDownFromWindow(button, shift, pos.x(), pos.y());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            control.DblClick();
        } else {
            control.MouseUpFromWindow(button, shift, pos.x(), pos.y());
            if (alive && m_control && button == mbLeft && ClickOnRelease() &&
                m_widget->rect().contains(pos))
                m_control->Click();
        }
        return false;
    }
    case QEvent::Enter:
        if (watched == m_widget) {
            QPointer<QtControlPeer> alive(this);
            control.MouseEnterFromWindow();
            if (alive && m_control)
                StartHintTimer(this);
        }
        return false;
    case QEvent::Leave:
        if (watched == m_widget) {
            StopHint(this);
            control.MouseLeaveFromWindow();
        }
        return false;
    case QEvent::ToolTip:
        // Hints show through the runtime's own pause and switches, not Qt's.
        return true;
    case QEvent::MouseMove: {
        auto& me = static_cast<QMouseEvent&>(*event);
        QPoint pos = me.position().toPoint();
        control.MouseMoveFromWindow(ShiftOf(me.modifiers()), pos.x(), pos.y());
        return false;
    }
    case QEvent::Resize: {
        if (m_syncing || watched != m_widget)
            return false;
        auto& re = static_cast<QResizeEvent&>(*event);
        int w = re.size().width() + control.Width() - control.ClientWidth();
        int h = re.size().height() - NonClientTop() + control.Height() - control.ClientHeight();
        if (w != control.Width() || h != control.Height())
            control.ResizedByWindow(w, h);
        return false;
    }
    case QEvent::Close:
        if (auto* form = dynamic_cast<TCustomForm*>(&control); form && watched == m_widget) {
            // The form decides; Close hides (or frees) it through its own steps.
            event->ignore();
            form->CloseByWindow();
            return true;
        }
        return false;
    case QEvent::WindowActivate:
        if (auto* form = dynamic_cast<TCustomForm*>(&control); form && watched == m_widget)
            form->Activate();
        return false;
    case QEvent::Paint:
        if (auto* form = dynamic_cast<TCustomForm*>(&control); form && watched == m_widget)
            form->OnPaint(form);
        return false;
    default:
        return false;
    }
}

} // namespace qt
} // namespace rt
