// Feeds arbitrary bytes to the import as a ".vsprofile" archive: the listing's manifest read, then
// extraction and installation of every listed profile (and one index beyond) into a sandbox store under
// a temporary HOME. Any failure must be one of the program's exceptions; the progress must stay within
// 0 to 100 and never fall; afterwards the temporary folder and the journal of temporaries are empty and
// nothing lies outside the store.

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "foundation/VX.ObjectSecurity.h"
#include "foundation/VX.PartRecord.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

struct TSandbox {
    std::string Root;    // holds only home/, tmp/, state/ and the archive
    std::string Home;    // HOME: its parent's "Shared/" is the store
    std::string Temp;    // TMPDIR
    std::string State;   // XDG_STATE_HOME: the journal of the transfer's temporaries
    std::string Archive; // the input
};

const TSandbox& Sandbox() {
    static const TSandbox sandbox = [] {
        std::string pattern = vx::GetTempDirectory() + "importfuzz.XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        const std::string root = pattern + "/";
        TSandbox made{root, root + "users/me", root + "tmp/", root + "state", root + "in.vsprofile"};
        vx::ForceDirectories(made.Home);
        vx::ForceDirectories(made.Temp);
        vx::ForceDirectories(made.State);
        return made;
    }();
    return sandbox;
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Opening folders to everyone must only ever be asked for a folder inside the store.
bool GrantInsideTheStore(const std::string& path) {
    if (!path.starts_with(Sandbox().Root + "users/Shared/")) std::abort();
    return true;
}

void WriteInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(Sandbox().Archive.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

size_t ListedProfiles() {
    try {
        return vx::TvxProfileArchiver::ReadArchiveManifest(Sandbox().Archive)->Profiles().size();
    } catch (const vx::Exception&) {
        return 0;
    }
}

void Import(size_t listed) {
    std::vector<int32_t> indexes;
    for (size_t i = 0; i < std::min<size_t>(listed, 16); ++i)
        indexes.push_back(static_cast<int32_t>(i));
    indexes.push_back(static_cast<int32_t>(listed) + 1);
    int32_t last = 0;
    const vx::TvxArchiveProgress progress = [&last](void*, const std::string&, int32_t percent) {
        if (percent < last || percent > 100) std::abort();
        last = percent;
    };
    try {
        vx::TvxProfileArchiver::ExtractArchive(Sandbox().Archive, indexes, 3, progress, nullptr);
    } catch (const vx::Exception&) {
    }
}

void CheckAndClean() {
    const TSandbox& sandbox = Sandbox();
    if (!Listing(sandbox.Temp).empty()) std::abort();
    // A record goes with the run that made it: none may outlive the import.
    if (!Listing(vx::PartJournalFolder()).empty()) std::abort();
    for (const std::string& name : Listing(sandbox.Root))
        if (name != "users" && name != "tmp" && name != "state" && name != "in.vsprofile") std::abort();
    for (const std::string& name : Listing(sandbox.Root + "users/"))
        if (name != "me" && name != "Shared") std::abort();
    if (!Listing(sandbox.Home).empty()) std::abort();
    vx::DeleteDirectoryTree(sandbox.Root + "users/Shared");
    vx::DeleteFile(sandbox.Archive);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::InitializeSystemZip2();
    const TSandbox& sandbox = Sandbox();
    ::setenv("HOME", sandbox.Home.c_str(), 1);
    ::setenv("TMPDIR", sandbox.Temp.c_str(), 1);
    ::setenv("XDG_STATE_HOME", sandbox.State.c_str(), 1);
    vx::SetGrantEveryoneFullAccess(GrantInsideTheStore);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteInput(data, size);
    Import(ListedProfiles());
    CheckAndClean();
    return 0;
}
