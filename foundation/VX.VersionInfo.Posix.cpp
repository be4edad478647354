#include "foundation/VX.VersionInfo.h"

#include "foundation/BuildInfo.h"

namespace vx {

// The build compiles in what an application bundle's information dictionary would hold.
std::string BundleInfoValue(std::string_view key) {
    if (key == "CFBundleDisplayName") return VX_BUNDLE_DISPLAY_NAME;
    if (key == "CFBundleName") return VX_BUNDLE_NAME;
    if (key == "CFBundleVersion") return VX_BUNDLE_VERSION;
    return {};
}

} // namespace vx
