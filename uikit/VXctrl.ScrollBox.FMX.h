#pragma once
// The kit's vertical scroll box: keeps the focused control in view and can keep room on the right
// for its scroll bar, so rows do not change width when the bar comes and goes.

#include "toolkit/FMX.ScrollBox.h"

namespace vx {

class TvxScrollBox : public tk::TScrollBox {
  public:
    TK_CLASS(TvxScrollBox)
    static constexpr const char* DefaultStyleLookup = "vx.scrollbox.style";
    // The room kept without a scroll bar: the platform's overlay indicators take 7 pixels on Linux.
    static constexpr float PlatformMarginSize = 7;

    explicit TvxScrollBox(tk::TFmxObject* owner);
    ~TvxScrollBox() override;

    bool AutoScrollFocus() const { return FAutoScrollFocus; }
    void SetAutoScrollFocus(bool v);
    bool AutoScrollMargin() const { return FAutoScrollMargin; }
    void SetAutoScrollMargin(bool v);

    void ScrollInView(tk::TControl* control) { ScrollIntoView(control, false); }
    // Scrolls the least that shows the control (its top first when it does not fit), or brings its
    // top to the top with scrollToTop.
    void ScrollIntoView(tk::TControl* control, bool scrollToTop);
    // The same for a rectangle in the viewport's coordinates (0, 0 is the viewport's top left).
    void ScrollIntoView(tk::TRectF rect, bool scrollToTop);
    // Look-ahead: moving down keeps nextDiff pixels below the rectangle in view, moving up prevDiff
    // above it; the direction is that of the rectangle's last move.
    void ScrollIntoView(tk::TRectF rect, float prevDiff, float nextDiff);
    void ResetToTop();

    // A box with its scroll bars switched off has no vertical bar.
    bool HasVScrollBar() const { return VScrollBar() && ShowScrollBars(); }
    float GetVScrollBarSize() const;
    // The room AutoScrollMargin keeps: none while the bar shows, its width while it is hidden.
    float GetAutoMarginSize() const;
    // The nearest kit scroll box among the parents of a control; nullptr otherwise.
    static TvxScrollBox* GetParentScrollBox(tk::TFmxObject* object);

    tk::TControl* ObjectAtPoint(const tk::TPointF& absolute) override;
    void PrepareForPaint() override;
    tk::TNotifyEvent OnPrepareForPaint;

  protected:
    void DoCalcContentBounds(tk::TRectF& bounds) override;

  private:
    void Subscribe();
    void Unsubscribe();
    void FocusChanged(const tk::TFormChangingFocusControl& message);
    // ScrollInView, unless the control or the box is being loaded or the box is going.
    void SafeScrollInView(tk::TControl* control);
    // The rectangle of a control in the viewport's coordinates.
    tk::TRectF ViewportRectOf(const tk::TControl& control) const;
    // How far to move so that [low, high] shows in a viewport of `size` (0 when it shows).
    static float OffsetToShow(float low, float high, float size);
    float VerticalLookAhead(const tk::TRectF& rect, float prevDiff, float nextDiff);

    bool FAutoScrollFocus = false, FAutoScrollMargin = false;
    int FFocusSubscription = 0;
    float FLastScrollPosition = 0, FLastScrollDir = -1;
};

} // namespace vx
