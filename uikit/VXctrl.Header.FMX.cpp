#include "uikit/VXctrl.Header.FMX.h"

#include "uikit/VX.Messages.FMX.h"
#include "uikit/VX.WindowUtils.FMX.h"

#include "toolkit/FMX.Objects.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vx {

using namespace tk;

namespace {

// The column states the style's triggers name, besides the button's own.
constexpr const char* ColumnStateNames[] = {"IsDragging", "IsSorting", "IsSortingAsc", "IsSortingDes"};

std::vector<std::string> ColumnOptionNames() {
    return {"hcoMovable", "hcoResizable", "hcoClickable",  "hcoSortable",
            "hcoHidden",  "hcoHidable",   "hcoNotMenuable"};
}

TvxSortOrder Flipped(TvxSortOrder order) {
    return order == TvxSortOrder::soAscending ? TvxSortOrder::soDescending : TvxSortOrder::soAscending;
}

// A menu draws "&" as the mark of an accelerator: a column's text shows as it is.
std::string MenuText(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- splitters

// The right edge of a column: dragging it sets the column's width.
class TvxHeaderColumn::TSplitterControl : public TControl {
  public:
    TSplitterControl(TvxHeaderColumn* column, TAlignLayout align) : TControl(column), FColumn(column) {
        SetStored(false);
        SetWidth(SplitterWidth);
        SetAlign(align);
        SetHitTest(true);
        SetCursor(tk::TCursor::SizeWE);
        SetParent(column);
    }
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override {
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
        if (!previous || !previous->FSplitter) return;
        TControl* target = previous->FSplitter;
        const TPointF p = target->AbsoluteToLocal(LocalToAbsolute({x, y}));
        target->Capture();
        target->MouseDown(button, shift, p.X, p.Y);
    }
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
    FSplitter = new TSplitterControl(this, TAlignLayout::Right);
    FLeftSplitter = new TLeftSplitterControl(this);
    SetStaysSelected(true);
}

int TvxHeaderColumn::ColumnIndex() const {
    if (FColumnIndex >= 0) return FColumnIndex;
    if (!FHeader) return FColumnIndex = Index();
    int number = 0;
    for (TFmxObject* child : FHeader->Children()) {
        if (child == this) return FColumnIndex = FHeader->IsRealColumn(this) ? number : -1;
        if (FHeader->IsRealColumn(child)) ++number;
    }
    return -1;
}

TvxHeaderColumnOptions TvxHeaderColumn::HeaderAllowedOptions() const {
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
    if (!HitTest()) options &= ~TvxHeaderColumnOptions(hcoMovable | hcoClickable);
    return options;
}

void TvxHeaderColumn::SetOptions(TvxHeaderColumnOptions options) {
    if (options == FOptions) return;
    TObjectGuard self(this);
    FOptions = options;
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
    if (Width() < v) SetWidth(v);
}

void TvxHeaderColumn::Resize() {
    if (Width() < FMinWidth) SetWidth(FMinWidth);
    TvxSpeedButton::Resize();
}

void TvxHeaderColumn::SetSortOrder(TvxSortOrder order) {
    if (!(Options() & hcoSortable)) return;
    if (order == FSortOrder && IsSelected()) return;
    FSortOrder = order;
    FIsSelected = true;
    if (FHeader) FHeader->DeselectOthers(this);
    UpdateColumnTriggers();
    if (TvxHeader* header = FHeader; header && header->OnColumnSort) header->OnColumnSort(header, this);
}

void TvxHeaderColumn::SetIsSelected(bool v) {
    // The button's release toggles its selection before the click: the column's click decides.
    if (FInButtonRelease || v == FIsSelected) return;
    if (!(Options() & hcoClickable)) return;
    FIsSelected = v;
    if (v && FHeader) FHeader->DeselectOthers(this);
    UpdateColumnTriggers();
}

void TvxHeaderColumn::SetIsDragging(bool v) {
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
        rect->SetXRadius(0);
        rect->SetYRadius(0);
        rect->SetCorners(0);
        rect->SetSides(FSides);
    }
}

void TvxHeaderColumn::ApplyStyle() {
    TvxSpeedButton::ApplyStyle();
    ApplySidesToStyle();
    FFiredStates.fill(false);
    UpdateColumnTriggers();
}

void TvxHeaderColumn::FreeStyle() {
    FFiredStates.fill(false);
    TvxSpeedButton::FreeStyle();
}

void TvxHeaderColumn::UpdateColumnTriggers() {
    UpdateTriggers();
    if (!ResourceLink()) return;
    const std::array<bool, 4> now{IsDragging(), IsSorting(), IsSortingAsc(), IsSortingDes()};
    bool changed = false;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == FFiredStates[i]) continue;
        FFiredStates[i] = now[i];
        StartTriggerAnimation(ColumnStateNames[i]);
        changed = true;
    }
    if (changed) Repaint();
}

