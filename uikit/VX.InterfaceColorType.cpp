/*
 * Holds the active colour name in a lazily created static string. Finalizing swaps it with an
 * empty string, which frees its buffer.
 */
#include "uikit/VX.InterfaceColorType.h"

namespace vx {

namespace {
std::string& ActiveColorNameVariable() {
    static std::string name;
    return name;
}
} // namespace

const std::string& ActiveColorName() {
    return ActiveColorNameVariable();
}

void SetActiveColorName(const std::string& name) {
    ActiveColorNameVariable() = name;
}

void FinalizeInterfaceColorType() {
    std::string().swap(ActiveColorNameVariable());
}

} // namespace vx
