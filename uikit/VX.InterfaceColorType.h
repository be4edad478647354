#pragma once
// The two interface colours and the name of the current one, which pictures put in place of
// "<active_color>" and compare to notice a colour change.

#include <string>

namespace vx {

enum class TvxInterfaceColorType { icLight, icDark };

// "dark" or "light"; the interface colour keeps it up to date.
const std::string& ActiveColorName();
void SetActiveColorName(const std::string& name);

// Releases the name.
void FinalizeInterfaceColorType();

} // namespace vx
