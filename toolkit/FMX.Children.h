#pragma once
// The children of one class among an object's children, in child order.

#include "toolkit/FMX.Types.h"

#include <vector>

namespace tk {

template <class T> std::vector<T*> ChildrenOfClass(const TFmxObject& parent) {
    std::vector<T*> out;
    for (TFmxObject* child : parent.Children())
        if (auto* c = dynamic_cast<T*>(child)) out.push_back(c);
    return out;
}

// The index-th child of the class (nullptr out of range).
template <class T> T* ChildOfClass(const TFmxObject& parent, int index) {
    if (index < 0) return nullptr;
    for (TFmxObject* child : parent.Children())
        if (auto* c = dynamic_cast<T*>(child))
            if (index-- == 0) return c;
    return nullptr;
}

template <class T> int CountChildrenOfClass(const TFmxObject& parent) {
    int count = 0;
    for (TFmxObject* child : parent.Children())
        if (dynamic_cast<T*>(child)) ++count;
    return count;
}

} // namespace tk
