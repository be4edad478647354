// Clicks and drags: a column's press, move and release, and the header's drag of a column, with the
// empty column that shows where it would drop.

#include "uikit/VXctrl.Header.FMX.h"

#include "toolkit/FMX.Guards.h"

#include <algorithm>
#include <cmath>

namespace vx {

using namespace tk;

namespace {

// Click uses this: a selected column's press turns ascending into descending and descending into
// ascending.
TvxSortOrder Flipped(TvxSortOrder order) {
    return order == TvxSortOrder::soAscending ? TvxSortOrder::soDescending : TvxSortOrder::soAscending;
}

} // namespace

// ---------------------------------------------------------------- the mouse: clicks and drags

bool TvxHeaderColumn::DragAllowed() const {
    // A press may drag only if the column has a header, no drag is running, the column is not
    // internal, and it is still movable once the header's limits are applied.
    return FHeader && !FHeader->Dragging() && !IsInternal() && (Options() & hcoMovable);
}

void TvxHeaderColumn::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    // A press while a drag runs means its release went elsewhere.
    if (FHost && FHeader->Dragging()) FHost->EndDrag(false);
    // Only the left button starts a press that may become a drag; clearing FPressDragged here
    // keeps an earlier drag's flag from swallowing this press's click.
    if (button == TMouseButton::mbLeft) {
        FMouseDown = true;
        FDownPos = {x, y};
        FPressDragged = false;
    }
    TvxSpeedButton::MouseDown(button, shift, x, y);
}

void TvxHeaderColumn::MouseMove(TShiftState shift, float x, float y) {
    // The guard tells whether the column survived the base handler and the calls below; each later
    // step checks it first.
    TObjectGuard self(this);
    TvxSpeedButton::MouseMove(shift, x, y);
    if (!self.Alive() || !FHeader) return;
    // The pointer goes through absolute coordinates into the header's own, which are the
    // coordinates the host's drag methods take.
    const float headerX = FHeader->AbsoluteToLocal(LocalToAbsolute({x, y})).X;
    if (FHeader->Dragging() && FHeader->DragColumn() == this) {
        // Without the button the release went elsewhere: the drag is called off.
        if (shift & ssLeft)
            FHost->DragMove(headerX);
        else
            FHost->EndDrag(false);
        return;
    }
    if (!FMouseDown) return;
    if (!(shift & ssLeft)) {
        FMouseDown = false;
        return;
    }
    // The distance is measured from the press in column coordinates: after a press at (10,5), a
    // move to (14,9) is about 5.7 pixels and waits, while (15,9) is about 6.4 and starts the drag.
    if (std::hypot(x - FDownPos.X, y - FDownPos.Y) <= DragThreshold || !DragAllowed()) return;
    FMouseDown = false;
    FPressDragged = true;
    // The press ends as a button press: released off the button, so it selects nothing.
    {
        TFlagGuard release(FInButtonRelease, self);
        TvxSpeedButton::MouseUp(TMouseButton::mbLeft, 0, -1, -1);
    }
    // The base release may have freed the column.
    if (!self.Alive()) return;
    // The column stays under the point where it was taken.
    if (FHost) FHost->BeginDrag(this, FHeader->AbsoluteToLocal(LocalToAbsolute(FDownPos)).X, headerX);
}

void TvxHeaderColumn::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TObjectGuard self(this);
    FMouseDown = false;
    // Only the left release of this column's own drag drops it; EndDrag(true) reorders and fires
    // OnColumnDrag, which may free the column.
    if (button == TMouseButton::mbLeft && FHost && FHeader->Dragging() && FHeader->DragColumn() == this) {
        FHost->EndDrag(true);
        if (!self.Alive()) return;
    }
    TFlagGuard release(FInButtonRelease, self);
    TvxSpeedButton::MouseUp(button, shift, x, y);
}

// A press that became a drag ends over the dragged column: that release is no click.
void TvxHeaderColumn::MouseClick(TMouseButton button, TShiftState shift, float x, float y) {
    // The flag is cleared here, so it swallows exactly one click.
    if (FPressDragged) {
        FPressDragged = false;
        return;
    }
    TvxSpeedButton::MouseClick(button, shift, x, y);
}

void TvxHeaderColumn::Click() {
    if (!(Options() & hcoClickable)) return;
    TObjectGuard self(this);
    // A selected ascending column turns descending; an unselected column keeps its order, and
    // SetSortOrder selects it.
    SetSortOrder(IsSelected() ? Flipped(FSortOrder) : FSortOrder);
    // SetSortOrder may fire OnColumnSort; the base click runs only if the column survived.
    if (self.Alive()) TvxSpeedButton::Click();
}

bool TvxHeaderColumn::ShowContextMenu(const TPointF& screenPoint) {
    return FHeader && FHeader->ShowContextMenu(screenPoint);
}

// ---------------------------------------------------------------- dragging

