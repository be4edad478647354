#pragma once
// The list the transformer and the renderer keep adjust handles in, in insertion order. Like the rest
// of the editing side it is used from the main thread only, so it takes no lock.

#include "shapes/VX.Shape.Intf.h"

#include <vector>

namespace vx {

class TvxAdjustmentHandleList final : public IvxShapeAdjustmentHandles {
  public:
    // Indexes outside 0..count-1 raise EListError.
    IvxShapeAdjustmentHandlePtr GetHandle(int index) override;
    int GetHandleCount() override;
    void AddHandle(const IvxShapeAdjustmentHandlePtr& handle) override;
    void Clear() override;

  private:
    std::vector<IvxShapeAdjustmentHandlePtr> FHandles;
};

IvxShapeAdjustmentHandlesPtr NewAdjustmentHandleList();

} // namespace vx
