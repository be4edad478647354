#pragma once
// The preamble of most control tests in one call: a control made, put on its parent and placed.

#include "toolkit/FMX.Controls.h"

namespace vx::test {

// Where a control goes, in SetBounds's order.
struct TChildBounds {
    float X, Y, Width, Height;
};

// A control of class T shown on `parent` at `bounds`, owned by `owner` (the parent when none).
template <class T>
T* AddChild(tk::TFmxObject* parent, const TChildBounds& bounds, tk::TFmxObject* owner = nullptr) {
    auto* child = new T(owner ? owner : parent);
    child->SetParent(parent);
    child->SetBounds(bounds.X, bounds.Y, bounds.Width, bounds.Height);
    return child;
}

} // namespace vx::test
