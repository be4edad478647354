#pragma once
// Forms (one native window each, which only forwards input and shows the painted tree) and the
// screen's list of forms. The form's painting and input are FMX.Forms.Painting.cpp and
// FMX.Forms.Input.cpp, its native window FMX.Forms.Qt.cpp.

#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.EventHandlers.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Messages.h"

#include <functional>
#include <memory>

namespace tk {

class TCommonCustomForm;
class TFormWindow; // the native window, private to the toolkit
struct TFormWindowDeleter {
    void operator()(TFormWindow* window) const;
};
class TStyleBook;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7, mrClose = 8, mrHelp = 9, mrTryAgain = 10, mrContinue = 11,
                              mrAll = 12, mrNoToAll = 13, mrYesToAll = 14;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormPosition { Designed, Default, ScreenCenter, DesktopCenter, MainFormCenter, OwnerFormCenter };
enum class TFmxFormBorderStyle { None, Single, Sizeable, ToolWindow, SizeToolWin };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TBorderIconFlag : uint32_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint32_t;
enum TFormStateFlag : uint32_t { fsShowing = 1, fsModal = 2, fsActivated = 4 };

// Sent (through the default manager) just before a form becomes visible; the form state holds Showing.
class TFormBeforeShownMessage : public TMessage<TCommonCustomForm*> {
    using TMessage::TMessage;
};

// Sent twice around a focus change: before it (IsChanged false) and after it (IsChanged true).
class TFormChangingFocusControl : public TMessageBase {
  public:
    TFormChangingFocusControl(TControl* previous, TControl* next, bool changed)
        : PreviousFocusedControl(previous), NewFocusedControl(next), IsChanged(changed) {}
    TControl* PreviousFocusedControl;
    TControl* NewFocusedControl;
    bool IsChanged;
};

// Runs in ShowModal before the window shows (a kit's modal callbacks pump the loop here); a modal
// result set meanwhile ends the run without showing the window.
using TModalShowHook = std::function<void(TCommonCustomForm& form)>;
void SetModalShowHook(TModalShowHook hook);

using TCloseEvent = std::function<void(TFmxObject*, TCloseAction&)>;
using TCloseQueryEvent = std::function<void(TFmxObject*, bool&)>;

class TCommonCustomForm : public TFmxObject,
                          public IRoot,
                          public IScene,
                          public IAlignRoot,
                          public IEventHandlerRoot,
                          public IContainerSize {
  public:
    TK_CLASS(TCommonCustomForm)
    TSizeF GetContainerSize() const override { return FClientSize; }
    // An empty form (the layout-less constructor; subclasses load their layout with LoadLayout).
    explicit TCommonCustomForm(TFmxObject* owner);
    ~TCommonCustomForm() override;
    static TCommonCustomForm* CreateNew(TFmxObject* owner) { return new TCommonCustomForm(owner); }
    bool IsRoot() const override { return true; }
    // Popup forms close on TScreen::ClosePopupForms.
    virtual bool IsPopupForm() const { return false; }

    // Reads a layout in the text format into this form (properties and child objects); its event
    // lines bind the handlers registered here beforehand.
    void LoadLayout(const std::string& text);
    TEventHandlers& EventHandlers() override { return FEventHandlers; }

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    float ClientWidth() const { return FClientSize.cx; }
    float ClientHeight() const { return FClientSize.cy; }
    void SetClientWidth(float w) { SetClientSize({w, FClientSize.cy}); }
    void SetClientHeight(float h) { SetClientSize({FClientSize.cx, h}); }
    void SetClientSize(const TSizeF& size);
    float Left() const { return FLeft; }
    float Top() const { return FTop; }
    void SetLeft(float v) { SetBoundsF(v, FTop, FClientSize.cx, FClientSize.cy); }
    void SetTop(float v) { SetBoundsF(FLeft, v, FClientSize.cx, FClientSize.cy); }
    virtual void SetBounds(int left, int top, int width, int height);
    virtual void SetBoundsF(float left, float top, float width, float height);
    TRectF BoundsF() const { return TRectF(TPointF(FLeft, FTop), FClientSize.cx, FClientSize.cy); }
    TSizeF MinSize() const { return FMinSize; }
    void SetMinSize(const TSizeF& s);
    // The minimum size, though never more than the work area of the form's display: a window that
    // cannot be made smaller than the screen would have its edges off it.
    TSizeF MinSizeOnScreen() const;
    TFormPosition Position() const { return FPosition; }
    void SetPosition(TFormPosition p) { FPosition = p; }
    TFmxFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFmxFormBorderStyle s);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState s) { FWindowState = s; }
    TBrush* Fill() const { return FFill.get(); }
    TBounds* Padding() const { return FPadding.get(); }
    TStyleBook* StyleBook() const { return FStyleBook; }
    void SetStyleBook(TStyleBook* book);
    uint32_t FormState() const { return FFormState; }

    // Showing and closing
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void BringToFront();
    void Activate();
    bool Active() const;
    virtual bool CloseQuery();
    // Asks CloseQuery, then DoClose; hides, frees (later) or does nothing as the action says.
    void Close();
    // Hides the form and frees it after the current event has returned (after its modal run).
    void Release() override;
    virtual TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult r) { FModalResult = r; }
    bool IsModal() const { return (FFormState & fsModal) != 0; }
    // The end of a modal run: close query and close handlers; answers the close action (caNone
    // clears the modal result again, so the run goes on).
    TCloseAction CloseModal();

    // Focus, capture, hover (IRoot)
    TControl* GetFocused() const override { return FFocused; }
    void SetFocused(TControl* control) override;
    TControl* GetCaptured() const override { return FCaptured; }
    void SetCaptured(TControl* control) override;
    TControl* GetHovered() const override { return FHovered; }
    void ControlRemoved(TControl* control) override;
    void CursorChanged() override;
    // The cursor the form shows: that of the control holding the capture, else of the one under
    // the pointer. WindowCursor: what the native window has (Default without one).
    TCursor Cursor() const { return FCursor; }
    TCursor WindowCursor() const;
    // The hint shown beside the pointer: that of the control under it (empty: none).
    const std::string& ShownHint() const { return FHint; }
    TControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TControl* control);
    TControl* Focused() const { return FFocused; }
    // Moves the focus to the next (or previous) control of the tab list, wrapping around.
    void SelectNext(bool forward = true);
    TPointF MousePos() const { return FMousePos; }
    void SetMousePos(const TPointF& p) { FMousePos = p; }

    // Scene (IScene): drawing into the form's own back buffer.
    TCanvas* GetCanvas() const override;
    float GetSceneScale() const override { return WindowScale(); }
    void AddUpdateRect(const TRectF& rect) override;
    TPointF LocalToScreen(const TPointF& p) const override { return p + TPointF(FLeft, FTop); }
    TPointF ScreenToLocal(const TPointF& p) const override { return p - TPointF(FLeft, FTop); }
    float WindowScale() const;
    void Realign() override;
    const std::vector<TControl*>& Controls() const { return FControls.Get(Children()); }
    TControl* ObjectAtPoint(const TPointF& client) const;
    // Paints the whole form (background and controls) at the given scale into a bitmap of the
    // client size times the scale.
    void PaintTo(TBitmap& target, float scale = 1);
    bool NeedsRepaint() const { return FNeedsRepaint; }
    // The area the next PaintWindow repaints (client coordinates); empty when nothing or everything
    // is due (see NeedsFullRepaint).
    TRectF DirtyRect() const { return FDirtyRect; }
    bool NeedsFullRepaint() const { return FNeedsRepaint && FFullRepaint; }
    // The paint pass: repaints the changed part of the back buffer (all of it when the size or
    // scale changed). The native window calls it before it shows the buffer.
    virtual void PaintWindow();
    const TBitmap* BackBuffer() const { return FBuffer.get(); }
    bool HasNativeWindow() const { return bool(FWindow); }
    // True while the native window is mapped on a screen, so that the screen shows it.
    bool WindowExposed() const;
    // A screenshot of the native window as the screen shows it (frame excluded); false when the form
    // has no exposed window or the platform cannot grab.
    bool GrabWindow(TBitmap& target) const;
    TFormWindow* NativeWindow() const { return FWindow.get(); }

    // Input, in client coordinates; the native window calls these, tests may too.
    virtual void MouseDown(TMouseButton button, TShiftState shift, float x, float y);
    virtual void MouseMove(TShiftState shift, float x, float y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, float x, float y);
    virtual void MouseWheel(TShiftState shift, int delta, bool& handled);
    virtual void MouseLeave();
    virtual void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift);
    virtual void KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift);
    // True while another form runs modal: this form then ignores mouse and keyboard, unless it
    // works while others are modal.
    bool InputBlocked() const;
    // A click on a blocked window: the form that runs modal comes forward, so the user finds it.
    void BringModalFormForward();
    virtual bool WorksWhenModal() const { return false; }
    // Set by whoever disables the window (the modal loop of a kit): the native window then drops
    // its mouse and wheel events, after the platform hook saw them.
    bool IgnoresMouseEvents() const { return FIgnoresMouseEvents; }
    void SetIgnoresMouseEvents(bool v);
    // Either of the two: mouse input of the native window is dropped.
    bool IgnoresMouse() const;
    // The mouse may reach the window again (a modal run ended, the window was enabled): once the
    // current event has returned, what is hot follows the pointer where the window system last saw
    // it, not where it was when the window stopped taking the mouse.
    void RecheckHoverSoon();

    // Notifications for subclasses
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    // A resize by the user through the window manager starts and, once no new size came for a
    // moment, ends.
    virtual void StartWindowResize() {}
    virtual void EndWindowResize() {}
    // The window's pixel ratio changed (it moved to another screen); a full repaint follows.
    virtual void ScaleChanged() {}
    virtual void CreateHandle() {}
    virtual void Resize() {}

    TNotifyEvent OnShow, OnHide, OnCreate, OnDestroy, OnActivate, OnDeactivate, OnResize;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TKeyEvent OnKeyDown, OnKeyUp;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

  protected:
    void DoAddObject(TFmxObject* child) override;
    void DoRemoveObject(TFmxObject* child) override;
    void Loaded() override;
    bool BusyForRelease() const override { return IsModal(); }
    void ChildOrderChanged() override { FControls.Invalidate(); }
    // Called by the native window.
    friend class TFormWindow;
    void WindowResized(float width, float height);
    void WindowMoved(float left, float top);
    void WindowActivated(bool active);
    void WindowScaleChanged();
    void WindowCloseRequested();
    void RecheckHover();
    // The frame the window manager put round the window (each side's width in its field).
    void WindowFramed(const TRectF& margins);

  private:
    // What a dispatched handler left alive; a null target counts as alive.
    struct TSurvivors {
        bool Form, Target;
        explicit operator bool() const { return Form && Target; }
    };
    // Calls a handler that may free this form or the target, and says which of them outlived it.
    template <class THandler> TSurvivors Dispatch(TFmxObject* target, THandler&& handler);
    bool CanTakeFocus(const TControl* control) const;
    void UpdateHover(TControl* now);
    void ShowCursorOf(const TControl* control);
    void HoldHint();
    // A right-button release: the control under the pointer, then its parents, may show a menu.
    void ShowContextMenuAt(const TPointF& client);
    void PrepareArea(const TRectF& area);
    TSize ClientPixels(float scale) const;
    void SizeToClient(TBitmap& target, float scale) const;
    void PaintArea(TBitmap& target, const TRectF& area, bool whole);
    TRectF DeviceAlignedDirtyRect(float scale) const;
    void PlaceOnShow();
    TRectF FittedOnScreen() const;
    TCommonCustomForm* OwnerWindowForm() const;
    void SyncWindowBorder();
    void CreateWindow();

    std::string FCaption;
    TSizeF FClientSize{640, 480};
    TSizeF FMinSize;
    float FLeft = 0, FTop = 0;
    TRectF FFrame; // the window manager's frame round the client area, each side's width (none known: 0)
    TFormPosition FPosition = TFormPosition::Designed;
    TFmxFormBorderStyle FBorderStyle = TFmxFormBorderStyle::Sizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TWindowState FWindowState = TWindowState::wsNormal;
    std::unique_ptr<TBrush> FFill;
    std::unique_ptr<TBounds> FPadding;
    TStyleBook* FStyleBook = nullptr;
    uint32_t FFormState = 0;
    bool FVisible = false;
    TModalResult FModalResult = mrNone;
    TControl* FFocused = nullptr;
    TControl* FCaptured = nullptr;
    TControl* FHovered = nullptr;
    TControl* FActiveControl = nullptr;
    TControl* FEntering = nullptr; // focused, but its enter waits for the exit of the one before
    uint64_t FFocusChange = 0;     // counts the focus changes, so that one sees a later one it caused
    TCursor FCursor = TCursor::Default;
    std::string FHint;
    bool FHintHeld = false; // hidden by a key, a press, a scroll or a resize until the pointer moves
    TPointF FMousePos;
    TSizeF FLastClientSize;
    bool FNeedsRepaint = true;
    bool FFullRepaint = true;
    bool FIgnoresMouseEvents = false;
    bool FDoubleClickDown = false; // the last press was the second of a double click
    bool FPointerInside = false;   // the pointer is at FMousePos, as far as the last input told
    TRectF FDirtyRect;             // united over the frame
    std::unique_ptr<TBitmap> FBuffer;
    std::unique_ptr<TFormWindow, TFormWindowDeleter> FWindow;
    TEventHandlers FEventHandlers;
    TControlList FControls;
};

class TCustomForm : public TCommonCustomForm {
  public:
    TK_CLASS(TCustomForm)
    using TCommonCustomForm::TCommonCustomForm;
};

class TForm : public TCustomForm {
  public:
    TK_CLASS(TForm)
    using TCustomForm::TCustomForm;
};

// One display of the desktop, in screen points.
struct TDisplay {
    int Index = 0;
    bool Primary = true;
    TRectF Bounds;
    TRectF WorkArea; // without panels and docks
    float Scale = 1;
};

// The forms that exist, in creation order, and the active one.
class TScreen {
  public:
    static const std::vector<TCommonCustomForm*>& Forms();
    static TCommonCustomForm* ActiveForm();
    static void SetActiveForm(TCommonCustomForm* form);
    // The work area of the display that holds the point (the whole screen without a display).
    static TRectF WorkAreaRect(const TPointF& point);
    // The display that holds the point, else the nearest one (a 1024 x 768 display without any).
    static TDisplay DisplayFromPoint(const TPointF& point);
    static TSizeF Size();
    // Closes every visible popup form.
    static void ClosePopupForms();
};

} // namespace tk
