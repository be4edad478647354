// Opens arbitrary bytes as a zip archive, reads and extracts every entry into a temporary folder, and
// appends to a copy in place. Any failure must be one of the program's exceptions; an entry that lands
// outside the target folder aborts.

#include "archive/System.Zip2.h"
#include "runtime/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>

namespace {

const std::string& WorkFolder() {
    static const std::string folder = [] {
        std::string pattern = vx::GetTempDirectory() + "zipfuzz.XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern + "/";
    }();
    return folder;
}

// True when `folder` holds nothing but `name`.
bool HoldsOnly(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool only = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string found = entry->d_name;
        if (found != "." && found != ".." && found != name) only = false;
    }
    ::closedir(dir);
    return only;
}

// The name Extract writes under never leaves the target folder.
void CheckNoParentPart(const std::string& name) {
    if (name.starts_with("/")) std::abort();
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) std::abort();
        start = end + 1;
    }
}

void ReadAndExtract(vx::TStream& stream, const std::string& target) {
    vx::TZipFile zip;
    zip.Open(stream, vx::zmRead);
    zip.Comment();
    for (int i = 0; i < zip.FileCount(); ++i) {
        try {
            zip.GetFileComment(i);
            vx::TBytes bytes;
            zip.Read(i, bytes);
        } catch (const vx::Exception&) {
        }
        try {
            CheckNoParentPart(zip.ExtractedName(i));
        } catch (const vx::Exception&) {
        }
        try {
            zip.Extract(i, target, true);
        } catch (const vx::Exception&) {
        }
    }
}

void AppendInPlace(vx::TStream& stream) {
    vx::TZipFile zip;
    zip.Open(stream, vx::zmReadWrite);
    zip.Add(vx::TBytes{'f', 'u', 'z', 'z'}, "appended.txt", vx::zcDeflate);
    zip.SetComment("appended");
    zip.Close();
    zip.Open(stream, vx::zmRead);
    vx::TBytes bytes;
    zip.Read(zip.FileCount() - 1, bytes); // the new entry comes last, whatever the old ones are called
    if (bytes != vx::TBytes{'f', 'u', 'z', 'z'}) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::InitializeSystemZip2();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& work = WorkFolder();
    const std::string target = work + "out/";
    vx::ForceDirectories(target);
    const vx::TBytes bytes(data, data + size);
    try {
        vx::TBytesStream stream(bytes);
        ReadAndExtract(stream, target);
    } catch (const vx::Exception&) {
    }
    try {
        vx::TBytesStream copy(bytes);
        AppendInPlace(copy);
    } catch (const vx::Exception&) {
    }
    if (!HoldsOnly(work, "out")) std::abort();
    vx::DeleteDirectoryTree(target);
    return 0;
}