float TvxHeader::MovableStart() const {
    // This sums the widths of the visible leading columns that may not move, stopping at the first
    // movable one: with offset 0, left padding 2, a fixed 40-wide first column and a movable
    // second one, it returns 42. DragMove keeps the dragged column from going further left than
    // this.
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
    // x is the dragged column's left edge, not the pointer.
    const float x = FMouseMoveX, width = FDragColumn->Width();
    // A target counts as reached once the dragged column covers a quarter of the narrower of the
    // two: for a target at NewX 100, 80 wide, and a dragged column 60 wide, the quarter is 15, so
    // moving left it drops there once x < 165.
    const auto quarter = [width](const TvxHeaderColumn* c) { return std::min(c->Width(), width) / 4; };
    const auto candidate = [this](const TvxHeaderColumn* c) { return c != FLastColumn && c->Visible(); };
    // Moving left, the scan runs from the row's start up to the placeholder; moving right, it runs
    // back from the end to just after it, using the dragged column's right edge. NewX is the
    // layout slot, not the sliding position.
    if (FMouseDir < 0) {
        for (auto it = row.begin(); it != place; ++it)
            if (candidate(*it) && (*it)->NewX() + (*it)->Width() - quarter(*it) > x) return (*it)->Index();
    } else if (FMouseDir > 0) {
        for (auto it = row.end(); it != place + 1;) {
            --it;
            if (candidate(*it) && (*it)->NewX() + quarter(*it) < x + width) return (*it)->Index();
        }
    }
    // With no direction yet or no target reached, the placeholder stays where it is.
    return FEmptyColumn->Index();
}

void TvxHeader::PlaceEmptyColumn() {
    if (!FEmptyColumn || !FDragColumn) return;
    const int index = DropIndex();
    // Index() is a child index, the kind SetIndex takes; -1 or an unchanged index leaves the order
    // alone.
    if (index >= 0 && index != FEmptyColumn->Index()) FEmptyColumn->SetIndex(index);
}

void TvxHeader::BeginDrag(TvxHeaderColumn* column, float pressX, float x) {
    if (FDragging) EndDrag(false);
    // The column number is later reported as OnColumnDrag's from index; the child index is where a
    // cancelled drag puts the column back.
    FDragColumnIndex = column->ColumnIndex();
    FDragChildIndex = column->Index();
    FDragColumnX = column->Position()->X();
    FMouseMoveX = FDragColumnX;
    FMouseDownX = FLastMousePos = pressX;
    FMouseDir = 0;
    FDragColumn = column;
    FDragging = true;
    column->SetIsDragging(true);
    // As the last child the dragged column is laid out last, and IsRealColumn leaves it out of
    // Count and the row.
    column->SetIndex(ChildrenCount() - 1);
    // The invisible placeholder takes over the dragged column's child slot, bounds and NewX, so
    // the other columns lay out as before until it moves.
    auto* empty = new TvxEmptyColumn(this);
    empty->SetStored(false);
    empty->SetOpacity(0);
    empty->SetBounds(FDragColumnX, column->Position()->Y(), column->Width(), column->Height());
    empty->SetNewX(column->NewX());
    FEmptyColumn = empty;
    InsertObject(FDragChildIndex, empty);
    ResetColumnIndexes();
    DragMove(x);
}

void TvxHeader::DragMove(float x) {
    if (!FDragging) return;
    // The direction changes only on a move beyond DragThreshold from the last recorded point: from
    // 100, x = 104 keeps it, while x = 93 sets -1 and records 93.
    if (std::abs(x - FLastMousePos) > TvxHeaderColumn::DragThreshold) {
        FMouseDir = x < FLastMousePos ? -1 : 1;
        FLastMousePos = x;
    }
    // The left edge keeps its offset from the pointer: a column at 50 pressed at 70 sits at 100
    // when the pointer reaches 120, but never left of MovableStart.
    FMouseMoveX = std::max(x - FMouseDownX + FDragColumnX, MovableStart());
    Realign();
}

void TvxHeader::EndDrag(bool drop) {
    TvxHeaderColumn* column = FDragColumn;
    TvxHeaderColumn* empty = FEmptyColumn;
    // State is cleared first, so code reached below, such as DoRemoveObject when the placeholder
    // is deleted, sees no drag.
    FDragColumn = nullptr;
    FEmptyColumn = nullptr;
    FDragging = false;
    FMouseDir = 0;
    if (!column) return;
    // On a drop the column takes the placeholder's child index while the placeholder is still
    // there; a cancel deletes the placeholder first, so FDragChildIndex counts without it.
    if (drop && empty) column->SetIndex(empty->Index());
    delete empty;
    if (!drop) column->SetIndex(FDragChildIndex);
    column->SetIsDragging(false);
    ResetColumnIndexes();
    // Running slides are stopped so the final layout places each column directly.
    for (TvxHeaderColumn* c : RowColumns())
        c->StopSlide();
    Realign();
    // After ResetColumnIndexes, ColumnIndex counts again and gives the column's new number.
    if (drop && OnColumnDrag) OnColumnDrag(this, FDragColumnIndex, column->ColumnIndex());
}

} // namespace vx
