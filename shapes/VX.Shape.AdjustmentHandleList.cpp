/*
 * Keeps handle pointers in a vector: AddHandle appends, Clear drops them all, and GetHandle checks
 * the index against the count before indexing. NewAdjustmentHandleList hands out a fresh, empty
 * list.
 */
#include "shapes/VX.Shape.AdjustmentHandleList.h"

namespace vx {

IvxShapeAdjustmentHandlePtr TvxAdjustmentHandleList::GetHandle(int index) {
    const int count = GetHandleCount();
    if (index < 0 || index >= count) throw EListError(Format("List index out of bounds (%d)", index));
    return FHandles[size_t(index)];
}

int TvxAdjustmentHandleList::GetHandleCount() {
    return int(FHandles.size());
}

void TvxAdjustmentHandleList::AddHandle(const IvxShapeAdjustmentHandlePtr& handle) {
    FHandles.push_back(handle);
}

void TvxAdjustmentHandleList::Clear() {
    FHandles.clear();
}

IvxShapeAdjustmentHandlesPtr NewAdjustmentHandleList() {
    return std::make_shared<TvxAdjustmentHandleList>();
}

} // namespace vx
