#pragma once
// Shapes and other style objects: rectangles, ellipses, paths, text, named brushes, layouts and a
// shadow effect.

#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Interfaces.h"

namespace tk {

class TShape : public TControl {
  public:
    TK_CLASS(TShape)
    explicit TShape(TFmxObject* owner);
    TBrush* Fill() const { return FFill.get(); }
    TStrokeBrush* Stroke() const { return FStroke.get(); }
    TSizeF GetDefaultSize() const override { return TSizeF(50, 50); }
    // Wide enough for the shadows the shape paints.
    float PaintOverhang() const override;

  protected:
    // The local rectangle inset by half the stroke, so the stroke stays inside the bounds.
    TRectF ShapeRect() const;

  private:
    std::unique_ptr<TBrush> FFill;
    std::unique_ptr<TStrokeBrush> FStroke;
};

class TRectangle : public TShape {
  public:
    TK_CLASS(TRectangle)
    using TShape::TShape;
    float XRadius() const { return FXRadius; }
    void SetXRadius(float v);
    float YRadius() const { return FYRadius; }
    void SetYRadius(float v);
    TCorners Corners() const { return FCorners; }
    void SetCorners(TCorners c);
    TCornerType CornerType() const { return FCornerType; }
    void SetCornerType(TCornerType t);
    TSides Sides() const { return FSides; }
    void SetSides(TSides s);

  protected:
    void Paint() override;

  private:
    float FXRadius = 0, FYRadius = 0;
    TCorners FCorners = AllCorners;
    TCornerType FCornerType = TCornerType::Round;
    TSides FSides = AllSides;
};

class TEllipse : public TShape {
  public:
    TK_CLASS(TEllipse)
    using TShape::TShape;

  protected:
    void Paint() override;
};

enum class TPathWrapMode { Original, Fit, Stretch, Tile };

class TPath : public TShape {
  public:
    TK_CLASS(TPath)
    explicit TPath(TFmxObject* owner);
    TPathData* Data() const { return FData.get(); }
    TPathWrapMode WrapMode() const { return FWrapMode; }
    void SetWrapMode(TPathWrapMode m);

  protected:
    void Paint() override;

  private:
    std::unique_ptr<TPathData> FData;
    TPathWrapMode FWrapMode = TPathWrapMode::Stretch;
};

class TText : public TControl, public ITextSettings {
  public:
    TK_CLASS(TText)
    TTextSettings* GetTextSettings() const override { return FTextSettings.get(); }
    explicit TText(TFmxObject* owner);
    std::string Text() const { return FText; }
    void SetText(const std::string& text);
    TTextSettings* TextSettings() const { return FTextSettings.get(); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TSizeF GetDefaultSize() const override { return TSizeF(50, 17); }

  protected:
    void Paint() override;
    void FitSize();

  private:
    std::string FText;
    std::unique_ptr<TTextSettings> FTextSettings;
    bool FAutoSize = false;
};

// A named brush in a style (a colour or gradient that controls look up).
class TBrushObject : public TFmxObject {
  public:
    TK_CLASS(TBrushObject)
    explicit TBrushObject(TFmxObject* owner);
    TBrush* Brush() const { return FBrush.get(); }

  private:
    std::unique_ptr<TBrush> FBrush;
};

// A control with no look of its own that groups and aligns children.
class TLayout : public TControl {
  public:
    TK_CLASS(TLayout)
    explicit TLayout(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(50, 50); }
};

// A soft shadow painted behind its parent control's rectangle.
class TShadowEffect : public TFmxObject {
  public:
    TK_CLASS(TShadowEffect)
    using TFmxObject::TFmxObject;
    float Distance() const { return FDistance; }
    void SetDistance(float v) { FDistance = v; }
    float Direction() const { return FDirection; } // degrees, 45 = down right
    void SetDirection(float v) { FDirection = v; }
    float Softness() const { return FSoftness; }
    void SetSoftness(float v) { FSoftness = v; }
    float Opacity() const { return FOpacity; }
    void SetOpacity(float v) { FOpacity = v; }
    TAlphaColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TAlphaColor c) { FShadowColor = c; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    // How far the shadow reaches past the rectangle it shadows.
    float Reach() const;
    // Paints the shadow of `rect` (local coordinates of the parent) before the parent paints.
    void PaintShadow(TCanvas& canvas, const TRectF& rect, float opacity) const;

  private:
    float FDistance = 3, FDirection = 45, FSoftness = 0.3f, FOpacity = 0.6f;
    TAlphaColor FShadowColor = TAlphaColors::Black;
    bool FEnabled = true;
};

} // namespace tk
