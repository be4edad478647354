#pragma once
// Controls: float geometry, alignment with margins and padding, opacity, visibility, enablement,
// hit testing, focus, mouse capture and hover, painting through TCanvas; and styled controls, whose
// look is a copy of a style. The placement by Align is FMX.Align.h; the paint pass is
// FMX.Controls.Painting.cpp, the styled controls FMX.Controls.Styled.cpp.

#include "toolkit/FMX.Align.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Input.h"
#include "toolkit/FMX.Interfaces.h"
#include "toolkit/FMX.Types.h"

#include <functional>
#include <initializer_list>

namespace tk {

class TCanvas;
class TControl;

// Pointer shapes a control asks the window for; Default shows the parent's.
enum class TCursor { Default, Arrow, IBeam, Cross, HandPoint, SizeWE, SizeNS, HSplit, VSplit };
std::vector<std::string> CursorNames();

// What a control needs of the object at the top of its tree (a form): drawing surface and scale.
class IScene {
  public:
    virtual ~IScene() = default;
    virtual TCanvas* GetCanvas() const = 0;
    virtual float GetSceneScale() const = 0;
    virtual void AddUpdateRect(const TRectF& rect) = 0;
    virtual TPointF LocalToScreen(const TPointF& p) const = 0;
    virtual TPointF ScreenToLocal(const TPointF& p) const = 0;
};

// Focus, capture and hover of one tree.
class IRoot {
  public:
    virtual ~IRoot() = default;
    virtual TControl* GetFocused() const = 0;
    virtual void SetFocused(TControl* control) = 0;
    virtual TControl* GetCaptured() const = 0;
    virtual void SetCaptured(TControl* control) = 0;
    virtual TControl* GetHovered() const = 0;
    // Drops every reference the root keeps to a control that leaves the tree.
    virtual void ControlRemoved(TControl* control) = 0;
    // A control's cursor or hint changed: the root shows them when that control is under the pointer.
    virtual void CursorChanged() {}
};

// A non-control parent that aligns its controls (a form).
class IAlignRoot {
  public:
    virtual ~IAlignRoot() = default;
    virtual void Realign() = 0;
};

using TNotifyEvent = std::function<void(TFmxObject* sender)>;
using TMouseEvent = std::function<void(TFmxObject*, TMouseButton, TShiftState, float x, float y)>;
using TMouseMoveEvent = std::function<void(TFmxObject*, TShiftState, float x, float y)>;
using TMouseWheelEvent = std::function<void(TFmxObject*, TShiftState, int delta, bool& handled)>;
using TKeyEvent = std::function<void(TFmxObject*, uint16_t& key, char32_t& keyChar, TShiftState)>;
using TPaintEvent = std::function<void(TFmxObject*, TCanvas&, const TRectF&)>;

// The children of an object that are controls, in child order, kept up to date as children come
// and go: appending or removing the last child is O(1), other changes rebuild on the next read.
class TControlList {
  public:
    const std::vector<TControl*>& Get(const std::vector<TFmxObject*>& children) const;
    void Added(const std::vector<TFmxObject*>& children, TControl* control);
    // By address: a control being destroyed may already be a plain TFmxObject. Answers where it
    // stood among the controls, -1 when that is not known.
    int Removed(const TFmxObject* object);
    void Invalidate() { FValid = false; }

    // What every parent of controls (a control, a form) does as a child joins: lists a control, gives
    // it the next tab order and its enabled state, realigns when it is aligned, then paints it.
    template <class TRealign> void Join(const TFmxObject& parent, TFmxObject* child, TRealign realign);
    // ... and as a child leaves: unlists a control and has the root forget it; unless the parent is
    // being destroyed, realign(control, index) places the rest (index: where it stood among the
    // controls, -1 when not known) and the scene repaints the place the control had.
    template <class TRealign>
    void Leave(const TFmxObject& parent, TFmxObject* child, IRoot* root, IScene* scene, TRealign realign);

