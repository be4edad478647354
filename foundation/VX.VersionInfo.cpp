/*
 * Builds the program's name and version record from the build's information keys and keeps one
 * process-wide copy, filled by InitializeVersionInfo and read through VersionInfo.
 */
#include "foundation/VX.VersionInfo.h"

#include "runtime/Utf.h"

namespace vx {

namespace {

TvxVersionInfo GVersionInfo;

} // namespace

TvxVersionInfo VersionInfoFromBundleValues(std::string_view displayName, std::string_view name,
                                           std::string_view version) {
    TvxVersionInfo info;
    info.CompanyName = "Quillmark";
    info.LegalCopyright = "Copyright \u00A9 Quillmark. All rights reserved.";
    info.ProductName = Trim(displayName);
    if (info.ProductName.empty()) info.ProductName = Trim(name);
    info.FileVersion = Trim(version);
    info.ProductVersion = info.FileVersion;
    // MajorVersion is the text before the first dot: "4.2.1" gives "4"; a version without a dot
    // leaves it empty.
    if (const size_t dot = info.ProductVersion.find('.'); dot != std::string::npos)
        info.MajorVersion = info.ProductVersion.substr(0, dot);
    return info;
}

TvxVersionInfo ReadVersionInfo() {
    return VersionInfoFromBundleValues(BundleInfoValue("CFBundleDisplayName"),
                                       BundleInfoValue("CFBundleName"), BundleInfoValue("CFBundleVersion"));
}

const TvxVersionInfo& VersionInfo() {
    return GVersionInfo;
}

// Overwrites the shared record that VersionInfo hands out by reference.
void InitializeVersionInfo() {
    GVersionInfo = ReadVersionInfo();
}

} // namespace vx