void TvxHeaderColumn::ParentChanged() {
    TvxSpeedButton::ParentChanged();
    FHeader = dynamic_cast<TvxHeader*>(Parent());
    FColumnIndex = -1;
    JoinHeaderGroup();
}

void TvxHeaderColumn::JoinHeaderGroup() {
    if (FHeader) SetGroupName(FHeader->GroupName());
}

void TvxHeaderColumn::VisibleChanged() {
    TvxSpeedButton::VisibleChanged();
    if (Visible())
        FOptions &= ~TvxHeaderColumnOptions(hcoHidden);
    else
        FOptions |= hcoHidden;
    if (FHeader) FHeader->Realign();
}

void TvxHeaderColumn::PositionChanged() {
    TvxSpeedButton::PositionChanged();
    if (!FIsAnimating || std::abs(Position()->X() - FNewX) > 0.01f) return;
    FIsAnimating = false;
    if (FHeader) FHeader->UpdateAllSides();
}

TvxHeaderColumn* TvxHeaderColumn::PreviousVisibleColumn() const {
    if (!FHeader) return nullptr;
    TvxHeaderColumn* previous = nullptr;
    for (TvxHeaderColumn* column : FHeader->RowColumns()) {
        if (column == this) return previous;
        if (column->Visible()) previous = column;
    }
    return nullptr;
}

// ---------------------------------------------------------------- resizing

void TvxHeaderColumn::SplitterMouseDown(TMouseButton button) {
    if (button != TMouseButton::mbLeft || !(Options() & hcoResizable) || FResizing) return;
    FResizing = true;
    FTrackNotified = FHeader && FHeader->OnColumnTrack;
    if (!FTrackNotified) return;
    TObjectGuard self(this);
    SendSizeMessage(true);
    if (!self.Alive()) return;
    float width = Width();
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
    float width = std::max({x, 0.0f, FMinWidth});
    if (FTrackNotified) {
        TObjectGuard self(this);
        const bool allow = TrackWidth(width, TvxHeaderColumnTrackState::ctsTrackResize);
        if (!self.Alive() || !allow || !FResizing) return;
        if (!std::isfinite(width)) return;
        width = std::max(width, FMinWidth);
    }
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
    FResizing = false;
    if (!FTrackNotified) return;
    FTrackNotified = false;
    TObjectGuard self(this);
    SendSizeMessage(false);
    if (!self.Alive()) return;
    float width = Width();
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

// ---------------------------------------------------------------- the mouse: clicks and drags

bool TvxHeaderColumn::DragAllowed() const {
    return FHeader && !FHeader->FDragging && !IsInternal() && (Options() & hcoMovable);
}

void TvxHeaderColumn::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    // A press while a drag runs means its release went elsewhere.
    if (FHeader && FHeader->FDragging) FHeader->EndDrag(false);
    if (button == TMouseButton::mbLeft) {
        FMouseDown = true;
        FDownPos = {x, y};
        FPressDragged = false;
    }
    TvxSpeedButton::MouseDown(button, shift, x, y);
}