  private:
    mutable std::vector<TControl*> FControls;
    mutable bool FValid = true;
};

// The focusable controls among `controls` and below them, depth first. Siblings go by TabOrder when
// any of them was given one, else in reading order: top to bottom, then left to right (controls
// aligned to the bottom are added bottom first).
std::vector<TControl*> TabListOf(const std::vector<TControl*>& controls);

// Disabled controls are drawn at this share of their opacity.
inline constexpr float DisabledOpacity = 0.6f;

class TControl : public TFmxObject, public IContainerSize {
  public:
    TK_CLASS(TControl)
    explicit TControl(TFmxObject* owner);
    ~TControl() override;
    TSizeF GetContainerSize() const override { return FSize->Size(); }

    // Geometry (local coordinates of the parent)
    TPosition* Position() const { return FPosition.get(); }
    TControlSize* Size() const { return FSize.get(); }
    float Width() const { return FSize->Width(); }
    float Height() const { return FSize->Height(); }
    void SetWidth(float v) { FSize->SetWidth(v); }
    void SetHeight(float v) { FSize->SetHeight(v); }
    void SetBounds(float x, float y, float w, float h);
    TRectF BoundsRect() const;
    TRectF LocalRect() const { return TRectF(0, 0, Width(), Height()); }
    TBounds* Margins() const { return FMargins.get(); }
    TBounds* Padding() const { return FPadding.get(); }
    TAlignLayout Align() const { return FAlign; }
    void SetAlign(TAlignLayout align);
    float RotationAngle() const { return FRotationAngle; }
    void SetRotationAngle(float degrees);
    // The default size a new control takes.
    virtual TSizeF GetDefaultSize() const { return TSizeF(0, 0); }

    // Coordinates: "absolute" is the scene's (the form's client area), "screen" adds the window.
    TMatrix LocalMatrix() const;
    TMatrix AbsoluteMatrix() const;
    TPointF LocalToAbsolute(const TPointF& p) const { return AbsoluteMatrix().Transform(p); }
    TPointF AbsoluteToLocal(const TPointF& p) const { return AbsoluteMatrix().Inverse().Transform(p); }
    TRectF AbsoluteRect() const { return AbsoluteMatrix().TransformRect(LocalRect()); }
    TPointF LocalToScreen(const TPointF& p) const;
    TPointF ScreenToLocal(const TPointF& p) const;
    TControl* ParentControl() const;
    IScene* Scene() const;
    IRoot* RootInterface() const;
    TCanvas* Canvas() const; // the canvas being painted on, else the scene's

    // Appearance and state
    float Opacity() const { return FOpacity; }
    void SetOpacity(float v);
    // The opacity with the parents', and DisabledOpacity's when not effectively enabled.
    float AbsoluteOpacity() const;
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    bool ParentedVisible() const; // visible with all parents
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool AbsoluteEnabled() const { return FAbsoluteEnabled; }
    void RecalcEnabled();
    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool v) {
        FHitTest = v;
        FHitTestSet = true;
    }
    // True once HitTest was set (by code or a layout) rather than left at its default.
    bool HitTestSet() const { return FHitTestSet; }
    bool ClipChildren() const { return FClipChildren; }
    void SetClipChildren(bool v);
    bool CanFocus() const { return FCanFocus; }
    void SetCanFocus(bool v) { FCanFocus = v; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v) { FTabStop = v; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int v) {
        FTabOrder = v;
        FTabOrderSet = true;
    }
    // True once TabOrder was set (by code or a layout) rather than left at the order of adding.
    bool TabOrderSet() const { return FTabOrderSet; }
    // The order of adding, which a set TabOrder overrides.
    void SetDefaultTabOrder(int v) {
        if (!FTabOrderSet) FTabOrder = v;
    }
    bool IsMouseOver() const { return FIsMouseOver; }
    bool IsFocused() const;
    bool IsPressed() const { return FPressed; }
    bool IsVisibleAndEnabled() const { return ParentedVisible() && AbsoluteEnabled(); }
    // Parts of a style copy: painted, never the target of the mouse themselves.
    bool Locked() const { return FLocked; }
    void SetLocked(bool v) { FLocked = v; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);
    // The first cursor other than Default up the parent chain (Default when none asks for one).
    TCursor InheritedCursor() const;
    // The text shown beside the pointer while it rests on the control; the first non-empty one up
    // the parent chain counts.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& hint);
    std::string InheritedHint() const;

