// A column of the header: its options, sort order and looks, the splitters that resize it, and its
// slide to the place the layout gives it.

#include "uikit/VXctrl.Header.FMX.h"

#include "uikit/VX.Messages.FMX.h"
#include "uikit/VX.WindowUtils.FMX.h"

#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Objects.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vx {

using namespace tk;

namespace {

// The column states the style's triggers name, besides the button's own.
constexpr const char* ColumnStateNames[] = {"IsDragging", "IsSorting", "IsSortingAsc", "IsSortingDes"};

// The names AddSet streams the Options property with.
std::vector<std::string> ColumnOptionNames() {
    return {"hcoMovable", "hcoResizable", "hcoClickable",  "hcoSortable",
            "hcoHidden",  "hcoHidable",   "hcoNotMenuable"};
}

} // namespace

// ---------------------------------------------------------------- splitters

// The right edge of a column: dragging it sets the column's width.
class TvxHeaderColumn::TSplitterControl : public TControl {
  public:
    TSplitterControl(TvxHeaderColumn* column, TAlignLayout align) : TControl(column), FColumn(column) {
        // Not stored, so the splitter is rebuilt by the column's constructor rather than streamed
        // with it.
        SetStored(false);
        SetWidth(SplitterWidth);
        SetAlign(align);
        SetHitTest(true);
        SetCursor(tk::TCursor::SizeWE);
        SetParent(column);
    }
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override {
        // The base handler can free the splitter, so the column is called only while it is still
        // alive.
        TObjectGuard self(this);
        TControl::MouseDown(button, shift, x, y);
        if (self.Alive()) FColumn->SplitterMouseDown(button);
    }
    void MouseMove(TShiftState shift, float x, float y) override {
        TObjectGuard self(this);
        TControl::MouseMove(shift, x, y);
        if (self.Alive())
            FColumn->SplitterMouseMove(shift, FColumn->AbsoluteToLocal(LocalToAbsolute({x, y})).X);
    }
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override {
        TObjectGuard self(this);
        TControl::MouseUp(button, shift, x, y);
        // Only the left button's release ends a resize.
        if (self.Alive() && button == TMouseButton::mbLeft) FColumn->SplitterMouseUp();
    }

  protected:
    TvxHeaderColumn* FColumn;
};

// The left edge of a column resizes the column before it: the press goes, with the mouse captured,
// to that column's right splitter.
class TvxHeaderColumn::TLeftSplitterControl : public TSplitterControl {
  public:
    explicit TLeftSplitterControl(TvxHeaderColumn* column) : TSplitterControl(column, TAlignLayout::Left) {}
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override {
        TvxHeaderColumn* previous = FColumn->PreviousVisibleColumn();
        // With no visible column before this one the press is ignored and the base handler does
        // not run.
        if (!previous || !previous->FSplitter) return;
        TControl* target = previous->FSplitter;
        const TPointF p = target->AbsoluteToLocal(LocalToAbsolute({x, y}));
        // Capturing the previous column's splitter sends the following moves and the release to
        // it, so that column resizes for the rest of the drag.
        target->Capture();
        target->MouseDown(button, shift, p.X, p.Y);
    }
    // These skip TSplitterControl's handlers, so the left edge never resizes its own column.
    void MouseMove(TShiftState shift, float x, float y) override { TControl::MouseMove(shift, x, y); }
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override {
        TControl::MouseUp(button, shift, x, y);
    }
};

// ---------------------------------------------------------------- TvxHeaderColumn

