// The native window of a form (a QRasterWindow that forwards input to the form and shows its back
// buffer) and the displays of the screen, on Qt.

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Platform.Qt.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace tk {

using namespace qt;

namespace {

TShiftState ShiftFromModifiers(Qt::KeyboardModifiers m) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::MetaModifier) s |= ssCommand;
    return s;
}

// The flag of a modifier key (0 for other keys): a modifier change reports exactly that flag, on
// press and on release alike.
TShiftState ModifierOfKey(uint16_t key) {
    switch (key) {
    case vk::Shift:
        return ssShift;
    case vk::Control:
        return ssCtrl;
    case vk::Menu:
        return ssAlt;
    case vk::LWin:
        return ssCommand;
    default:
        return 0;
    }
}

TShiftState ShiftFromMouse(const QMouseEvent& e) {
    TShiftState s = ShiftFromModifiers(e.modifiers());
    const Qt::MouseButtons b = e.buttons() | e.button();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

TMouseButton ButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return TMouseButton::mbRight;
    if (b == Qt::MiddleButton) return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}

} // namespace

// Qt key codes to the toolkit's virtual keys (0 for keys the toolkit does not name).
uint16_t VirtualKeyFromQt(int key) {
    switch (key) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Shift:
        return vk::Shift;
    case Qt::Key_Control:
        return vk::Control;
    case Qt::Key_Alt:
        return vk::Menu;
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Meta:
        return vk::LWin;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Insert:
        return vk::Insert;
    case Qt::Key_Delete:
        return vk::Delete;
    default:
        break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint16_t(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint16_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return uint16_t(vk::F1 + (key - Qt::Key_F1));
    return 0;
}

class TFormWindow final : public QRasterWindow {
  public:
    explicit TFormWindow(TCommonCustomForm& form) : FForm(form) {
        // Qt 6.4 has no pixel-ratio event: a move to another screen is where the ratio changes.
        connect(this, &QWindow::screenChanged, this, [this] { CheckScale(); });
        FResizeEnd.setSingleShot(true);
        FResizeEnd.setInterval(ResizeSettleMs);
        connect(&FResizeEnd, &QTimer::timeout, this, [this] {
            FResizing = false;
            Guard([&] { FForm.EndWindowResize(); });
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        CheckScale();
        Guard([&] { FForm.PaintWindow(); });
        const TBitmap* buffer = FForm.BackBuffer();
        if (!buffer || buffer->IsEmpty()) return;
        QImage image = WrapBitmap(*buffer);
        image.setDevicePixelRatio(buffer->BitmapScale());
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), image);
    }

    void exposeEvent(QExposeEvent* e) override {
        // The window manager frames the window before it shows it: the first expose after a show
        // tells the frame, which the placement at the show could not know yet.
        if (FFramePending && isExposed()) {
            FFramePending = false;
            const QMargins m = frameMargins();
            if (!m.isNull())
                Guard([&] {
                    FForm.WindowFramed(
                        TRectF(float(m.left()), float(m.top()), float(m.right()), float(m.bottom())));
                });
        }
        QRasterWindow::exposeEvent(e);
    }

    void resizeEvent(QResizeEvent* e) override {
        const TSizeF size(float(e->size().width()), float(e->size().height()));
        // A size the form did not ask for comes from the window manager: a user resize, which
        // ends when no new size arrived for a moment (the window manager keeps the mouse-up).
        if (std::lround(FForm.ClientWidth()) != e->size().width() ||
            std::lround(FForm.ClientHeight()) != e->size().height()) {
            if (!FResizing) {
                FResizing = true;
                Guard([&] { FForm.StartWindowResize(); });
            }
            FResizeEnd.start();
        }
        Guard([&] { FForm.WindowResized(size.cx, size.cy); });
        QRasterWindow::resizeEvent(e);
    }

    void moveEvent(QMoveEvent* e) override {
        Guard([&] { FForm.WindowMoved(float(e->pos().x()), float(e->pos().y())); });
        QRasterWindow::moveEvent(e);
    }

    void focusInEvent(QFocusEvent*) override { FForm.WindowActivated(true); }
    void focusOutEvent(QFocusEvent*) override { FForm.WindowActivated(false); }

    void closeEvent(QCloseEvent* e) override {
        e->ignore(); // the form decides, and hides or frees itself
        Guard([&] { FForm.WindowCloseRequested(); });
    }

    void keyPressEvent(QKeyEvent* e) override { Key(*e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(*e, false); }

    void mousePressEvent(QMouseEvent* e) override {
        Mouse(*e, TPlatformEvent::MouseDown,
              SecondPressOfDoubleClick(*e) ? TShiftState(ssDouble) : TShiftState(0));
    }
    // Qt follows the second press of a double click with an event of its own: the press already
    // carried the flag, and one press is one MouseDown.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(*e, TPlatformEvent::MouseUp, 0); }
    void mouseMoveEvent(QMouseEvent* e) override {
        Mouse(*e, e->buttons() != Qt::NoButton ? TPlatformEvent::MouseDrag : TPlatformEvent::MouseMove, 0);
    }

    bool event(QEvent* e) override {
        if (e->type() == HoverRecheckEvent) {
            FRecheckPosted = false;
            Guard([&] { FForm.RecheckHover(); });
            return true;
        }
        if (e->type() == QEvent::Enter) {
            // A window above the pointer went (a modal dialog closed): what is under it is hot now.
            FPointer = TPointerPlace::Inside;
            const QPointF at = static_cast<QEnterEvent*>(e)->position();
            FPointerAt = TPointF(float(at.x()), float(at.y()));
            Guard([&] { FForm.RecheckHover(); });
        }
        if (e->type() == QEvent::Leave) {
            FPointer = TPointerPlace::Outside;
            CallPlatformHook(TPlatformEvent(TPlatformEvent::MouseExit, &FForm));
            // Also while the window ignores the mouse: a control it left hot behind a modal dialog
            // would stay drawn hot.
            Guard([&] { FForm.MouseLeave(); });
        }
        return QRasterWindow::event(e);
    }

    void wheelEvent(QWheelEvent* e) override {
        if (FForm.IgnoresMouse()) return;
        bool handled = false;
        Guard([&] { FForm.MouseWheel(ShiftFromModifiers(e->modifiers()), e->angleDelta().y(), handled); });
    }

  public:
    void ExpectFrame() { FFramePending = true; }
    TPointerPlace PointerPlace(TPointF& client) const {
        client = FPointerAt;
        return FPointer;
    }
    void RequestHoverRecheck() {
        if (FRecheckPosted) return;
        FRecheckPosted = true;
        QCoreApplication::postEvent(this, new QEvent(HoverRecheckEvent));
    }

  private:
    static constexpr int ResizeSettleMs = 250;
    static inline const QEvent::Type HoverRecheckEvent = QEvent::Type(QEvent::registerEventType());

    // Qt's own rule, decided at the press (Qt tells only after it): the same button again, soon and
    // near enough; a third press starts anew.
    bool SecondPressOfDoubleClick(const QMouseEvent& e) {
        const QStyleHints* hints = QGuiApplication::styleHints();
        const QPointF at = e.globalPosition();
        const bool second = FPressPending && e.button() == FPressButton &&
                            e.timestamp() - FPressTime < ulong(hints->mouseDoubleClickInterval()) &&
                            std::abs(at.x() - FPressAt.x()) <= hints->mouseDoubleClickDistance() &&
                            std::abs(at.y() - FPressAt.y()) <= hints->mouseDoubleClickDistance();
        FPressPending = !second;
        FPressButton = e.button();
        FPressTime = e.timestamp();
        FPressAt = at;
        return second;
    }

    void CheckScale() {
        const float scale = float(devicePixelRatio());
        if (scale == FLastScale) return;
        const bool first = FLastScale == 0;
        FLastScale = scale;
        if (!first) Guard([&] { FForm.WindowScaleChanged(); });
    }

    template <class F> void Guard(F&& f) {
        try {
            f();
        } catch (...) {
            Application().HandleException(std::current_exception());
        }
    }

    void Key(QKeyEvent& e, bool down) {
        uint16_t key = VirtualKeyFromQt(e.key());
        const QString text = e.text();
        char32_t keyChar = 0;
        if (!text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() != 127)
            keyChar = char32_t(text.toUcs4().value(0));
        const TShiftState modifierFlag = ModifierOfKey(key);
        const bool modifier = modifierFlag != 0;
        const TShiftState shift = modifier ? modifierFlag : ShiftFromModifiers(e.modifiers());
        TPlatformEvent event(modifier ? TPlatformEvent::ModifierChange
                                      : (down ? TPlatformEvent::KeyDown : TPlatformEvent::KeyUp),
                             &FForm);
        event.Key = key;
        event.KeyChar = keyChar;
        event.Shift = shift;
        event.Pressed = down;
        // The hook sees the events of windows that a modal one blocks too.
        if (!CallPlatformHook(event) || FForm.InputBlocked()) return;
        if (key == 0 && keyChar == 0) return;
        Guard([&] {
            if (down)
                FForm.KeyDown(key, keyChar, shift);
            else
                FForm.KeyUp(key, keyChar, shift);
        });
    }

    void Mouse(QMouseEvent& e, TPlatformEvent::TKind kind, TShiftState extra) {
        const TPointF p(float(e.position().x()), float(e.position().y()));
        const TShiftState shift = ShiftFromMouse(e) | extra;
        const TMouseButton button = ButtonOf(e.button());
        FPointer = TPointerPlace::Inside;
        FPointerAt = p;
        TPlatformEvent event(kind, &FForm);
        event.Shift = shift;
        event.Button = button;
        event.Point = p;
        if (!CallPlatformHook(event)) return;
        if (kind == TPlatformEvent::MouseDown && FForm.InputBlocked())
            Guard([&] { FForm.BringModalFormForward(); });
        if (FForm.IgnoresMouse()) {
            // Nothing under the pointer takes input now, so nothing there is hot.
            if (kind == TPlatformEvent::MouseMove) Guard([&] { FForm.MouseLeave(); });
            return;
        }
        Guard([&] {
            if (kind == TPlatformEvent::MouseDown)
                FForm.MouseDown(button, shift, p.X, p.Y);
            else if (kind == TPlatformEvent::MouseUp)
                FForm.MouseUp(button, shift, p.X, p.Y);
            else
                FForm.MouseMove(shift, p.X, p.Y);
        });
    }

    TCommonCustomForm& FForm;
    float FLastScale = 0;
    bool FResizing = false;
    bool FPressPending = false; // the last press may become the first of a double click
    Qt::MouseButton FPressButton = Qt::NoButton;
    ulong FPressTime = 0;
    QPointF FPressAt;
    QTimer FResizeEnd;
    TPointerPlace FPointer = TPointerPlace::Unknown;
    TPointF FPointerAt;
    bool FRecheckPosted = false;
    bool FFramePending = false; // shown, and the first expose has not told the frame yet
};

void TFormWindowDeleter::operator()(TFormWindow* window) const {
    delete window;
}

namespace {

bool Sizeable(TFmxFormBorderStyle style) {
    return style == TFmxFormBorderStyle::Sizeable || style == TFmxFormBorderStyle::SizeToolWin;
}

Qt::WindowFlags FlagsOf(const TCommonCustomForm& form) {
    if (form.IsPopupForm()) return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    const TFmxFormBorderStyle style = form.BorderStyle();
    // A modal run is a dialog to the window manager (kept with its owner, not a window of its own).
    Qt::WindowFlags flags = form.IsModal() ? Qt::Dialog : Qt::Window;
    if (style == TFmxFormBorderStyle::None) return flags | Qt::FramelessWindowHint;
    if (style == TFmxFormBorderStyle::ToolWindow || style == TFmxFormBorderStyle::SizeToolWin)
        flags = Qt::Tool;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (form.BorderIcons() & biSystemMenu) flags |= Qt::WindowSystemMenuHint;
    if (form.BorderIcons() & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if ((form.BorderIcons() & biMaximize) && Sizeable(style)) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

} // namespace

std::unique_ptr<TFormWindow, TFormWindowDeleter> MakeNativeWindow(TCommonCustomForm& form) {
    EnsureGuiApplication();
    std::unique_ptr<TFormWindow, TFormWindowDeleter> window(new TFormWindow(form));
    window->setFlags(FlagsOf(form));
    return window;
}

void SyncWindowFlags(TFormWindow& window, const TCommonCustomForm& form) {
    if (window.flags() != FlagsOf(form)) window.setFlags(FlagsOf(form));
}

void SyncWindowGeometry(TFormWindow& window, const TCommonCustomForm& form) {
    const QSize size(int(std::lround(form.ClientWidth())), int(std::lround(form.ClientHeight())));
    if (Sizeable(form.BorderStyle()) || form.IsPopupForm()) {
        window.setMinimumSize(QSize(int(form.MinSizeOnScreen().cx), int(form.MinSizeOnScreen().cy)));
        window.setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));
    } else {
        // Single and ToolWindow borders keep their size: the window manager offers no resize.
        window.setMinimumSize(size);
        window.setMaximumSize(size);
    }
    const QRect wanted(QPoint(int(form.Left()), int(form.Top())), size);
    if (window.geometry() != wanted) window.setGeometry(wanted);
}

void SyncWindowCaption(TFormWindow& window, const TCommonCustomForm& form) {
    window.setTitle(ToQString(form.Caption()));
}
void ShowNativeWindow(TFormWindow& window) {
    window.ExpectFrame();
    window.show();
}
void HideNativeWindow(TFormWindow& window) {
    window.hide();
}
void SyncWindowOwner(TFormWindow& window, TFormWindow* owner) {
    if (window.transientParent() != owner) window.setTransientParent(owner);
}

namespace {

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// Not Qt's modality: Qt would drop the blocked windows' input before the platform hook sees it, and
// the toolkit decides itself which windows work while one is modal. Only the window manager is told.
void MarkWindowModal(TFormWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return; // no X server (offscreen): no window manager either
    xcb_connection_t* connection = x11->connection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = InternAtom(connection, "_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = InternAtom(connection, "_NET_WM_STATE_MODAL");
    message.data.data32[3] = 1; // from an application
    // The window is mapped by now, so the state is asked of the window manager, which owns it.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void RaiseNativeWindow(TFormWindow& window) {
    window.raise();
    window.requestActivate();
}
void RequestWindowUpdate(TFormWindow& window, const TRectF& area) {
    // requestUpdate alone paints nothing on a raster window: the area must be marked dirty.
    if (area.IsEmpty())
        window.update();
    else
        window.update(QRect(int(std::floor(area.Left)), int(std::floor(area.Top)),
                            int(std::ceil(area.Right) - std::floor(area.Left)),
                            int(std::ceil(area.Bottom) - std::floor(area.Top))));
}
namespace {

constexpr std::pair<TCursor, Qt::CursorShape> CursorShapes[] = {
    {TCursor::Arrow, Qt::ArrowCursor},    {TCursor::IBeam, Qt::IBeamCursor},
    {TCursor::Cross, Qt::CrossCursor},    {TCursor::HandPoint, Qt::PointingHandCursor},
    {TCursor::SizeWE, Qt::SizeHorCursor}, {TCursor::SizeNS, Qt::SizeVerCursor},
    {TCursor::HSplit, Qt::SplitHCursor},  {TCursor::VSplit, Qt::SplitVCursor}};

} // namespace

void SyncWindowCursor(TFormWindow& window, TCursor cursor) {
    for (auto [kind, shape] : CursorShapes)
        if (kind == cursor) return window.setCursor(QCursor(shape));
    window.unsetCursor();
}

namespace {

// A hint is plain text: escaped, since Qt takes what looks like markup for rich text, and broken into
// lines that keep the tip within the screen (and within a reading width of eighty characters).
QString HintMarkup(const std::string& hint, const QScreen* screen) {
    constexpr int ScreenMargin = 16;
    const QFont font = QToolTip::font();
    qreal width = QFontMetricsF(font).averageCharWidth() * 80;
    if (screen) width = std::min(width, qreal(screen->availableGeometry().width() - 2 * ScreenMargin));
    QStringList lines = WrapLines(ToQString(hint), font, std::max(width, qreal(1)));
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return "<qt><div style='white-space:pre'>" + lines.join("<br>") + "</div></qt>";
}

// Qt's hideText lets the tip linger a moment, during which a show of the same text changes nothing and
// the tip then goes anyway: the tip goes at once, so that the next show makes a new one.
void HideTipNow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("qtooltip_label")) widget->hide();
}

} // namespace

void SyncWindowHint(TFormWindow& window, const std::string& hint) {
    if (hint.empty()) return HideTipNow();
    const QPoint at = QCursor::pos(window.screen());
    const QScreen* screen = QGuiApplication::screenAt(at);
    QToolTip::showText(at, HintMarkup(hint, screen ? screen : window.screen()));
}

TPointerPlace NativePointerPlace(const TFormWindow& window, TPointF& client) {
    return window.PointerPlace(client);
}

void RequestHoverRecheck(TFormWindow& window) {
    window.RequestHoverRecheck();
}

TCursor NativeWindowCursor(const TFormWindow& window) {
    const Qt::CursorShape shape = window.cursor().shape();
    for (auto [kind, qtShape] : CursorShapes)
        if (qtShape == shape) return kind;
    return TCursor::Default;
}

float NativeWindowScale(const TFormWindow& window) {
    return float(window.devicePixelRatio());
}
bool NativeWindowExposed(const TFormWindow& window) {
    return window.isExposed();
}
bool GrabNativeWindow(const TFormWindow& window, TBitmap& target) {
    QScreen* screen = window.screen();
    if (!screen) return false;
    const QImage shot = screen->grabWindow(window.winId()).toImage();
    if (shot.isNull()) return false;
    ImageToBitmap(shot, target);
    return true;
}

namespace {

TRectF ToRectF(const QRect& r) {
    return TRectF(float(r.left()), float(r.top()), float(r.right() + 1), float(r.bottom() + 1));
}

float DistanceToRect(const QRect& r, const QPoint& p) {
    const float dx = float(std::max({r.left() - p.x(), 0, p.x() - r.right()}));
    const float dy = float(std::max({r.top() - p.y(), 0, p.y() - r.bottom()}));
    return dx * dx + dy * dy;
}

} // namespace

TDisplay TScreen::DisplayFromPoint(const TPointF& point) {
    EnsureGuiApplication();
    const QPoint p(int(std::floor(point.X)), int(std::floor(point.Y)));
    const QList<QScreen*> screens = QGuiApplication::screens();
    TDisplay display;
    display.Bounds = display.WorkArea = TRectF(0, 0, 1024, 768);
    int best = -1;
    for (int i = 0; i < screens.size(); ++i)
        if (best < 0 ||
            DistanceToRect(screens[i]->geometry(), p) < DistanceToRect(screens[best]->geometry(), p))
            best = i;
    if (best < 0) return display;
    QScreen* screen = screens[best];
    display.Index = best;
    display.Primary = screen == QGuiApplication::primaryScreen();
    display.Bounds = ToRectF(screen->geometry());
    display.WorkArea = ToRectF(screen->availableGeometry());
    display.Scale = float(screen->devicePixelRatio());
    return display;
}

TRectF TScreen::WorkAreaRect(const TPointF& point) {
    return DisplayFromPoint(point).WorkArea;
}

TSizeF TScreen::Size() {
    const TRectF r = WorkAreaRect({0, 0});
    return r.Size();
}

} // namespace tk