    // Layout
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdating > 0; }
    void Realign();
    void Repaint();
    // The direct children that are controls; changes as children are added or removed.
    const std::vector<TControl*>& Controls() const { return FControls.Get(Children()); }

    // Focus and capture
    bool SetFocus();
    void ResetFocus();
    void Capture();
    void ReleaseCapture();
    // Focusable controls below this one in tab order (depth first, sorted by TabOrder).
    std::vector<TControl*> TabList() const;

    // Hit testing: the topmost visible, enabled control with HitTest at a point of the scene.
    virtual TControl* ObjectAtPoint(const TPointF& absolute);
    virtual bool PointInObject(float localX, float localY) const {
        return LocalRect().Contains({localX, localY});
    }

    // Painting; the scene calls PaintTree with the canvas in scene coordinates. Controls whose
    // bounds miss `clip` (scene coordinates) are neither prepared nor painted.
    void PaintTree(TCanvas& canvas);
    void PaintTree(TCanvas& canvas, const TRectF& clip);
    void PrepareTree(const TRectF& clip);
    // Work a control does before a paint pass reaches it (styled controls apply their style).
    virtual void PrepareForPaint() {}
    // How far the paint of a control may reach past its bounds (strokes, focus frames, shadows).
    virtual float PaintOverhang() const { return 8; }
    // Where the last paint put this control (scene coordinates; empty before its first paint).
    TRectF PaintedRect() const { return FPaintedRect; }

    // Input entry points; the form calls them with local coordinates.
    virtual void MouseDown(TMouseButton button, TShiftState shift, float x, float y);
    virtual void MouseMove(TShiftState shift, float x, float y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, float x, float y);
    virtual void MouseWheel(TShiftState shift, int delta, bool& handled);
    virtual void MouseClick(TMouseButton button, TShiftState shift, float x, float y);
    virtual void Click();
    virtual void DblClick();
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift);
    virtual void KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift);
    virtual void DialogKey(uint16_t& key, TShiftState shift);
    // A right-button release over the control (or a child that did not answer): shows the
    // control's context menu at the screen point and answers true, or answers false, and the form
    // asks the parent next.
    virtual bool ShowContextMenu(const TPointF& screenPoint) {
        (void)screenPoint;
        return false;
    }

    TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnEnter, OnExit, OnResize, OnResized;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TKeyEvent OnKeyDown, OnKeyUp;
    TPaintEvent OnPaint, OnPainting;

  protected:
    virtual void Paint() {}
    virtual void Painting() {}
    virtual void AfterPaint() {}
    virtual void DoRealign();
    // An aligned child left; it stood at `index` among the controls (-1: not known). The default
    // realigns all children.
    virtual void RealignAfterRemoval(TControl& removed, int index);
    // Places the visible top-aligned controls from `first` on one below the other from `top`, as
    // the alignment would, without telling each of its move; one repaint of this control covers
    // them. For a stack of top-aligned children closing the gap of one that left.
    void RestackTopControls(int first, float top);
    // Realign must wait: disabled, updating, loading or being destroyed.
    bool RealignDeferred() const { return FDisableAlign || IsUpdating() || IsLoading() || IsDestroying(); }
    virtual void Resize() {}
    // The position changed, by code, alignment or an animation.
    virtual void PositionChanged() {}
    virtual void DoEndUpdate();
    virtual void EnabledChanged() {}
    virtual void VisibleChanged() {}
    // Subclasses that hold trigger animations react to state changes of their own properties.
    // Starts the trigger animations below this control that the property names.
    virtual void StateChanged(const std::string& property);
    void DoAddObject(TFmxObject* child) override;
    void DoRemoveObject(TFmxObject* child) override;
    void ChildOrderChanged() override { FControls.Invalidate(); }
    // Overrides call this: it keeps the cached parent control.
    void ParentChanged() override;
    void Loaded() override;
    void SetMouseOver(bool v);
    void SetPressed(bool v) { FPressed = v; }
    void ParentRealign();
    void PaintChildren(TCanvas& canvas);
    TCanvas* PaintingCanvas() const { return FPaintingCanvas; }

  private:
    void PaintTree(TCanvas& canvas, const TMatrix& absolute, const TRectF& clip);
    void PrepareTree(const TMatrix& absolute, const TRectF& clip);
    bool MissesClip(const TMatrix& absolute, const TRectF& clip) const;
    static bool ChildOutsideClip(const TControl& child, const TMatrix& parent, const TRectF& clip);
    void GeometryChanged();
    void SizeChanged();
    void InvalidateMatrix();

    std::unique_ptr<TPosition> FPosition;
    std::unique_ptr<TControlSize> FSize;
    std::unique_ptr<TBounds> FMargins, FPadding;
    TAlignLayout FAlign = TAlignLayout::None;
    TCursor FCursor = TCursor::Default;
    std::string FHint;
    float FRotationAngle = 0;
    float FOpacity = 1;
    bool FVisible = true, FEnabled = true, FAbsoluteEnabled = true, FHitTest = true;
    bool FClipChildren = false, FCanFocus = false, FTabStop = true;
    bool FIsMouseOver = false, FPressed = false, FLocked = false, FHitTestSet = false, FTabOrderSet = false;
    int FTabOrder = 0;
    int FUpdating = 0;
    bool FDisableAlign = false, FNeedAlign = false;
    TSizeF FLastClientSize;
    TCanvas* FPaintingCanvas = nullptr;
    TMatrix FPaintingMatrix;            // the absolute matrix while painting
    TRectF FPaintingClip;               // the scene area being painted
    TRectF FPaintedRect;                // where the last paint put this control (scene coordinates)
    TControl* FParentControl = nullptr; // the parent when it is a control (kept by ParentChanged)
    TControlList FControls;
};