void TvxHeaderColumn::MouseMove(TShiftState shift, float x, float y) {
    TObjectGuard self(this);
    TvxSpeedButton::MouseMove(shift, x, y);
    if (!self.Alive() || !FHeader) return;
    const float headerX = FHeader->AbsoluteToLocal(LocalToAbsolute({x, y})).X;
    if (FHeader->FDragging && FHeader->FDragColumn == this) {
        // Without the button the release went elsewhere: the drag is called off.
        if (shift & ssLeft)
            FHeader->DragMove(headerX);
        else
            FHeader->EndDrag(false);
        return;
    }
    if (!FMouseDown) return;
    if (!(shift & ssLeft)) {
        FMouseDown = false;
        return;
    }
    if (std::hypot(x - FDownPos.X, y - FDownPos.Y) <= DragThreshold || !DragAllowed()) return;
    FMouseDown = false;
    FPressDragged = true;
    // The press ends as a button press: released off the button, so it selects nothing.
    {
        TFlagGuard release(FInButtonRelease, self);
        TvxSpeedButton::MouseUp(TMouseButton::mbLeft, 0, -1, -1);
    }
    if (!self.Alive()) return;
    // The column stays under the point where it was taken.
    if (FHeader) FHeader->BeginDrag(this, FHeader->AbsoluteToLocal(LocalToAbsolute(FDownPos)).X, headerX);
}

void TvxHeaderColumn::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TObjectGuard self(this);
    FMouseDown = false;
    if (button == TMouseButton::mbLeft && FHeader && FHeader->FDragging && FHeader->FDragColumn == this) {
        FHeader->EndDrag(true);
        if (!self.Alive()) return;
    }
    TFlagGuard release(FInButtonRelease, self);
    TvxSpeedButton::MouseUp(button, shift, x, y);
}

// A press that became a drag ends over the dragged column: that release is no click.
void TvxHeaderColumn::MouseClick(TMouseButton button, TShiftState shift, float x, float y) {
    if (FPressDragged) {
        FPressDragged = false;
        return;
    }
    TvxSpeedButton::MouseClick(button, shift, x, y);
}

void TvxHeaderColumn::Click() {
    if (!(Options() & hcoClickable)) return;
    TObjectGuard self(this);
    SetSortOrder(IsSelected() ? Flipped(FSortOrder) : FSortOrder);
    if (self.Alive()) TvxSpeedButton::Click();
}

bool TvxHeaderColumn::ShowContextMenu(const TPointF& screenPoint) {
    return FHeader && FHeader->ShowContextMenu(screenPoint);
}

// ---------------------------------------------------------------- sliding

void TvxHeaderColumn::StartSlide(float x) {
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
    FSlide->StopAtCurrent();
    FNewX = x;
    FIsAnimating = true;
    FSlide->SetStopValue(x);
    FSlide->Start();
}

void TvxHeaderColumn::StopSlide() {
    if (FSlide) FSlide->StopAtCurrent();
    FIsAnimating = false;
}

// ---------------------------------------------------------------- TInternalColumn, TvxEmptyColumn

const TMetaClass& TInternalColumn::StaticClass() {
    static const TMetaClass meta("TInternalColumn", &TvxHeaderColumn::StaticClass(),
                                 [](TFmxObject* o) { return new TInternalColumn(o); });
    return meta;
}

void TInternalColumn::Release() {
    if (!FIsCanFree) throw EComponentError("You cannot delete a column by default");
    TvxHeaderColumn::Release();
}

const TMetaClass& TvxEmptyColumn::StaticClass() {
    static const TMetaClass meta("TvxEmptyColumn", &TvxHeaderColumn::StaticClass(),
                                 [](TFmxObject* o) { return new TvxEmptyColumn(o); });
    return meta;
}

// ---------------------------------------------------------------- TvxHeader

