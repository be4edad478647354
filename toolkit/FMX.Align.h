#pragma once
// Alignment: how a parent places the controls that have an Align, the edges first, then the rest of
// its client area, each with its margins.

#include "toolkit/FMX.Geometry.h"

#include <string>
#include <vector>

namespace tk {

class TControl;

enum class TAlignLayout {
    None,
    Top,
    Left,
    Right,
    Bottom,
    MostTop,
    MostBottom,
    MostLeft,
    MostRight,
    Client,
    Contents,
    Center,
    VertCenter,
    HorzCenter,
    Horizontal,
    Vertical,
    Scale,
    Fit,
    FitLeft,
    FitRight
};
std::vector<std::string> AlignLayoutNames();

// Places the controls among `children` by their Align inside `client` (the parent's local rectangle
// less its padding); `full` is the whole local rectangle (for Contents); `lastClient` is the client
// size of the previous pass (for Scale) and is updated.
void AlignControls(const std::vector<TControl*>& children, const TRectF& client, const TRectF& full,
                   TSizeF& lastClient);

} // namespace tk
