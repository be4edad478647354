#pragma once
// The program's name and version as its build describes them, read once at start-up.

#include <string>
#include <string_view>

namespace vx {

struct TvxVersionInfo {
    std::string CompanyName;
    std::string FileVersion;
    std::string LegalCopyright;
    std::string ProductName;
    std::string MajorVersion;
    std::string ProductVersion;
};

// Builds the record from the values of the keys "CFBundleDisplayName", "CFBundleName" and
// "CFBundleVersion"; the display name wins over the plain name unless it is blank.
TvxVersionInfo VersionInfoFromBundleValues(std::string_view displayName, std::string_view name,
                                           std::string_view version);
// The value of one information key of the program; "" for a key it does not have.
std::string BundleInfoValue(std::string_view key);
TvxVersionInfo ReadVersionInfo();

// The process-wide record: empty until InitializeVersionInfo has run, read-only afterwards.
const TvxVersionInfo& VersionInfo();
void InitializeVersionInfo();

} // namespace vx