const TMetaClass& TvxHeader::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxHeader", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TvxHeader(o); });
        using H = TvxHeader;
        m.AddBool<H>("ShowColumnDividers", &H::ShowColumnDividers, &H::SetShowColumnDividers);
        m.AddSet<H, TvxHeaderOptions>("Options", &H::Options, &H::SetOptions,
                                      {"hoMovable", "hoResizable", "hoClickable"});
        m.AddSet<H, TSides>("Sides", &H::Sides, &H::SetSides, {"Top", "Left", "Bottom", "Right"});
        return m;
    }();
    return meta;
}

TvxHeader::TvxHeader(TFmxObject* owner) : TStyledControl(owner) {
    SetClipChildren(true);
    const TSizeF size = GetDefaultSize();
    SetBounds(0, 0, size.cx, size.cy);
    FBKColumn = MakeInternalColumn();
    FBKColumn->FSides = 0;
    FBKColumn->SetIndex(0);
    FLastColumn = MakeInternalColumn();
    FLastColumn->FOptions = 0;
    FColumnMenu = new TPopupMenu(this);
    FColumnMenu->SetStored(false);
    FColumnMenu->SetPopupComponent(this);
    FColumnMenu->FreeNotification(this);
    SetSides(AllSides);
}

TvxHeader::~TvxHeader() {
    SetDestroying();
    for (TInternalColumn* column : {FBKColumn, FLastColumn})
        if (column) column->FIsCanFree = true;
    if (FColumnMenu) {
        FColumnMenu->RemoveFreeNotification(this);
        delete FColumnMenu;
        FColumnMenu = nullptr;
    }
}

TInternalColumn* TvxHeader::MakeInternalColumn() {
    auto* column = new TInternalColumn(this);
    column->SetStored(false);
    column->FMinWidth = 0;
    column->SetWidth(50);
    column->FSplitter->SetVisible(false);
    column->SetParent(this);
    return column;
}

TSizeF TvxHeader::GetDefaultSize() const {
    const TSizeF edit = GetDefaultEditSize(this);
    return TSizeF(edit.cx, edit.cy + 2);
}

bool TvxHeader::IsRealColumn(const TFmxObject* child) const {
    return child && child != FBKColumn && child != FLastColumn && child != FDragColumn &&
           ClassCast<TvxHeaderColumn>(child);
}

int TvxHeader::Count() const {
    return int(std::count_if(Children().begin(), Children().end(),
                             [this](TFmxObject* c) { return IsRealColumn(c); }));
}

TvxHeaderColumn* TvxHeader::GetHeaderColumn(int index) const {
    if (index < 0) return nullptr;
    for (TFmxObject* child : Children())
        if (IsRealColumn(child) && index-- == 0) return static_cast<TvxHeaderColumn*>(child);
    return nullptr;
}

TvxHeaderColumn* TvxHeader::AddColumn(const std::string& text, float width) {
    auto* column = new TvxHeaderColumn(this);
    column->SetText(text);
    column->SetWidth(width);
    column->SetParent(this);
    return column;
}

void TvxHeader::ClearColumns() {
    if (FDragging) EndDrag(false);
    for (int i = Count() - 1; i >= 0; --i)
        delete GetHeaderColumn(i);
}

void TvxHeader::MoveColumn(int curIndex, int newIndex) {
    const int count = Count();
    if (curIndex == newIndex || curIndex < 0 || newIndex < 0 || curIndex >= count || newIndex >= count)
        return;
    if (FDragging) EndDrag(false);
    GetHeaderColumn(curIndex)->SetIndex(GetHeaderColumn(newIndex)->Index());
    Realign();
}

void TvxHeader::SetSides(TSides sides) {
    FSides = sides;
    if (FBKColumn) FBKColumn->SetSides(sides);
    if (FLastColumn) FLastColumn->SetSides(sides | sdLeft);
    Realign();
}

void TvxHeader::SetShowColumnDividers(bool v) {
    FShowColumnDividers = v;
    Realign();
}