template <class TRealign>
void TControlList::Join(const TFmxObject& parent, TFmxObject* child, TRealign realign) {
    auto* c = ClassCast<TControl>(child);
    if (!c) return;
    Added(parent.Children(), c);
    c->SetDefaultTabOrder(int(Get(parent.Children()).size()) - 1);
    c->RecalcEnabled();
    if (c->Align() != TAlignLayout::None) realign();
    c->Repaint();
}

template <class TRealign>
void TControlList::Leave(const TFmxObject& parent, TFmxObject* child, IRoot* root, IScene* scene,
                         TRealign realign) {
    const int index = Removed(child);
    auto* c = ClassCast<TControl>(child);
    if (!c) return;
    if (root) root->ControlRemoved(c);
    if (parent.IsDestroying()) return;
    realign(*c, index);
    if (scene && !c->PaintedRect().IsEmpty())
        scene->AddUpdateRect(c->PaintedRect().Inflated(c->PaintOverhang()));
}

// A control whose look is a copy of a style object, found by StyleLookup (or its default style
// name) in the form's style book, the active style book or the style-resource pool.
class TStyledControl : public TControl {
  public:
    TK_CLASS(TStyledControl)
    explicit TStyledControl(TFmxObject* owner);

    std::string StyleLookup() const { return FStyleLookup; }
    void SetStyleLookup(const std::string& name);
    // "T" dropped, lower case, plus "style": TPanel -> "panelstyle".
    virtual std::string GetDefaultStyleLookupName() const;
    // Looks the style up again before the next paint.
    virtual void NeedStyleLookup();
    // Replaces the style copy when a lookup is pending.
    virtual void ApplyStyleLookup();
    bool IsStyleLookupPending() const { return FNeedStyleLookup; }
    // The root of this control's style copy (nullptr without a style).
    TControl* ResourceLink() const { return FResourceLink; }
    // Case-insensitive search by style name inside the style copy.
    TFmxObject* FindStyleResource(const std::string& styleName) const;
    template <class T> bool FindStyleResource(const std::string& styleName, T*& out) const {
        out = dynamic_cast<T*>(FindStyleResource(styleName));
        return out != nullptr;
    }
    void PrepareForPaint() override;

  protected:
    // The style object to copy; the default looks StyleLookup, then the default name, up.
    virtual TFmxObject* GetStyleObject();
    virtual void ApplyStyle() {}
    virtual void FreeStyle();

  private:
    std::string FStyleLookup;
    TControl* FResourceLink = nullptr;
    bool FNeedStyleLookup = true;
    bool FApplyingStyle = false;
};

// Brings a freshly applied style to the control's present state: the trigger animations of each
// named Boolean property that is true run to their end at once.
void SettleStyleTriggers(TStyledControl& control, std::initializer_list<const char*> properties);

} // namespace tk
