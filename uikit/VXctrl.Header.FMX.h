#pragma once
// The column header of list and grid views: a row of column buttons that sort on a click, move
// when dragged (the other columns slide aside), resize by a splitter at either edge and are shown
// or hidden through the header's context menu.
//
// A column's selection is the header's sort column. The column decides a click from its state at
// the press (a selected column flips its order, another one is selected with its order kept) and
// keeps one selected column per header, whatever other headers in the form are called.

#include "uikit/VXctrl.Button.FMX.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Menus.h"

#include <functional>

namespace vx {

class TvxHeader;
class TvxHeaderColumn;

enum TvxHeaderColumnOption : uint32_t {
    hcoMovable = 1,
    hcoResizable = 2,
    hcoClickable = 4,
    hcoSortable = 8,
    hcoHidden = 16,
    hcoHidable = 32,
    hcoNotMenuable = 64
};
using TvxHeaderColumnOptions = uint32_t;
inline constexpr TvxHeaderColumnOptions DefaultHeaderColumnOptions =
    hcoMovable | hcoResizable | hcoClickable | hcoSortable | hcoHidable;

enum TvxHeaderOption : uint32_t { hoMovable = 1, hoResizable = 2, hoClickable = 4 };
using TvxHeaderOptions = uint32_t;
inline constexpr TvxHeaderOptions AllHeaderOptions = hoMovable | hoResizable | hoClickable;

enum class TvxSortOrder { soAscending, soDescending };
enum class TvxHeaderColumnTrackState { ctsTrackBegin, ctsTrackResize, ctsTrackEnd };

// What a column asks of the header it stands in beyond the header's public face; the header, the
// column's parent, implements it for its columns and nobody else calls it.
class IvxHeaderColumnHost {
  public:
    virtual TvxHeader& HostHeader() = 0;
    // Whether the child is one of the header's columns (not an internal one nor the dragged one).
    virtual bool IsRealColumn(const tk::TFmxObject* child) const = 0;
    // The columns in the order of the row (the filler last), visible or not.
    virtual std::vector<TvxHeaderColumn*> RowColumns() const = 0;
    virtual void DeselectOthers(TvxHeaderColumn* selected) = 0;
    virtual void UpdateAllSides() = 0;
    // Dragging, told by the dragged column (x in header coordinates): taken at pressX, now at x.
    virtual void BeginDrag(TvxHeaderColumn* column, float pressX, float x) = 0;
    virtual void DragMove(float x) = 0;
    virtual void EndDrag(bool drop) = 0;

  protected:
    ~IvxHeaderColumnHost() = default;
};

using TvxHeaderColumnDragEvent = std::function<void(TvxHeader* header, int fromIndex, int toIndex)>;
using TvxHeaderColumnEvent = std::function<void(TvxHeader* header, TvxHeaderColumn* column)>;
using TvxHeaderColumnTrackEvent = std::function<void(TvxHeader* header, TvxHeaderColumn* column, float& width,
                                                     TvxHeaderColumnTrackState state, bool& allow)>;

class TvxHeaderColumn : public TvxSpeedButton {
  public:
    TK_CLASS(TvxHeaderColumn)
    static constexpr float DefaultMinWidth = 25, SplitterWidth = 3;
    // A press moved further than this (in pixels) drags the column.
    static constexpr float DragThreshold = 6;
    static constexpr float SlideSeconds = 0.2f;

    explicit TvxHeaderColumn(tk::TFmxObject* owner);
    std::string GetDefaultStyleLookupName() const override { return "vx.headercolumn.style"; }

    TvxHeader* Header() const { return FHeader; }
    // The column's number among the header's columns (its child index without a header).
    int ColumnIndex() const;
    // The stored options less what the header forbids; hcoHidden follows the visibility.
    TvxHeaderColumnOptions Options() const;
    void SetOptions(TvxHeaderColumnOptions options);
    float MinWidth() const { return FMinWidth; }
    void SetMinWidth(float v);
    TvxSortOrder SortOrder() const { return FSortOrder; }
    // Selects the column and tells OnColumnSort, unless the column cannot sort or the order is
    // unchanged on the selected column.
    void SetSortOrder(TvxSortOrder order);
    bool IsSelected() const override { return FIsSelected && !FIsDragging; }
    // Only a clickable column is selected; selecting one deselects the header's others.
    void SetIsSelected(bool v) override;
    void SetIsSelectedNoCheck(bool v) override { SetIsSelected(v); }
    bool IsDragging() const { return FIsDragging; }
    void SetIsDragging(bool v);
    bool IsSorting() const { return IsSelected() && (Options() & hcoSortable) != 0; }
    bool IsSortingAsc() const { return IsSorting() && FSortOrder == TvxSortOrder::soAscending; }
    bool IsSortingDes() const { return IsSorting() && FSortOrder == TvxSortOrder::soDescending; }
    tk::TSides Sides() const { return FSides; }
    void SetSides(tk::TSides sides);
    tk::TControl* Splitter() const { return FSplitter; }
    tk::TControl* LeftSplitter() const { return FLeftSplitter; }
    // True while a splitter of the column tracks its width.
    bool Resizing() const { return FResizing; }
    bool IsAnimating() const { return FIsAnimating; }
    // The x the layout gave the column (where a slide ends).
    float NewX() const { return FNewX; }