void TvxHeader::SetName(const std::string& name) {
    TStyledControl::SetName(name);
    for (TFmxObject* child : Children())
        if (auto* column = ClassCast<TvxHeaderColumn>(child)) column->JoinHeaderGroup();
}

void TvxHeader::ResetColumnIndexes() {
    for (TFmxObject* child : Children())
        if (auto* column = ClassCast<TvxHeaderColumn>(child)) column->FColumnIndex = -1;
}

void TvxHeader::DeselectOthers(TvxHeaderColumn* selected) {
    for (TFmxObject* child : Children()) {
        auto* column = ClassCast<TvxHeaderColumn>(child);
        if (!column || column == selected || !column->FIsSelected) continue;
        column->FIsSelected = false;
        column->UpdateColumnTriggers();
    }
}

void TvxHeader::DoAddObject(TFmxObject* child) {
    TStyledControl::DoAddObject(child);
    if (!ClassCast<TvxHeaderColumn>(child)) return;
    ResetColumnIndexes();
    Realign();
}

void TvxHeader::DoRemoveObject(TFmxObject* child) {
    TStyledControl::DoRemoveObject(child);
    if (child == FBKColumn) FBKColumn = nullptr;
    if (child == FLastColumn) FLastColumn = nullptr;
    if (child == FEmptyColumn) FEmptyColumn = nullptr;
    if (child == FDragColumn) {
        // The dragged column went: so does the drag.
        FDragColumn = nullptr;
        FDragging = false;
        if (TvxHeaderColumn* empty = FEmptyColumn) {
            FEmptyColumn = nullptr;
            empty->SetParent(nullptr);
            empty->Release();
        }
    }
    ResetColumnIndexes();
    if (!IsDestroying() && !IsLoading()) Realign();
}

void TvxHeader::ChildOrderChanged() {
    TStyledControl::ChildOrderChanged();
    ResetColumnIndexes();
}

void TvxHeader::Notification(TFmxObject* component, TOperation operation) {
    TStyledControl::Notification(component, operation);
    if (operation == TOperation::Remove && component == FColumnMenu) FColumnMenu = nullptr;
}

// ---------------------------------------------------------------- layout

void TvxHeader::DoRealign() {
    if (IsDestroying() || Children().empty()) return;
    LayoutColumns();
}

void TvxHeader::LayoutColumns() {
    const TBounds& padding = *Padding();
    const float top = padding.Top(), height = std::max(0.0f, Height() - padding.Top() - padding.Bottom());
    const float right = Width() - padding.Right();
    if (FBKColumn) FBKColumn->SetBounds(0, 0, Width(), Height());
    if (FDragging && FMouseDir != 0) PlaceEmptyColumn();
    float x = FOffset + padding.Left();
    for (TControl* control : std::vector<TControl*>(Controls())) {
        auto* column = ClassCast<TvxHeaderColumn>(control);
        if (!column || column == FBKColumn || column == FLastColumn || !column->Visible()) continue;
        if (column == FDragColumn) {
            column->SetBounds(FMouseMoveX, top, column->Width(), height);
            continue;
        }
        if (FDragging) {
            column->SetBounds(column->Position()->X(), top, column->Width(), height);
            if (x != column->FNewX && x != column->Position()->X()) column->StartSlide(x);
        } else {
            column->SetBounds(x, top, column->Width(), height);
            column->FNewX = x;
        }
        x += column->Width();
    }
    if (FLastColumn) {
        FLastColumn->SetBounds(x, top, x > right ? 0 : right - x, height);
        FLastColumn->FNewX = x;
    }
    UpdateAllSides();
    UpdateHitTests();
}

// The columns in the order of the row (the filler last), visible or not.
std::vector<TvxHeaderColumn*> TvxHeader::RowColumns() const {
    std::vector<TvxHeaderColumn*> row;
    for (TControl* control : Controls()) {
        auto* column = ClassCast<TvxHeaderColumn>(control);
        if (column && IsRealColumn(column)) row.push_back(column);
    }
    if (FLastColumn) row.push_back(FLastColumn);
    return row;
}

