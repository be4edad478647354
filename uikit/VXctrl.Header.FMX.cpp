/*
 * Runs the column header: its children are the columns, plus two internal ones (a background
 * stretched over the whole control and a filler laid out after the last column) and, during a
 * drag, an invisible placeholder. Column counts and lookups walk the children and skip the
 * internal and dragged ones; each column caches its number until a child is added, removed or
 * reordered. Layout runs left to right from the offset and left padding, then sets each column's
 * drawn sides and hit testing. The context menu is rebuilt on each showing, with one item per
 * listed column whose click toggles that column's hidden option.
 */
#include "uikit/VXctrl.Header.FMX.h"

#include "uikit/VX.WindowUtils.FMX.h"

#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Guards.h"

#include <algorithm>

namespace vx {

using namespace tk;

namespace {

// A menu draws "&" as the mark of an accelerator: a column's text shows as it is.
std::string MenuText(const std::string& text) {
    // Each "&" is doubled: "Tom & Jerry" becomes "Tom && Jerry", which the menu shows with a
    // single "&".
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- TvxHeader

const TMetaClass& TvxHeader::StaticClass() {
    // Built once, on the first call; the factory lets the registered class create a header, and
    // the properties listed here are the ones exposed by name.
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
    // Columns shifted or dragged past the edges are cut off at the header's bounds.
    SetClipChildren(true);
    const TSizeF size = GetDefaultSize();
    SetBounds(0, 0, size.cx, size.cy);
    FBKColumn = MakeInternalColumn(TInternalColumn::TRole::Background);
    // The background becomes the first child, so it lies under every column. The filler's child
    // position does not matter, because the layout and RowColumns place it after the others.
    FBKColumn->SetIndex(0);
    FLastColumn = MakeInternalColumn(TInternalColumn::TRole::Filler);
    FColumnMenu = new TPopupMenu(this);
    FColumnMenu->SetStored(false);
    FColumnMenu->SetPopupComponent(this);
    // The free notification lets Notification clear FColumnMenu if the menu is freed elsewhere.
    FColumnMenu->FreeNotification(this);
    // Pushes the sides to both internal columns, which the initial value of FSides alone does not
    // reach.
    SetSides(AllSides);
}

TvxHeader::~TvxHeader() {
    // Marked first, so DoRealign and DoRemoveObject skip layout while the children go.
    SetDestroying();
    if (FColumnMenu) {
        FColumnMenu->RemoveFreeNotification(this);
        delete FColumnMenu;
        FColumnMenu = nullptr;
    }
}

TInternalColumn* TvxHeader::MakeInternalColumn(TInternalColumn::TRole role) {
    auto* column = new TInternalColumn(this, role);
    // Internal columns are not stored with the header; the constructor creates them again each
    // time.
    column->SetStored(false);
    column->SetWidth(50);
    column->SetParent(this);
    return column;
}

TSizeF TvxHeader::GetDefaultSize() const {
    const TSizeF edit = GetDefaultEditSize(this);
    return TSizeF(edit.cx, edit.cy + 2);
}

bool TvxHeader::IsRealColumn(const TFmxObject* child) const {
    // The placeholder is a TvxHeaderColumn and is not excluded, so during a drag it stands in
    // Count and GetHeaderColumn where the dragged column stood.
    return child && child != FBKColumn && child != FLastColumn && child != FDragColumn &&
           ClassCast<TvxHeaderColumn>(child);
}

int TvxHeader::Count() const {
    return int(std::count_if(Children().begin(), Children().end(),
                             [this](TFmxObject* c) { return IsRealColumn(c); }));
}

TvxHeaderColumn* TvxHeader::GetHeaderColumn(int index) const {
    if (index < 0) return nullptr;
    // The walk is linear: index counts down over real columns only, so each lookup costs a pass
    // over the children.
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
    // Ending a drag first removes the placeholder and lets the dragged column be counted again.
    if (FDragging) EndDrag(false);
    // Deleting from the last column down keeps each remaining index valid.
    for (int i = Count() - 1; i >= 0; --i)
        delete GetHeaderColumn(i);
}

void TvxHeader::MoveColumn(int curIndex, int newIndex) {
    const int count = Count();
    // Equal or out-of-range indexes do nothing.
    if (curIndex == newIndex || curIndex < 0 || newIndex < 0 || curIndex >= count || newIndex >= count)
        return;
    if (FDragging) EndDrag(false);
    // The moving column takes the target's child index.
    GetHeaderColumn(curIndex)->SetIndex(GetHeaderColumn(newIndex)->Index());
    Realign();
}

void TvxHeader::SetSides(TSides sides) {
    FSides = sides;
    if (FBKColumn) FBKColumn->SetSides(sides);
    // The filler also draws its left side here, until the next layout, when UpdateAllSides sets
    // every column's sides again.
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
        if (auto* column = ClassCast<TvxHeaderColumn>(child)) column->ForgetColumnIndex();
}

void TvxHeader::DeselectOthers(TvxHeaderColumn* selected) {
    for (TFmxObject* child : Children()) {
        auto* column = ClassCast<TvxHeaderColumn>(child);
        // This reaches internal and placeholder columns too, since all of them are
        // TvxHeaderColumn.
        if (column && column != selected) column->Deselect();
    }
}

void TvxHeader::DoAddObject(TFmxObject* child) {
    TStyledControl::DoAddObject(child);
    // Only column children affect numbering and layout.
    if (!ClassCast<TvxHeaderColumn>(child)) return;
    ResetColumnIndexes();
    Realign();
}

void TvxHeader::DoRemoveObject(TFmxObject* child) {
    TStyledControl::DoRemoveObject(child);
    // Pointers to a leaving internal or placeholder column are cleared so no later step touches
    // it.
    if (child == FBKColumn) FBKColumn = nullptr;
    if (child == FLastColumn) FLastColumn = nullptr;
    if (child == FEmptyColumn) FEmptyColumn = nullptr;
    if (child == FDragColumn) {
        // The dragged column went: so does the drag.
        FDragColumn = nullptr;
        FDragging = false;
        // FEmptyColumn is still set here, because the child was the dragged column; the
        // placeholder is detached and released, without EndDrag's restore or OnColumnDrag.
        if (TvxHeaderColumn* empty = FEmptyColumn) {
            FEmptyColumn = nullptr;
            empty->SetParent(nullptr);
            empty->Release();
        }
    }
    ResetColumnIndexes();
    // Layout is skipped while the header is being destroyed or loaded.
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
    // With no children there is nothing to lay out.
    if (IsDestroying() || Children().empty()) return;
    LayoutColumns();
}

void TvxHeader::LayoutColumns() {
    const TBounds& padding = *Padding();
    const float top = padding.Top(), height = std::max(0.0f, Height() - padding.Top() - padding.Bottom());
    const float right = Width() - padding.Right();
    // The background spans the whole control and ignores padding.
    if (FBKColumn) FBKColumn->SetBounds(0, 0, Width(), Height());
    // The placeholder moves before the loop, so the slots below follow the new order.
    if (FDragging && FMouseDir != 0) PlaceEmptyColumn();
    float x = FOffset + padding.Left();
    for (TControl* control : std::vector<TControl*>(Controls())) {
        auto* column = ClassCast<TvxHeaderColumn>(control);
        if (!column || column == FBKColumn || column == FLastColumn || !column->Visible()) continue;
        // The dragged column follows the pointer and adds no width to x; the placeholder, which
        // has the same width, keeps its slot.
        if (column == FDragColumn) {
            column->SetBounds(FMouseMoveX, top, column->Width(), height);
            continue;
        }
        if (FDragging) {
            column->SetBounds(column->Position()->X(), top, column->Width(), height);
            // During a drag a column keeps its current place and slides to slot x, unless it is
            // already there or already heading there.
            if (x != column->NewX() && x != column->Position()->X()) column->StartSlide(x);
        } else {
            column->SetBounds(x, top, column->Width(), height);
            // Outside a drag each column is placed at its slot at once, and NewX records that slot
            // for DropIndex and for slides.
            column->SetNewX(x);
        }
        x += column->Width();
    }
    if (FLastColumn) {
        // The filler takes the rest up to the right padding: in a header 300 wide with no right
        // padding, columns ending at 250 leave it 50 wide, and columns ending at 320 leave it 0.
        FLastColumn->SetBounds(x, top, x > right ? 0 : right - x, height);
        FLastColumn->SetNewX(x);
    }
    // Sides and hit tests depend on the row just laid out, so they come after it.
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
    // The floating dragged column draws both its left and right sides.
    if (FDragColumn) FDragColumn->SetSides(FSides | sdLeft | sdRight);
    const TSides withoutLeft = FSides & ~TSides(sdLeft);
    TvxHeaderColumn* previous = nullptr;
    for (TvxHeaderColumn* column : RowColumns()) {
        if (!column->Visible()) continue;
        // Without dividers, no column draws a left or right side.
        TSides sides = FSides & ~TSides(sdLeft | sdRight);
        if (FShowColumnDividers && column == FLastColumn) {
            sides = withoutLeft;
        } else if (FShowColumnDividers) {
            // Each column draws only its right edge, so neighbours share one divider; the filler
            // draws no left edge because the previous column's right edge serves.
            sides = withoutLeft | sdRight;
            // A left edge is added beside a sliding column or after the invisible placeholder,
            // whose right divider does not show.
            const bool besideMoving = column->IsAnimating() || (previous && previous->IsAnimating()) ||
                                      (previous && previous == FEmptyColumn);
            if (besideMoving) sides |= sdLeft;
        }
        column->SetSides(sides);
        previous = column;
    }
}

void TvxHeader::UpdateHitTests() {
    if (FBKColumn) {
        // Neither the background nor its left splitter takes pointer input.
        FBKColumn->SetHitTest(false);
        FBKColumn->LeftSplitter()->SetHitTest(false);
    }
    TvxHeaderColumn* previous = nullptr;
    for (TvxHeaderColumn* column : RowColumns()) {
        if (!column->Visible()) continue;
        const TvxHeaderColumnOptions options = column->HeaderAllowedOptions();
        const bool placeholder = column == FEmptyColumn;
        // The placeholder takes no hits; a column takes presses only when it is clickable or
        // movable.
        column->SetHitTest(!placeholder && (options & (hcoClickable | hcoMovable)) != 0);
        column->Splitter()->SetHitTest(!placeholder && (options & hcoResizable) != 0);
        const bool previousResizable = previous && (previous->HeaderAllowedOptions() & hcoResizable);
        // The left splitter takes hits only when the visible column before it is resizable.
        column->LeftSplitter()->SetHitTest(!placeholder && previousResizable);
        previous = column;
    }
}

// ---------------------------------------------------------------- the column menu

bool TvxHeader::ShowContextMenu(const TPointF& screenPoint) {
    // No menu is shown during a drag or after the menu has been freed.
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
        // The tag is the column's index among all columns, hcoNotMenuable ones included; the tag
        // object lets ColumnMenuItemClick check that it is still the same column.
        item->SetTag(i);
        item->SetTagObject(column);
        item->SetText(MenuText(column->Text()));
        // An item is enabled only for a hidable column, and checked while the column is shown.
        item->SetEnabled((options & hcoHidable) != 0);
        item->SetIsChecked((options & hcoHidden) == 0);
        item->OnClick = [this](TFmxObject* sender) { ColumnMenuItemClick(sender); };
        item->SetParent(FColumnMenu);
        anyEnabled = anyEnabled || item->Enabled();
    }
    // With no enabled item, including when there are no columns at all, nothing pops up and false
    // is returned.
    if (!anyEnabled) return false;
    FColumnMenu->Popup(screenPoint.X, screenPoint.Y);
    return true;
}

void TvxHeader::ColumnMenuItemClick(TFmxObject* item) {
    // The menu may outlive a change of the columns: its tag names a column only while it is there.
    TvxHeaderColumn* column = GetHeaderColumn(int(std::clamp<int64_t>(item->Tag(), -1, Count())));
    if (!column || column != item->TagObject() || !(column->Options() & hcoHidable)) return;
    TObjectGuard self(this), columnAlive(column);
    // Toggles hcoHidden in the stored options, so a shown column hides and a hidden one shows.
    column->SetOptions(column->StoredOptions() ^ TvxHeaderColumnOptions(hcoHidden));
    // The event fires only if the header and the column both survived SetOptions.
    if (self.Alive() && columnAlive.Alive() && OnColumnVisibility) OnColumnVisibility(this, column);
}

void InitializeHeader() {
    // Registers both classes so that layouts can create the header and its columns.
    RegisterFmxClasses({&TvxHeader::StaticClass(), &TvxHeaderColumn::StaticClass()});
}

} // namespace vx
