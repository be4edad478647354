#include "uikit/VX.StyleState.FMX.h"

namespace vx {

std::vector<std::string> StyleStateFallbacks(const std::string& stateName) {
    if (stateName == "normal") return {"normal"};
    if (stateName == "hotdown") return {"hotdown", "hot", "normal"};
    if (stateName == "hotselected") return {"hotselected", "selected", "hot", "normal"};
    return {stateName, "normal"}; // "hot", "selected", "focused" and any other name
}

} // namespace vx
