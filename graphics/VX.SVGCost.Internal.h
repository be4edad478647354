#pragma once
// What the pieces of the cost counter (graphics/VX.SVGCost.cpp, .Filters.cpp, .Layers.cpp) share and its
// callers do not see: the counter's record of one element.

#include "graphics/VX.SVGCost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vx {

// One element. The font sizes below it are kept as the largest set there (Set) and the largest factor an
// inherited size is multiplied by (Factor), in the element's parent's units (View) and in the units of
// the text itself (User).
struct TvxSVGCostCounter::TNode {
    bool Template = false; // drawn only where referred to
    size_t End = 0;
    size_t EdgeBegin = 0, EdgeEnd = 0;
    // Its own cost until it is evaluated, then with everything drawn under it.
    TvxSVGCost Cost;
    bool HasText = false; // characters of its own
    // How much more it stretches lengths than its parent (its own transform, and its view box), and it
    // and the elements around it where it stands; how much more than its parent's stretch its parent's
    // map can stretch one length than another (what it costs drawn elsewhere may be that much more).
    double Scale = 1;
    double ScaleFromRoot = 1;
    double ParentSkew = 1;
    // Its bounding box in its user units: of its own geometry (rectangles, circles, paths), of its
    // children for a group; unknown for what else draws (text, images, uses) or holds something
    // unknown or transformed. Whether it has a transform of its own. A filter's region as given.
    double Left = INFINITY, Top = INFINITY, Right = -INFINITY, Bottom = -INFINITY;
    bool BoxUnknown = false, Group = false, Transformed = false;
    size_t HrefEdge = SIZE_MAX; // the reference of a use
    double BoxWidth() const { return BoxUnknown ? -1 : std::max(Right - Left, 0.0); }
    double BoxHeight() const { return BoxUnknown ? -1 : std::max(Bottom - Top, 0.0); }
    TvxSVGFilterRegion Region;
    bool Dashed = false;                 // it sets a dash pattern, for the letters under it too
    double FontSize = 0, FontFactor = 0; // as given: one or the other
    double ViewSet = 0, ViewFactor = 0, UserSet = 0, UserFactor = 0;
    int State = 0; // 0 not yet evaluated, 1 under evaluation, 2 done
    TLayering Layering;
};

} // namespace vx