void TvxHeader::UpdateAllSides() {
    if (FBKColumn) FBKColumn->SetSides(FSides);
    if (FDragColumn) FDragColumn->SetSides(FSides | sdLeft | sdRight);
    const TSides withoutLeft = FSides & ~TSides(sdLeft);
    TvxHeaderColumn* previous = nullptr;
    for (TvxHeaderColumn* column : RowColumns()) {
        if (!column->Visible()) continue;
        TSides sides = FSides & ~TSides(sdLeft | sdRight);
        if (FShowColumnDividers && column == FLastColumn) {
            sides = withoutLeft;
        } else if (FShowColumnDividers) {
            sides = withoutLeft | sdRight;
            const bool besideMoving = column->FIsAnimating || (previous && previous->FIsAnimating) ||
                                      (previous && previous == FEmptyColumn);
            if (besideMoving) sides |= sdLeft;
        }
        column->SetSides(sides);
        previous = column;
    }
}

void TvxHeader::UpdateHitTests() {
    if (FBKColumn) {
        FBKColumn->SetHitTest(false);
        FBKColumn->FLeftSplitter->SetHitTest(false);
    }
    TvxHeaderColumn* previous = nullptr;
    for (TvxHeaderColumn* column : RowColumns()) {
        if (!column->Visible()) continue;
        const TvxHeaderColumnOptions options = column->HeaderAllowedOptions();
        const bool placeholder = column == FEmptyColumn;
        column->SetHitTest(!placeholder && (options & (hcoClickable | hcoMovable)) != 0);
        column->FSplitter->SetHitTest(!placeholder && (options & hcoResizable) != 0);
        const bool previousResizable = previous && (previous->HeaderAllowedOptions() & hcoResizable);
        column->FLeftSplitter->SetHitTest(!placeholder && previousResizable);
        previous = column;
    }
}

// ---------------------------------------------------------------- dragging

float TvxHeader::MovableStart() const {
    float x = FOffset + Padding()->Left();
    for (TvxHeaderColumn* column : RowColumns()) {
        if (column == FLastColumn || !column->Visible()) continue;
        if (column->HeaderAllowedOptions() & hcoMovable) break;
        x += column->Width();
    }
    return x;
}

int TvxHeader::DropIndex() const {
    const std::vector<TvxHeaderColumn*> row = RowColumns();
    const auto place = std::find(row.begin(), row.end(), FEmptyColumn);
    if (place == row.end()) return -1;
    const float x = FMouseMoveX, width = FDragColumn->Width();
    const auto quarter = [width](const TvxHeaderColumn* c) { return std::min(c->Width(), width) / 4; };
    const auto candidate = [this](const TvxHeaderColumn* c) { return c != FLastColumn && c->Visible(); };
    if (FMouseDir < 0) {
        for (auto it = row.begin(); it != place; ++it)
            if (candidate(*it) && (*it)->FNewX + (*it)->Width() - quarter(*it) > x) return (*it)->Index();
    } else if (FMouseDir > 0) {
        for (auto it = row.end(); it != place + 1;) {
            --it;
            if (candidate(*it) && (*it)->FNewX + quarter(*it) < x + width) return (*it)->Index();
        }
    }
    return FEmptyColumn->Index();
}

void TvxHeader::PlaceEmptyColumn() {
    if (!FEmptyColumn || !FDragColumn) return;
    const int index = DropIndex();
    if (index >= 0 && index != FEmptyColumn->Index()) FEmptyColumn->SetIndex(index);
}

