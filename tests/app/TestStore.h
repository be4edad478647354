#pragma once
// A generated profile store below a temporary root: settings files in each version's profile folder and
// data folders under "<root>/users/Shared/Quillmark/Vesperan/<name>/". HOME is "<root>/users/me".

#include "archive/VX.ProfileTransferUtils.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vx::test {

struct StoreProfile {
    int32_t VersionIndex;
    std::string Name;
    std::map<std::string, std::string> Files; // below the data folder
};

// Relative to the root, for TempDir's helpers.
inline std::string ProfilesFolderBelowRoot(int32_t versionIndex) {
    return "users/Shared/Quillmark/Vesperan" + VSVersionFolderSuffixOf(versionIndex) + "/Profiles/";
}

inline void WriteStore(const TempDir& root, const std::vector<StoreProfile>& profiles) {
    for (const StoreProfile& profile : profiles) {
        const std::string dataBelowRoot = "users/Shared/Quillmark/Vesperan/" + profile.Name + "/";
        root.WriteFile(ProfilesFolderBelowRoot(profile.VersionIndex) + profile.Name + ".vsp",
                       "[Profile]\nAppInstDataDir=" + (root / dataBelowRoot) + "\n");
        root.MakeDir(dataBelowRoot);
        for (const auto& [path, content] : profile.Files)
            root.WriteFile(dataBelowRoot + path, content);
    }
}

} // namespace vx::test
