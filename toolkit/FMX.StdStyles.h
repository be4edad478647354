#pragma once
// The toolkit's standard styles: the look of each standard control when neither the form's style
// book, the active style book nor the resource pool names its style.

#include "toolkit/FMX.Types.h"

#include <vector>

namespace tk {

// The standard style with this style name (case-insensitive), nullptr when there is none. The
// styles are read on first use.
TFmxObject* FindStandardStyle(const std::string& styleName);
// The style-book text they are read from.
const char* StandardStyleText();

} // namespace tk

namespace tk {

// The standard controls' classes, which InitializeToolkit registers and FinalizeToolkit takes out.
std::vector<const TMetaClass*> StandardControlClasses();

} // namespace tk
