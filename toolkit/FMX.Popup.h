#pragma once
// Popups: TCustomPopupForm, a borderless window that never takes the keyboard focus, placed beside
// a target control and kept on the screen's work area; and TPopup, a control whose content shows
// in such a window while it is open.

#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"

namespace tk {

enum class TPlacement {
    Bottom,
    Top,
    Left,
    Right,
    Center,
    BottomCenter,
    TopCenter,
    LeftCenter,
    RightCenter,
    Absolute,
    Mouse,
    MouseCenter
};
std::vector<std::string> PlacementNames();

// Limits of a size; 0 leaves a side free.
class TSizeConstraints : public TPersistent {
  public:
    TK_CLASS(TSizeConstraints)
    float MinWidth() const { return FMinWidth; }
    void SetMinWidth(float v) { FMinWidth = std::max(0.0f, v); }
    float MinHeight() const { return FMinHeight; }
    void SetMinHeight(float v) { FMinHeight = std::max(0.0f, v); }
    float MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(float v) { FMaxWidth = std::max(0.0f, v); }
    float MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(float v) { FMaxHeight = std::max(0.0f, v); }
    TSizeF Apply(const TSizeF& size) const;
    void Assign(const TPersistent* source) override;

  private:
    float FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// Where a popup of `size` goes for a target rectangle (screen coordinates): beside it as the
// placement says, flipped to the other side when it would leave the work area there, then moved
// inside the work area. For Absolute and the mouse placements the target's top left is the point.
TRectF PlacePopup(TPlacement placement, const TRectF& target, const TSizeF& size, const TPointF& offset,
                  const TRectF& workArea);

// Where a popup opens: the placement kind, the control it opens beside (a freed target is
// dropped), the rectangle and the offset.
class TPopupPlacement {
  public:
    TPlacement Placement() const { return FPlacement; }
    void SetPlacement(TPlacement p) { FPlacement = p; }
    TControl* PlacementTarget() const { return FPlacementTarget; }
    void SetPlacementTarget(TControl* target);
    // In the target's coordinates (empty: the whole target); in screen coordinates without a target
    // or for Absolute placement.
    TRectF PlacementRectangle() const { return FPlacementRectangle; }
    void SetPlacementRectangle(const TRectF& r) { FPlacementRectangle = r; }
    TPointF Offset() const { return FOffset; }
    void SetOffset(const TPointF& p) { FOffset = p; }
    // Takes the other's placement (its target only when it has one).
    void AssignPlacement(const TPopupPlacement& other);

  protected:
    explicit TPopupPlacement(TFmxObject& watcher) : FWatcher(watcher) {}
    ~TPopupPlacement() { SetPlacementTarget(nullptr); }
    TPopupPlacement(const TPopupPlacement&) = delete;
    TPopupPlacement& operator=(const TPopupPlacement&) = delete;
    // The watcher's Notification hands freed objects on.
    void PlacementFreed(TFmxObject* object) {
        if (object == FPlacementTarget) FPlacementTarget = nullptr;
    }

  private:
    TFmxObject& FWatcher;
    TPlacement FPlacement = TPlacement::Bottom;
    TControl* FPlacementTarget = nullptr;
    TRectF FPlacementRectangle;
    TPointF FOffset;
};

class TCustomPopupForm : public TCustomForm, public TPopupPlacement {
  public:
    TK_CLASS(TCustomPopupForm)
    // Owner, the style book its controls use, the control it opens beside, and whether it frees
    // itself (later) once closed.
    TCustomPopupForm(TFmxObject* owner, TStyleBook* styleBook = nullptr, TControl* placementTarget = nullptr,
                     bool autoFree = true);
    ~TCustomPopupForm() override;
    bool IsPopupForm() const override { return true; }
    // A popup works while another window runs modal unless the form it opens for is blocked: a
    // combo's list in a modal dialog takes the mouse, a list of the window behind it does not.
    bool WorksWhenModal() const override;
    // The form the popup opens for: its placement target's, else the first form among its owners.
    const TCommonCustomForm* HomeForm() const;

    // The content's size; the window adds the padding around it.
    TSizeF Size() const { return FSize; }
    void SetSize(const TSizeF& size);
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    bool AutoFree() const { return FAutoFree; }
    void SetAutoFree(bool v) { FAutoFree = v; }
    // The target rectangle in screen coordinates.
    TRectF TargetScreenRect() const;
    // Places the window for the target, the size and the work area.
    void ApplyPlacement();

    // Closes as a form does (close query, close event); true when the form is no longer showing.
    bool Close();
    void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) override;
    void DoClose(TCloseAction& action) override;
    // Told once the form has closed (hidden or about to be freed).
    TNotifyEvent OnAfterClose;

  protected:
    void Notification(TFmxObject* component, TOperation operation) override;

  private:
    TSizeF FSize{100, 100};
    std::unique_ptr<TSizeConstraints> FConstraints;
    bool FAutoFree = true;
};

// A control shown in a popup form while open: Popup moves it into a new popup form beside its
// placement target (its parent when none is set); closing moves it back, hidden.
class TPopup : public TStyledControl, public TPopupPlacement {
  public:
    TK_CLASS(TPopup)
    explicit TPopup(TFmxObject* owner);
    ~TPopup() override;
    TSizeF GetDefaultSize() const override { return TSizeF(160, 120); }

    void Popup(bool showModal = false);
    void ClosePopup();
    bool IsOpen() const { return FPopupForm != nullptr; }
    TCustomPopupForm* PopupForm() const { return FPopupForm; }
    // Opening and closing: the visibility follows the popup.
    void SetVisible(bool v) override;

    float HorizontalOffset() const { return Offset().X; }
    void SetHorizontalOffset(float v) { SetOffset({v, Offset().Y}); }
    float VerticalOffset() const { return Offset().Y; }
    void SetVerticalOffset(float v) { SetOffset({Offset().X, v}); }
    // The popup's own style book (else its form's).
    TStyleBook* StyleBook() const { return FStyleBook; }
    void SetStyleBook(TStyleBook* book) { FStyleBook = book; }
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    TModalResult ModalResult() const { return FModalResult; }

    TNotifyEvent OnPopup, OnClosePopup;

  protected:
    // Makes the form the popup opens in.
    virtual TCustomPopupForm* CreatePopupForm();
    virtual void DoPopup();
    virtual void DoClosePopup();
    void Notification(TFmxObject* component, TOperation operation) override;

  private:
    void PopupFormClosed();
    void SetOwnVisible(bool v);
    TCustomPopupForm* FPopupForm = nullptr;
    TFmxObject* FSavedParent = nullptr;
    int FSavedIndex = -1;
    TAlignLayout FSavedAlign = TAlignLayout::None;
    TPointF FSavedPosition;
    TStyleBook* FStyleBook = nullptr;
    std::unique_ptr<TSizeConstraints> FConstraints;
    TModalResult FModalResult = mrNone;
    bool FSettingVisible = false;
};

// The screen position of the mouse pointer.
TPointF MouseScreenPos();

} // namespace tk