const TMetaClass& TvxHeaderColumn::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxHeaderColumn", &TvxSpeedButton::StaticClass(),
                     [](TFmxObject* o) { return new TvxHeaderColumn(o); });
        using C = TvxHeaderColumn;
        m.AddFloat<C>("MinWidth", &C::MinWidth, &C::SetMinWidth);
        m.AddSet<C, TvxHeaderColumnOptions>("Options", &C::Options, &C::SetOptions, ColumnOptionNames());
        m.AddEnum<C, TvxSortOrder>("SortOrder", &C::SortOrder, &C::SetSortOrder,
                                   {"soAscending", "soDescending"});
        // Read-only states for style triggers, not streamed.
        for (auto [name, get] :
             {std::pair{"IsDragging", &C::IsDragging}, std::pair{"IsSorting", &C::IsSorting},
              std::pair{"IsSortingAsc", &C::IsSortingAsc}, std::pair{"IsSortingDes", &C::IsSortingDes}})
            m.AddBool<C>(name, get, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

TvxHeaderColumn::TvxHeaderColumn(TFmxObject* owner) : TvxSpeedButton(owner) {
    SetStyleLookup(GetDefaultStyleLookupName());
    SetHitTest(true);
    SetCanFocus(false);
    TextSettings()->SetHorzAlign(TTextAlign::Leading);
    SetBounds(0, 0, 73, 24);
    // Both splitters are children of the column, created after its default bounds are set.
    FSplitter = new TSplitterControl(this, TAlignLayout::Right);
    FLeftSplitter = new TLeftSplitterControl(this);
    SetStaysSelected(true);
}

int TvxHeaderColumn::ColumnIndex() const {
    // FColumnIndex caches the result, with -1 meaning "not computed"; without a header the
    // position among the parent's children is used.
    if (FColumnIndex >= 0) return FColumnIndex;
    if (!FHeader) return FColumnIndex = Index();
    int number = 0;
    for (TFmxObject* child : FHeader->Children()) {
        // Counts the real columns before this one: children A (real), B (not real), this gives 1.
        // A column the host does not count as real caches -1, so it is searched again on each
        // call.
        if (child == this) return FColumnIndex = FHost->IsRealColumn(this) ? number : -1;
        if (FHost->IsRealColumn(child)) ++number;
    }
    return -1;
}

TvxHeaderColumnOptions TvxHeaderColumn::HeaderAllowedOptions() const {
    // The stored hcoHidden is replaced by the actual visibility; the header's options then mask
    // clickable, movable and resizable, while sortable, hidable and not-menuable pass through.
    TvxHeaderColumnOptions options = FOptions & ~TvxHeaderColumnOptions(hcoHidden);
    if (!Visible()) options |= hcoHidden;
    if (!FHeader) return options;
    const TvxHeaderOptions header = FHeader->Options();
    if (!(header & hoClickable)) options &= ~TvxHeaderColumnOptions(hcoClickable);
    if (!(header & hoMovable)) options &= ~TvxHeaderColumnOptions(hcoMovable);
    if (!(header & hoResizable)) options &= ~TvxHeaderColumnOptions(hcoResizable);
    return options;
}

TvxHeaderColumnOptions TvxHeaderColumn::Options() const {
    TvxHeaderColumnOptions options = HeaderAllowedOptions();
    // A column that takes no hits can neither be moved nor clicked, whatever its own and the
    // header's options say.
    if (!HitTest()) options &= ~TvxHeaderColumnOptions(hcoMovable | hcoClickable);
    return options;
}

void TvxHeaderColumn::SetOptions(TvxHeaderColumnOptions options) {
    // Compared with the raw stored options, not with the masked ones Options returns.
    if (options == FOptions) return;
    TObjectGuard self(this);
    FOptions = options;
    // SetVisible can run VisibleChanged, which rewrites hcoHidden and realigns, and handlers may
    // free the column, hence the guard.
    SetVisible((options & hcoHidden) == 0);
    if (!self.Alive()) return;
    UpdateColumnTriggers();
    if (TvxHeader* header = FHeader) {
        header->Realign();
        if (header->OnColumnOptions) header->OnColumnOptions(header, this);
    }
}

void TvxHeaderColumn::SetMinWidth(float v) {
    if (v == FMinWidth) return;
    FMinWidth = v;
    // Raising the minimum widens a narrower column at once.
    if (Width() < v) SetWidth(v);
}

void TvxHeaderColumn::Resize() {
    // Every resize keeps the width at least MinWidth before the base handles it.
    if (Width() < FMinWidth) SetWidth(FMinWidth);
    TvxSpeedButton::Resize();
}

void TvxHeaderColumn::SetSortOrder(TvxSortOrder order) {
    if (!(Options() & hcoSortable)) return;
    // Setting the same order is a no-op only while the column is selected; otherwise the column
    // selects itself, other columns are deselected and OnColumnSort fires, without SetIsSelected's
    // clickable check.
    if (order == FSortOrder && IsSelected()) return;
    FSortOrder = order;
    FIsSelected = true;
    if (FHost) FHost->DeselectOthers(this);
    UpdateColumnTriggers();
    if (TvxHeader* header = FHeader; header && header->OnColumnSort) header->OnColumnSort(header, this);
}

void TvxHeaderColumn::SetIsSelected(bool v) {
    // The button's release toggles its selection before the click: the column's click decides.
    if (FInButtonRelease || v == FIsSelected) return;
    // A column that is not clickable ignores selection changes made through this setter.
    if (!(Options() & hcoClickable)) return;
    FIsSelected = v;
    if (v && FHost) FHost->DeselectOthers(this);
    UpdateColumnTriggers();
}

void TvxHeaderColumn::Deselect() {
    // Clears the selection without the clickable check and without telling the host.
    if (!FIsSelected) return;
    FIsSelected = false;
    UpdateColumnTriggers();
}

void TvxHeaderColumn::SetIsDragging(bool v) {
    // A drag can always stop, but it starts only on a movable column.
    if (v == FIsDragging || (v && !(Options() & hcoMovable))) return;
    FIsDragging = v;
    UpdateColumnTriggers();
}

void TvxHeaderColumn::SetSides(TSides sides) {
    if (sides == FSides) return;
    FSides = sides;
    ApplySidesToStyle();
}

void TvxHeaderColumn::ApplySidesToStyle() {
    for (const char* name : {"background", "dragging"}) {
        TRectangle* rect = nullptr;
        if (!FindStyleResource(name, rect)) continue;
        // Each of the two rectangles the style has loses its rounding and takes FSides; a missing
        // one is skipped.
        rect->SetXRadius(0);
        rect->SetYRadius(0);
        rect->SetCorners(0);
        rect->SetSides(FSides);
    }
}

void TvxHeaderColumn::ApplyStyle() {
    TvxSpeedButton::ApplyStyle();
    ApplySidesToStyle();
    // Cleared so that UpdateColumnTriggers starts the animation of every state that is true in the
    // new style, e.g. IsSorting and IsSortingAsc for an ascending sorted column.
    FFiredStates.fill(false);
    UpdateColumnTriggers();
}

void TvxHeaderColumn::FreeStyle() {
    FFiredStates.fill(false);
    TvxSpeedButton::FreeStyle();
}

void TvxHeaderColumn::UpdateColumnTriggers() {
    UpdateTriggers();
    // Without a style link the fired states stay as they are and nothing animates.
    if (!ResourceLink()) return;
    const std::array<bool, 4> now{IsDragging(), IsSorting(), IsSortingAsc(), IsSortingDes()};
    bool changed = false;
    for (size_t i = 0; i < now.size(); ++i) {
        // Only states that changed animate: going from ascending to descending starts IsSortingAsc
        // and IsSortingDes, not IsSorting.
        if (now[i] == FFiredStates[i]) continue;
        FFiredStates[i] = now[i];
        StartTriggerAnimation(ColumnStateNames[i]);
        changed = true;
    }
    if (changed) Repaint();
}

void TvxHeaderColumn::ParentChanged() {
    TvxSpeedButton::ParentChanged();
    // The host is the parent only if that parent implements the host interface; the cached index
    // is dropped because the column's position among siblings changed.
    FHost = dynamic_cast<IvxHeaderColumnHost*>(Parent());
    FHeader = FHost ? &FHost->HostHeader() : nullptr;
    FColumnIndex = -1;
    JoinHeaderGroup();
}

void TvxHeaderColumn::JoinHeaderGroup() {
    if (FHeader) SetGroupName(FHeader->GroupName());
}

void TvxHeaderColumn::VisibleChanged() {
    TvxSpeedButton::VisibleChanged();
    // Keeps hcoHidden in step with visibility in both directions, whoever changed it.
    if (Visible())
        FOptions &= ~TvxHeaderColumnOptions(hcoHidden);
    else
        FOptions |= hcoHidden;
    if (FHeader) FHeader->Realign();
}

void TvxHeaderColumn::PositionChanged() {
    TvxSpeedButton::PositionChanged();
    // The slide counts as finished once the position is within 0.01 of the target, and only then
    // does the host update every column's sides.
    if (!FIsAnimating || std::abs(Position()->X() - FNewX) > 0.01f) return;
    FIsAnimating = false;
    if (FHost) FHost->UpdateAllSides();
}

TvxHeaderColumn* TvxHeaderColumn::PreviousVisibleColumn() const {
    if (!FHeader) return nullptr;
    TvxHeaderColumn* previous = nullptr;
    // Walks the row in the host's order and returns the last visible column before this one; a
    // column not in the row gets nullptr.
    for (TvxHeaderColumn* column : FHost->RowColumns()) {
        if (column == this) return previous;
        if (column->Visible()) previous = column;
    }
    return nullptr;
}

// ---------------------------------------------------------------- resizing

void TvxHeaderColumn::SplitterMouseDown(TMouseButton button) {
    // Only a left press on a resizable column that is not already resizing starts a resize.
    if (button != TMouseButton::mbLeft || !(Options() & hcoResizable) || FResizing) return;
    FResizing = true;
    // Decided once per drag from whether the header has an OnColumnTrack handler at the press.
    FTrackNotified = FHeader && FHeader->OnColumnTrack;
    if (!FTrackNotified) return;
    TObjectGuard self(this);
    SendSizeMessage(true);
    if (!self.Alive()) return;
    float width = Width();
    // A handler that refuses the start ends the resize at once, which sends the size-end message
    // and ctsTrackEnd.
    const bool allow = TrackWidth(width, TvxHeaderColumnTrackState::ctsTrackBegin);
    if (self.Alive() && !allow) EndResize();
}

void TvxHeaderColumn::SplitterMouseMove(TShiftState shift, float x) {
    if (!FResizing) return;
    // The release went elsewhere (a popup, a dialog, another window): the resize is over.
    if (!(shift & ssLeft)) {
        EndResize();
        return;
    }
    // Negative x and values under the minimum clamp up: with MinWidth 20, x 12 gives 20.
    float width = std::max({x, 0.0f, FMinWidth});
    if (FTrackNotified) {
        TObjectGuard self(this);
        const bool allow = TrackWidth(width, TvxHeaderColumnTrackState::ctsTrackResize);
        // The handler may change the width, refuse this step or end the resize; a non-finite width
        // is dropped and the rest is clamped to MinWidth again.
        if (!self.Alive() || !allow || !FResizing) return;
        if (!std::isfinite(width)) return;
        width = std::max(width, FMinWidth);
    }
    // An unchanged width neither realigns the header nor fires OnColumnResize.
    if (width == Width()) return;
    TObjectGuard self(this);
    SetWidth(width);
    TvxHeader* header = FHeader;
    if (!self.Alive() || !header) return;
    header->Realign();
    if (header->OnColumnResize) header->OnColumnResize(header, this);
}

void TvxHeaderColumn::SplitterMouseUp() {
    if (FResizing) EndResize();
}

void TvxHeaderColumn::EndResize() {
    // Cleared first so handlers that run from here see no resize in progress; FTrackNotified is
    // cleared before the messages so a second EndResize returns early.
    FResizing = false;
    if (!FTrackNotified) return;
    FTrackNotified = false;
    TObjectGuard self(this);
    SendSizeMessage(false);
    if (!self.Alive()) return;
    float width = Width();
    // The handler's answer does not matter at the end of a drag.
    TrackWidth(width, TvxHeaderColumnTrackState::ctsTrackEnd);
}

bool TvxHeaderColumn::TrackWidth(float& width, TvxHeaderColumnTrackState state) {
    bool allow = true;
    if (TvxHeader* header = FHeader; header && header->OnColumnTrack)
        header->OnColumnTrack(header, this, width, state, allow);
    return allow;
}

void TvxHeaderColumn::SendSizeMessage(bool begin) {
    TCommonCustomForm* form = GetParentForm(this);
    const void* sender = static_cast<TFmxObject*>(this);
    if (begin)
        TMessageManager::DefaultManager().SendMessage(sender, std::make_unique<TvxMessageSizeBegin>(form));
    else
        TMessageManager::DefaultManager().SendMessage(sender, std::make_unique<TvxMessageSizeEnd>(form));
}

// ---------------------------------------------------------------- sliding

void TvxHeaderColumn::StartSlide(float x) {
    // The animation is created once, on first use, as a non-stored child of the column.
    if (!FSlide) {
        FSlide = new TFloatAnimation(this);
        FSlide->SetStored(false);
        FSlide->SetPropertyName("Position.X");
        FSlide->SetDuration(SlideSeconds);
        FSlide->SetInterpolation(TInterpolationType::Sinusoidal);
        FSlide->SetAnimationType(TAnimationType::In);
        FSlide->SetStartFromCurrent(true);
        FSlide->SetParent(this);
    }
    // Stopping at the current position and restarting from it lets a new target taken mid-slide
    // continue from where the column is.
    FSlide->StopAtCurrent();
    FNewX = x;
    // PositionChanged compares the position with FNewX while this flag is raised.
    FIsAnimating = true;
    FSlide->SetStopValue(x);
    FSlide->Start();
}

void TvxHeaderColumn::StopSlide() {
    // Leaves the column where it is and does not ask the host to update the sides.
    if (FSlide) FSlide->StopAtCurrent();
    FIsAnimating = false;
}

// ---------------------------------------------------------------- TInternalColumn, TvxEmptyColumn

const TMetaClass& TInternalColumn::StaticClass() {
    static const TMetaClass meta("TInternalColumn", &TvxHeaderColumn::StaticClass(),
                                 [](TFmxObject* o) { return new TInternalColumn(o); });
    return meta;
}

TInternalColumn::TInternalColumn(TFmxObject* owner, TRole role) : TvxHeaderColumn(owner) {
    // Internal columns have no minimum width and a hidden right splitter; the background role
    // draws no sides and the other role has no options.
    FMinWidth = 0;
    Splitter()->SetVisible(false);
    if (role == TRole::Background)
        FSides = 0;
    else
        FOptions = 0;
}

void TInternalColumn::Release() {
    // Throws unless the owner is being destroyed, a column without owner included.
    if (!Owner() || !Owner()->IsDestroying()) throw EComponentError("You cannot delete a column by default");
    TvxHeaderColumn::Release();
}

const TMetaClass& TvxEmptyColumn::StaticClass() {
    static const TMetaClass meta("TvxEmptyColumn", &TvxHeaderColumn::StaticClass(),
                                 [](TFmxObject* o) { return new TvxEmptyColumn(o); });
    return meta;
}

} // namespace vx
