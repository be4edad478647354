#include "foundation/VX.VersionInfo.h"

#include "foundation/BuildInfo.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(VersionInfo, FieldsFromTheBundleValues) {
    struct TCase {
        const char* displayName;
        const char* name;
        const char* version;
        const char* productName;
        const char* fileVersion;
        const char* majorVersion;
    };
    const TCase cases[] = {
        {"Transfer", "transfer-bin", "7.4.1.2", "Transfer", "7.4.1.2", "7"},
        {" \t", "  Plain Name ", " 12 ", "Plain Name", "12", ""},
        {"", "", "", "", "", ""},
        {"X", "Y", ".5", "X", ".5", ""},
    };
    for (const TCase& c : cases) {
        const TvxVersionInfo info = VersionInfoFromBundleValues(c.displayName, c.name, c.version);
        EXPECT_EQ(info.ProductName, c.productName) << c.version;
        EXPECT_EQ(info.FileVersion, c.fileVersion) << c.version;
        EXPECT_EQ(info.ProductVersion, c.fileVersion) << c.version;
        EXPECT_EQ(info.MajorVersion, c.majorVersion) << c.version;
        EXPECT_EQ(info.CompanyName, "Quillmark");
        EXPECT_NE(info.LegalCopyright.find("Quillmark"), std::string::npos);
    }
}

TEST(VersionInfo, ProcessRecordComesFromTheBuild) {
    InitializeVersionInfo();
    const TvxVersionInfo& info = VersionInfo();
    EXPECT_EQ(info.ProductName, VX_BUNDLE_DISPLAY_NAME);
    EXPECT_EQ(info.FileVersion, VX_BUNDLE_VERSION);
    const std::string version = VX_BUNDLE_VERSION;
    // The expected major version is the text before the first dot of the build version, as in the
    // first bundle case.
    EXPECT_EQ(info.MajorVersion, version.substr(0, version.find('.')));
    EXPECT_EQ(BundleInfoValue("CFBundleName"), VX_BUNDLE_NAME);
    // The lookup answers an empty string for CFBundleIdentifier.
    EXPECT_EQ(BundleInfoValue("CFBundleIdentifier"), "");
}

} // namespace
} // namespace vx