void TvxHeader::BeginDrag(TvxHeaderColumn* column, float pressX, float x) {
    if (FDragging) EndDrag(false);
    FDragColumnIndex = column->ColumnIndex();
    FDragChildIndex = column->Index();
    FDragColumnX = column->Position()->X();
    FMouseMoveX = FDragColumnX;
    FMouseDownX = FLastMousePos = pressX;
    FMouseDir = 0;
    FDragColumn = column;
    FDragging = true;
    column->SetIsDragging(true);
    column->SetIndex(ChildrenCount() - 1);
    auto* empty = new TvxEmptyColumn(this);
    empty->SetStored(false);
    empty->SetOpacity(0);
    empty->SetBounds(FDragColumnX, column->Position()->Y(), column->Width(), column->Height());
    empty->FNewX = column->FNewX;
    FEmptyColumn = empty;
    InsertObject(FDragChildIndex, empty);
    ResetColumnIndexes();
    DragMove(x);
}

void TvxHeader::DragMove(float x) {
    if (!FDragging) return;
    if (std::abs(x - FLastMousePos) > TvxHeaderColumn::DragThreshold) {
        FMouseDir = x < FLastMousePos ? -1 : 1;
        FLastMousePos = x;
    }
    FMouseMoveX = std::max(x - FMouseDownX + FDragColumnX, MovableStart());
    Realign();
}

void TvxHeader::EndDrag(bool drop) {
    TvxHeaderColumn* column = FDragColumn;
    TvxHeaderColumn* empty = FEmptyColumn;
    FDragColumn = nullptr;
    FEmptyColumn = nullptr;
    FDragging = false;
    FMouseDir = 0;
    if (!column) return;
    if (drop && empty) column->SetIndex(empty->Index());
    delete empty;
    if (!drop) column->SetIndex(FDragChildIndex);
    column->SetIsDragging(false);
    ResetColumnIndexes();
    for (TvxHeaderColumn* c : RowColumns())
        c->StopSlide();
    Realign();
    if (drop && OnColumnDrag) OnColumnDrag(this, FDragColumnIndex, column->ColumnIndex());
}

// ---------------------------------------------------------------- the column menu

bool TvxHeader::ShowContextMenu(const TPointF& screenPoint) {
    if (FDragging || !FColumnMenu) return false;
    if (FColumnMenu->IsOpen()) FColumnMenu->CloseMenu();
    FColumnMenu->DeleteChildren();
    bool anyEnabled = false;
    for (int i = 0, count = Count(); i < count; ++i) {
        TvxHeaderColumn* column = GetHeaderColumn(i);
        const TvxHeaderColumnOptions options = column->Options();
        if (options & hcoNotMenuable) continue;
        auto* item = new TMenuItem(FColumnMenu);
        item->SetStored(false);
        item->SetTag(i);
        item->SetTagObject(column);
        item->SetText(MenuText(column->Text()));
        item->SetEnabled((options & hcoHidable) != 0);
        item->SetIsChecked((options & hcoHidden) == 0);
        item->OnClick = [this](TFmxObject* sender) { ColumnMenuItemClick(sender); };
        item->SetParent(FColumnMenu);
        anyEnabled = anyEnabled || item->Enabled();
    }
    if (!anyEnabled) return false;
    FColumnMenu->Popup(screenPoint.X, screenPoint.Y);
    return true;
}

void TvxHeader::ColumnMenuItemClick(TFmxObject* item) {
    // The menu may outlive a change of the columns: its tag names a column only while it is there.
    TvxHeaderColumn* column = GetHeaderColumn(int(std::clamp<int64_t>(item->Tag(), -1, Count())));
    if (!column || column != item->TagObject() || !(column->Options() & hcoHidable)) return;
    TObjectGuard self(this), columnAlive(column);
    column->SetOptions(column->FOptions ^ TvxHeaderColumnOptions(hcoHidden));
    if (self.Alive() && columnAlive.Alive() && OnColumnVisibility) OnColumnVisibility(this, column);
}

void InitializeHeader() {
    RegisterFmxClasses({&TvxHeader::StaticClass(), &TvxHeaderColumn::StaticClass()});
}

} // namespace vx
