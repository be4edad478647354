/*
 * Declares three value types that keep their data private and expose getter and setter pairs,
 * which their metaclasses publish as properties. Every single-field setter rebuilds the whole
 * value and goes through one compare-and-notify path. OnChange therefore fires after the new value
 * is stored, and only when that value differs. Owners hook in by assigning OnChange; left empty,
 * changes are silent.
 */
#pragma once
// Small persistent value objects of a control: four sides, a position and a size, each telling
// its owner of a change.

#include "toolkit/FMX.Types.h"

#include <functional>

namespace tk {

// Four sides (margins, padding) with a change notification.
class TBounds : public TPersistent {
  public:
    TK_CLASS(TBounds)
    TBounds() = default;
    TBounds(float l, float t, float r, float b) : FLeft(l), FTop(t), FRight(r), FBottom(b) {}
    float Left() const { return FLeft; }
    float Top() const { return FTop; }
    float Right() const { return FRight; }
    float Bottom() const { return FBottom; }
    void SetLeft(float v) { Change(FLeft, v); }
    void SetTop(float v) { Change(FTop, v); }
    void SetRight(float v) { Change(FRight, v); }
    void SetBottom(float v) { Change(FBottom, v); }
    void SetRect(float l, float t, float r, float b);
    // The four side widths packed into a TRectF's fields, not a rectangle: Right and Bottom are
    // insets from those edges.
    TRectF Rect() const { return TRectF(FLeft, FTop, FRight, FBottom); }
    // Only exactly zero on all four sides counts as empty; negative sides do not.
    bool Empty() const { return FLeft == 0 && FTop == 0 && FRight == 0 && FBottom == 0; }
    TRectF PaddingRect(const TRectF& r) const;
    void Assign(const TPersistent* source) override;
    std::function<void()> OnChange;

  private:
    void Change(float& field, float v);
    float FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

class TPosition : public TPersistent {
  public:
    TK_CLASS(TPosition)
    float X() const { return FPoint.X; }
    float Y() const { return FPoint.Y; }
    // Keeps the other coordinate and goes through SetPoint, so only a real change notifies.
    void SetX(float v) { SetPoint({v, FPoint.Y}); }
    void SetY(float v) { SetPoint({FPoint.X, v}); }
    TPointF Point() const { return FPoint; }
    void SetPoint(const TPointF& p);
    void Assign(const TPersistent* source) override;
    std::function<void()> OnChange;

  private:
    TPointF FPoint;
};

class TControlSize : public TPersistent {
  public:
    TK_CLASS(TControlSize)
    float Width() const { return FSize.cx; }
    float Height() const { return FSize.cy; }
    void SetWidth(float v) { SetSize({v, FSize.cy}); }
    void SetHeight(float v) { SetSize({FSize.cx, v}); }
    TSizeF Size() const { return FSize; }
    void SetSize(const TSizeF& s);
    void Assign(const TPersistent* source) override;
    std::function<void()> OnChange;

  private:
    TSizeF FSize;
};

} // namespace tk