    void MouseDown(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void MouseMove(tk::TShiftState shift, float x, float y) override;
    void MouseUp(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void MouseClick(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void Click() override;
    bool ShowContextMenu(const tk::TPointF& screenPoint) override;

    // Told by the header that lays the column out.
    // The options as set, before what the header forbids.
    TvxHeaderColumnOptions StoredOptions() const { return FOptions; }
    // The stored options less what the header forbids (hit testing aside: the layout sets it).
    TvxHeaderColumnOptions HeaderAllowedOptions() const;
    // Lets go of the selection, which another column of the header took.
    void Deselect();
    // Where the layout puts the column, at once; StartSlide slides it there.
    void SetNewX(float x) { FNewX = x; }
    void StartSlide(float x);
    void StopSlide();
    // The column's number changed with the header's children.
    void ForgetColumnIndex() { FColumnIndex = -1; }
    // Joins the button group the header's name gives.
    void JoinHeaderGroup();

  protected:
    class TSplitterControl;
    class TLeftSplitterControl;
    virtual bool IsInternal() const { return false; }

    float FMinWidth = DefaultMinWidth;
    TvxHeaderColumnOptions FOptions = DefaultHeaderColumnOptions;
    tk::TSides FSides = tk::AllSides;

    void ApplyStyle() override;
    void FreeStyle() override;
    void ParentChanged() override;
    void VisibleChanged() override;
    void Resize() override;
    void PositionChanged() override;
    // The resize step of a splitter: `x` is the pointer in the column.
    virtual void SplitterMouseMove(tk::TShiftState shift, float x);

  private:
    void SplitterMouseDown(tk::TMouseButton button);
    void SplitterMouseUp();
    void EndResize();
    bool TrackWidth(float& width, TvxHeaderColumnTrackState state);
    void SendSizeMessage(bool begin);
    void UpdateColumnTriggers();
    void ApplySidesToStyle();
    bool DragAllowed() const;
    // The visible column left of this one in the row.
    TvxHeaderColumn* PreviousVisibleColumn() const;

    IvxHeaderColumnHost* FHost = nullptr;
    TvxHeader* FHeader = nullptr;
    mutable int FColumnIndex = -1;
    tk::TControl* FSplitter = nullptr;
    tk::TControl* FLeftSplitter = nullptr;
    bool FMouseDown = false;
    tk::TPointF FDownPos;
    TvxSortOrder FSortOrder = TvxSortOrder::soAscending;
    bool FIsDragging = false, FIsSelected = false;
    float FNewX = 0;
    bool FIsAnimating = false, FResizing = false;
    bool FTrackNotified = false;   // OnColumnTrack heard the resize begin
    bool FInButtonRelease = false; // the button's own release toggles no selection
    bool FPressDragged = false;    // this press became a drag: its release is no click
    tk::TFloatAnimation* FSlide = nullptr;
    std::array<bool, 5> FFiredStates{};
};

// The header's two internal columns (background and filler): only the header frees them.
class TInternalColumn : public TvxHeaderColumn {
  public:
    TK_CLASS(TInternalColumn)
    enum class TRole { Background, Filler };
    using TvxHeaderColumn::TvxHeaderColumn;
    // Without a minimum width or splitter; the background draws no sides, the filler takes no options.
    TInternalColumn(tk::TFmxObject* owner, TRole role);
    // Refused with EComponentError unless the header that owns it is being freed. C++ cannot refuse a
    // plain delete: a deleted internal column only leaves the header, which goes on without it.
    void Release() override;

  protected:
    bool IsInternal() const override { return true; }
};

// Stands, invisible, where the dragged column would drop.
class TvxEmptyColumn : public TvxHeaderColumn {
  public:
    TK_CLASS(TvxEmptyColumn)
    using TvxHeaderColumn::TvxHeaderColumn;
};

class TvxHeader : public tk::TStyledControl, public tk::IItemsContainer, public IvxHeaderColumnHost {
  public:
    TK_CLASS(TvxHeader)
    explicit TvxHeader(tk::TFmxObject* owner);
    ~TvxHeader() override;
    tk::TSizeF GetDefaultSize() const override;
    std::string GetDefaultStyleLookupName() const override { return "vx.header.style"; }

    // The columns (not the internal ones nor the one being dragged), in child order.
    int Count() const;
    TvxHeaderColumn* GetHeaderColumn(int index) const;
    // A new column at the end, with its text and width.
    TvxHeaderColumn* AddColumn(const std::string& text, float width);
    void ClearColumns();
    // Moves column curIndex to where column newIndex is (both 0 <= i < Count).
    void MoveColumn(int curIndex, int newIndex);

    tk::TSides Sides() const { return FSides; }
    void SetSides(tk::TSides sides);
    bool ShowColumnDividers() const { return FShowColumnDividers; }
    void SetShowColumnDividers(bool v);
    TvxHeaderOptions Options() const { return FOptions; }
    void SetOptions(TvxHeaderOptions options) { FOptions = options; }
    float Offset() const { return FOffset; }
    bool Dragging() const { return FDragging; }
    TvxHeaderColumn* DragColumn() const { return FDragColumn; }
    TvxHeaderColumn* EmptyColumn() const { return FEmptyColumn; }
    TvxHeaderColumn* BackgroundColumn() const { return FBKColumn; }
    TvxHeaderColumn* FillerColumn() const { return FLastColumn; }
    tk::TPopupMenu* ColumnMenu() const { return FColumnMenu; }
    // The button group of the columns: "hig_" and the header's name.
    std::string GroupName() const { return "hig_" + Name(); }

    void SetName(const std::string& name) override;
    // Fills the column menu and shows it at the screen point; false when no item could be chosen
    // or a drag runs.
    bool ShowContextMenu(const tk::TPointF& screenPoint) override;

    int GetItemsCount() const override { return Count(); }
    tk::TFmxObject* GetItem(int index) const override { return GetHeaderColumn(index); }
    tk::TFmxObject* GetObject() override { return this; }

    TvxHeaderColumnDragEvent OnColumnDrag;
    TvxHeaderColumnEvent OnColumnResize, OnColumnSort, OnColumnVisibility, OnColumnOptions;
    TvxHeaderColumnTrackEvent OnColumnTrack;

  protected:
    void DoRealign() override;
    void DoAddObject(tk::TFmxObject* child) override;
    void DoRemoveObject(tk::TFmxObject* child) override;
    void ChildOrderChanged() override;
    void Notification(tk::TFmxObject* component, tk::TOperation operation) override;

  private:
    // IvxHeaderColumnHost, for the columns alone.
    TvxHeader& HostHeader() override { return *this; }
    bool IsRealColumn(const tk::TFmxObject* child) const override;
    std::vector<TvxHeaderColumn*> RowColumns() const override;
    void DeselectOthers(TvxHeaderColumn* selected) override;
    void UpdateAllSides() override;
    void BeginDrag(TvxHeaderColumn* column, float pressX, float x) override;
    void DragMove(float x) override;
    void EndDrag(bool drop) override;

    TInternalColumn* MakeInternalColumn(TInternalColumn::TRole role);
    void ResetColumnIndexes();
    void ColumnMenuItemClick(tk::TFmxObject* item);
    void LayoutColumns();
    void UpdateHitTests();
    float MovableStart() const;
    void PlaceEmptyColumn();
    int DropIndex() const;

    TvxHeaderOptions FOptions = AllHeaderOptions;
    float FOffset = 0;
    tk::TSides FSides = tk::AllSides;
    tk::TPopupMenu* FColumnMenu = nullptr;
    bool FShowColumnDividers = true;
    TInternalColumn* FBKColumn = nullptr;
    TInternalColumn* FLastColumn = nullptr;
    TvxHeaderColumn* FDragColumn = nullptr;
    TvxHeaderColumn* FEmptyColumn = nullptr;
    float FMouseDownX = 0, FMouseMoveX = 0, FLastMousePos = 0;
    int FMouseDir = 0;
    int FDragColumnIndex = -1;
    int FDragChildIndex = -1; // where the dragged column stood among the children
    float FDragColumnX = 0;
    bool FDragging = false;
};

// Registers the header classes so that layouts can create them.
void InitializeHeader();

} // namespace vx
