#pragma once
// Scroll bars and the scroll box: a viewport over a content control that holds the box's children,
// with a scroll bar for each direction the content overflows.

#include "toolkit/FMX.StdCtrls.h"

namespace tk {

// A bar whose thumb shows the viewport's share and place in a range. Value runs from Min to
// Max - ViewportSize.
class TScrollBar : public TStyledControl {
  public:
    TK_CLASS(TScrollBar)
    explicit TScrollBar(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(150, 10); }
    // "hscrollbarstyle" or "vscrollbarstyle" by orientation.
    std::string GetDefaultStyleLookupName() const override;

    float Min() const { return FMin; }
    void SetMin(float v);
    float Max() const { return FMax; }
    void SetMax(float v);
    float ViewportSize() const { return FViewportSize; }
    void SetViewportSize(float v);
    float Value() const { return FValue; }
    void SetValue(float v);
    float SmallChange() const { return FSmallChange; }
    void SetSmallChange(float v) { FSmallChange = v; }
    TOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TOrientation o);
    // The largest Value (Min when the viewport covers the range).
    float MaxValue() const;
    // Where the thumb sits, in local coordinates.
    TRectF ThumbRect() const;
    TNotifyEvent OnChange;

    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseWheel(TShiftState shift, int delta, bool& handled) override;
    static constexpr float MinThumbSize = 12;

  protected:
    void ApplyStyle() override;
    void FreeStyle() override;
    void DoRealign() override;

  private:
    TRectF TrackRect() const; // local coordinates
    float Along(float x, float y) const { return FOrientation == TOrientation::Horizontal ? x : y; }
    void UpdateThumb();
    float FMin = 0, FMax = 100, FViewportSize = 0, FValue = 0, FSmallChange = 1;
    TOrientation FOrientation = TOrientation::Horizontal;
    TControl* FThumb = nullptr;
    bool FDragging = false;
    float FDragOffset = 0; // the pointer's distance from the thumb's start
};

// The control that holds a scroll box's children and moves under the viewport.
class TScrollContent : public TControl {
  public:
    TK_CLASS(TScrollContent)
    explicit TScrollContent(TFmxObject* owner);
    // The box fits the content to its rows and to the viewport: a change of height alone leaves a
    // stack of top-aligned rows where it is.
    void SetBoundsByBox(float x, float y, float width, float height);

  protected:
    void DoRealign() override;
    void ChildrenChanged() override;
    // A child being freed may be no control any more when it leaves: realign here for it.
    void DoRemoveObject(TFmxObject* child) override;
    // A row leaving a stack of top-aligned rows moves only the rows below it up: a list of
    // thousands of rows loses one at the cost of one.
    void RealignAfterRemoval(TControl& removed, int index) override;

  private:
    // At the last realign every visible aligned child was aligned to the top, in this area.
    bool FTopStack = false;
    TRectF FStackArea;
    bool FSizingByBox = false;
};

using TCalcContentBoundsEvent = std::function<void(TFmxObject* sender, TRectF& contentBounds)>;
using TViewportChangeEvent =
    std::function<void(TFmxObject* sender, const TPointF& oldPosition, const TPointF& newPosition)>;

class TScrollBox : public TStyledControl, public IContent {
  public:
    TK_CLASS(TScrollBox)
    explicit TScrollBox(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(200, 200); }

    TScrollContent* Content() const { return FContent; }
    TScrollBar* HScrollBar() const { return FHScrollBar; }
    TScrollBar* VScrollBar() const { return FVScrollBar; }
    // Hidden bars take no room; with AutoHide a bar shows only while its direction overflows.
    bool ShowScrollBars() const { return FShowScrollBars; }
    void SetShowScrollBars(bool v);
    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool v);

    // The content's point at the viewport's top left, kept inside the content.
    TPointF ViewportPosition() const { return FViewport; }
    void SetViewportPosition(const TPointF& p);
    // Moves the content by (dx, dy): a negative dy shows what lies further down.
    void ScrollBy(float dx, float dy);
    // The rectangle the children take (from 0, 0), as the content-bounds step left it.
    TRectF ContentBounds() const { return FContentBounds; }
    // The viewport's size: the box less its padding and the visible bars.
    TSizeF ViewportSize() const;
    // Recomputes the content bounds and the bars now (painting does it when something changed).
    void UpdateContent();
    // Pixels per wheel notch.
    static constexpr float WheelStep = 48;

    TFmxObject* GetContentParent() const override { return const_cast<TScrollBox*>(this); }
    TFmxObject* GetContentObject() const override { return FContent; }
    int GetContentChildCount() const override { return FContent->ChildrenCount(); }
    void ContentChanged() override;

    void MouseWheel(TShiftState shift, int delta, bool& handled) override;
    void PrepareForPaint() override;
    TCalcContentBoundsEvent OnCalcContentBounds;
    TViewportChangeEvent OnViewportPositionChange;
    static constexpr float BarSize = 10;

  protected:
    // The children's bounds with their margins, from (0, 0).
    TRectF ChildrenBounds() const;
    // The last say on the content bounds; the default asks OnCalcContentBounds.
    virtual void DoCalcContentBounds(TRectF& bounds);
    virtual void ViewportPositionChange(const TPointF& oldPosition, const TPointF& newPosition);
    void DoAddObject(TFmxObject* child) override;
    void DoRealign() override;
    void ApplyStyle() override;

  private:
    void PlaceBars(bool horizontal, bool vertical);
    // Keeps the viewport inside the content and moves content and bars to it.
    void MoveViewport(const TPointF& wanted);
    TScrollContent* FContent = nullptr;
    TScrollBar *FHScrollBar = nullptr, *FVScrollBar = nullptr;
    bool FShowScrollBars = true, FAutoHide = true;
    bool FUpdating = false, FContentDirty = true;
    TPointF FViewport;
    TRectF FContentBounds;
};

} // namespace tk
