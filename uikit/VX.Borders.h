#pragma once
// Four integer sides with a change notification: the borders of a control and the cut margins of a
// picture.

#include "toolkit/FMX.Geometry.h"
#include "uikit/VX.Persistent.h"

namespace vx {

enum class TvxBorderStyle {
    sbsNone,
    sbsSingle,
    sbsEdit,
    sbsGroup,
    sbsFrame3D,
    sbsList,
    sbsBorder,
    sbsCombo,
    sbsPopup
};

class TvxCustomBorders : public TvxPersistent {
  public:
    TK_CLASS(TvxCustomBorders)
    int Left() const { return FRect.Left; }
    int Top() const { return FRect.Top; }
    int Right() const { return FRect.Right; }
    int Bottom() const { return FRect.Bottom; }
    void SetLeft(int value) { SetSide(FRect.Left, value); }
    void SetTop(int value) { SetSide(FRect.Top, value); }
    void SetRight(int value) { SetSide(FRect.Right, value); }
    void SetBottom(int value) { SetSide(FRect.Bottom, value); }
    const tk::TRect& Rect() const { return FRect; }
    bool AllZero() const { return FRect == tk::TRect(); }

  protected:
    // Into other borders: the sides, with Changed on the destination when they differ.
    bool AssignTo(tk::TPersistent* dest) const override;
    // Without change notification.
    tk::TRect& RectField() { return FRect; }

  private:
    void SetSide(int& side, int value);
    tk::TRect FRect;
};

class TvxBorders : public TvxCustomBorders {
  public:
    TK_CLASS(TvxBorders)
    // Each side scaled by multiplier / divisor (rounded), without change notification; a divisor of 0
    // leaves them.
    void ChangeScale(int multiplier, int divisor);
};

} // namespace vx
