/*
 * Holds profile discovery, size measuring and free-space helpers shared by export and import. A
 * fixed table gives each version index a folder suffix and a display name. TvxProfilesMgr builds
 * the per-version folders from these suffixes and lists settings files in them, sorted by name. It
 * can also scan any folder tree for settings files, guessing each version from the path. Further
 * helpers total a data folder's size, format byte counts, query free space and file system type at
 * the nearest existing folder, and gather not-enough-space messages into one text.
 */
#include "archive/VX.ProfileTransferUtils.h"

#include "foundation/VX.FileDirUtils.h"
#include "foundation/VX.FileSearch.h"
#include "foundation/VX.OptionsFile.h"
#include "foundation/VX.StringUtils.h"
#include "runtime/DirectoryWalk.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/StringList.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace vx {

namespace {

struct VersionEntry {
    const char* FolderSuffix;
    const char* Pretty;
};

// Index 0 has an empty suffix, so its folder is the bare base name and it matches
// ImportedDataRoot.
constexpr VersionEntry kVersions[VSVersionCount] = {
    {"", "Vesperan 2007-2009"},
    {".v6.1", "Vesperan 6"},
    {".v7", "Vesperan 7"},
    {".v8", "Vesperan 8"},
};

} // namespace

std::string VSVersionFolderSuffixOf(int32_t versionIndex) {
    // The index is used directly as an array subscript.
    return kVersions[versionIndex].FolderSuffix;
}
std::string VSVersionPrettyOf(int32_t versionIndex) {
    return kVersions[versionIndex].Pretty;
}

// ---- TvxProfile

namespace {
// A settings file that cannot be read still lists its profile, with no data folder, so that one bad
// file does not hide every other profile.
std::string ReadAppInstDataDir(const std::string& vspPath) {
    try {
        TvxOptionsFile options(vspPath, false);
        options.SetTree("Profile");
        return options.ReadString("AppInstDataDir");
    } catch (const Exception&) {
        return "";
    }
}
} // namespace

TvxProfile::TvxProfile(int32_t versionIndex, std::string profileName, std::string vspPath)
    : TvxProfile(versionIndex, std::move(profileName), vspPath, ReadAppInstDataDir(vspPath)) {}

TvxProfile::TvxProfile(int32_t versionIndex, std::string profileName, std::string vspPath,
                       std::string appInstDataDir)
    : FVSVersionIndex(versionIndex), FProfileName(std::move(profileName)), FVSPPath(std::move(vspPath)),
      FAppInstDataDir(std::move(appInstDataDir)) {}

// ---- TvxProfilesMgr

std::string TvxProfilesMgr::RootDirectoryForVersionIndex(int32_t versionIndex) {
    // For example, index 2 ends in "Vesperan.v7/" after the shared folder and "Quillmark/".
    return GetSharedFolderPath() + "Quillmark/" + "Vesperan" + VSVersionFolderSuffixOf(versionIndex) + "/";
}

std::string TvxProfilesMgr::ImportedDataRoot() {
    return GetSharedFolderPath() + "Quillmark/" + "Vesperan" + "/";
}

std::string TvxProfilesMgr::DirectoryForVersionIndex(int32_t versionIndex) {
    return RootDirectoryForVersionIndex(versionIndex) + "Profiles/";
}

std::string TvxProfilesMgr::TrailingSlash(const std::string& text) {
    // An empty text stays empty, and a trailing backslash also counts as a trailing delimiter: "a"
    // becomes "a/", while "a\\" is left unchanged.
    if (text.empty() || text.back() == '/' || text.back() == '\\') return text;
    return text + "/";
}

std::vector<std::string> TvxProfilesMgr::GetInstalledVersions() {
    std::vector<std::string> versions;
    for (int32_t index = 0; index < VSVersionCount; ++index)
        if (DirectoryExists(RootDirectoryForVersionIndex(index))) versions.push_back(std::to_string(index));
    return versions;
}

TvxProfileList TvxProfilesMgr::GetProfilesList() {
    TvxProfileList list;
    for (int32_t index = 0; index < VSVersionCount; ++index)
        ProfilesForVersion(index, list);
    return list;
}

namespace {

// The settings files matching mask as found on disk (the extension in any letter case), in the natural
// order of their profile names. Reading a pipe would wait for ever: special files are no settings files.
std::vector<std::string> ProfileFileNames(const std::string& mask) {
    const std::string folder = ExtractFilePath(mask);
    std::vector<std::string> files;
    for (TvxFileSearch search(mask, faAnyFile); search.Found(); search.FindNext())
        if (!IsSpecialFile(folder + search.Name())) files.push_back(search.Name());
    // A stable sort keeps the search order among names that compare equal.
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return CompareStringsNatural(ExtractFileNameNoExt(a), ExtractFileNameNoExt(b)) < 0;
    });
    return files;
}

} // namespace

void FindProfileFiles(const std::string& mask, TStringList& names) {
    names.Clear();
    for (const std::string& file : ProfileFileNames(mask))
        names.Add(ExtractFileNameNoExt(file));
}

void ProfilesForVersion(int32_t versionIndex, TvxProfileList& list) {
    const std::string folder = TvxProfilesMgr::DirectoryForVersionIndex(versionIndex);
    // The data folder of each profile is read from its settings file by the three-argument
    // TvxProfile constructor.
    for (const std::string& file : ProfileFileNames(folder + "*" + ".vsp"))
        list.push_back(std::make_shared<TvxProfile>(versionIndex, ExtractFileNameNoExt(file), folder + file));
}

// ---- the folder scan

namespace {

struct ScanContext {
    TvxProfileList& List;
    const std::atomic<bool>* Cancel;
    int32_t DepthLimit;
};

// The search runs from the highest index down, so a more specific suffix wins. The empty suffix of
// index 0 only matches "/Vesperan/", which is also the fallback when nothing matches.
int32_t VersionIndexOfFolder(const std::string& folder) {
    for (int32_t index = VSVersionCount - 1; index >= 0; --index)
        if (folder.find("/Vesperan" + VSVersionFolderSuffixOf(index) + "/") != std::string::npos)
            return index;
    return 0;
}

bool Cancelled(const ScanContext& context) {
    return context.Cancel && context.Cancel->load();
}

void ScanFolderForProfiles(ScanContext& context, std::string folder, int32_t depth) {
    folder = TvxProfilesMgr::TrailingSlash(folder);
    // Cancellation is checked before each entry, so a cancel ends the scan mid-folder with the
    // profiles found so far.
    for (TvxFileSearch search(folder + "*", faAnyFile); search.Found() && !Cancelled(context);
         search.FindNext()) {
        const std::string& name = search.Name();
        if ((search.Attr() & faDirectory) == 0) {
            // The extension test is case-sensitive, unlike ProfileFileNames; links and special
            // files named .vsp are skipped.
            if (ExtractFileExt(name) != ".vsp" || !IsRegularFile(folder + name)) continue;
            const std::string profileName = ChangeFileExt(name, "");
            // Here the data folder is not read from the settings file; it is taken as "<name>
            // Data" beside it.
            context.List.push_back(std::make_shared<TvxProfile>(
                VersionIndexOfFolder(folder), profileName, folder + name, folder + profileName + " Data"));
        } else if (name != "." && name != ".." && !IsSymbolicLink(folder + name)) {
            // Links to folders are not followed: a link back up would never end.
            if (context.DepthLimit < 0 || depth < context.DepthLimit)
                ScanFolderForProfiles(context, folder + name, depth + 1);
        }
    }
}

} // namespace

TvxProfileList TvxProfilesMgr::GetProfilesList(const std::string& directory, int32_t depthLimit) {
    const std::atomic<bool> neverCancelled{false};
    // The flag is never set, so this overload runs the scan to its end.
    return GetProfilesList(directory, depthLimit, &neverCancelled);
}

TvxProfileList TvxProfilesMgr::GetProfilesList(const std::string& directory, int32_t depthLimit,
                                               const std::atomic<bool>* cancel) {
    TvxProfileList list;
    ScanContext context{list, cancel, depthLimit};
    ScanFolderForProfiles(context, directory, 0);
    return list;
}

// ---- sizes

void TvxProfilesMgr::CalculateProfileSize(TvxProfile& profile) {
    const std::string& dataDir = profile.AppInstDataDir();
    if (!DirectoryExists(dataDir)) {
        profile.SetTotalSizeBytes(0);
        profile.SetResourcesSizeBytes(0);
        return;
    }
    // The Resources test compares lowercased ASCII paths, so "resources/" and "RESOURCES/" below
    // the data folder also count.
    const std::string resourcesPrefix = AsciiLower(TrailingSlash(dataDir) + "Resources/");
    int64_t total = 0;
    int64_t resources = 0;
    WalkFiles(dataDir, [&](const std::string& path, int64_t size) {
        total += size;
        if (AsciiLower(path).starts_with(resourcesPrefix)) resources += size;
    });
    profile.SetTotalSizeBytes(total);
    profile.SetResourcesSizeBytes(resources);
}

// ---- size texts and volumes

namespace {

// One or two decimals, halves rounded away from zero, with the locale's decimal separator.
std::string FormatDecimal(double value, int decimals) {
    const double scale = decimals == 1 ? 10.0 : 100.0;
    // Rounding works on the magnitude, so halves round away from zero in both signs: 1.25 with one
    // decimal becomes floor(12.5 + 0.5) / 10 = 1.3, and -1.25 becomes -1.3.
    const double rounded = std::floor(std::fabs(value) * scale + 0.5) / scale;
    std::string text = Format("%.*f", decimals, value < 0 ? -rounded : rounded);
    const lconv* locale = std::localeconv();
    const char separator =
        locale && locale->decimal_point && *locale->decimal_point ? *locale->decimal_point : '.';
    // Whichever separator Format produced is replaced with the locale's, so the text is the same
    // whatever locale is active when Format runs.
    for (char& c : text)
        if (c == '.' || c == ',') c = separator;
    return text;
}

// Cuts the last "/" and what follows until an existing folder or no "/" remains.
std::string NearestExistingFolder(std::string path) {
    // For example, "/a/b/c" with only "/a" existing becomes "/a". A path whose parts do not exist
    // at all ends as the text before its first "/", which may be empty.
    while (!DirectoryExists(path) && path.find('/') != std::string::npos)
        path.erase(path.rfind('/'));
    return path;
}

} // namespace

std::string FormatSize(int64_t bytes) {
    if (bytes <= 1023) return std::to_string(bytes) + " B";
    // Each unit starts at 1024 of the one below: 1536 bytes gives 1.5 KB, 1048576 gives 1.0 MB,
    // and gigabytes get two decimals.
    if (bytes <= 1048575) return FormatDecimal(static_cast<double>(bytes) / 1024.0, 1) + " KB";
    if (bytes <= 1073741823) return FormatDecimal(static_cast<double>(bytes) / 1048576.0, 1) + " MB";
    return FormatDecimal(static_cast<double>(bytes) / 1073741824.0, 2) + " GB";
}

int64_t GetFreeSpace(const std::string& path) {
    const std::string folder = NearestExistingFolder(path);
    struct statvfs info;
    // -1 means the free space is unknown; HasTooLittleSpace never reports that as too little.
    if (::statvfs(folder.c_str(), &info) != 0) return -1;
    // Free space is the blocks available to unprivileged users, f_bavail, times the fragment size.
    return static_cast<int64_t>(static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize));
}

std::string FileSystemTypeName(uint64_t statfsType) {
    struct KnownType {
        uint64_t Magic;
        const char* Name;
    };
    static constexpr KnownType kTypes[] = {
        {0x4d44, "msdos"},     {0x2011BAB0, "exfat"}, {0xEF53, "ext4"},     {0x01021994, "tmpfs"},
        {0x9123683E, "btrfs"}, {0x58465342, "xfs"},   {0x6969, "nfs"},      {0x794c7630, "overlay"},
        {0x5346544e, "ntfs"},  {0x7366746e, "ntfs3"}, {0x65735546, "fuse"}, {0x73717368, "squashfs"},
        {0x4244, "hfs"},       {0x482b, "hfsplus"},   {0x2fc12fc1, "zfs"},  {0xF2F52010, "f2fs"},
        {0x9660, "isofs"},     {0x15013346, "udf"},   {0xFF534D42, "cifs"}, {0x6a656a63, "v9fs"},
    };
    for (const KnownType& type : kTypes)
        if (type.Magic == statfsType) return type.Name;
    // A type value missing from the table is shown as lowercase hex with a 0x prefix.
    return Format("0x%llx", static_cast<unsigned long long>(statfsType));
}

std::string DisplayFileSystemName(const std::string& typeName) {
    // The comparison ignores ASCII case; only these two names get a different display form.
    if (SameTextAscii(typeName, "msdos")) return "FAT32";
    if (SameTextAscii(typeName, "exfat")) return "exFAT";
    return typeName;
}

std::string GetFileSystemName(const std::string& path) {
    const std::string folder = NearestExistingFolder(path);
    struct statfs info;
    // An empty name means statfs failed even on the nearest existing folder.
    if (::statfs(folder.c_str(), &info) != 0) return "";
    return DisplayFileSystemName(FileSystemTypeName(static_cast<uint64_t>(info.f_type)));
}

// ---- space checks

int64_t SaturatingAdd(int64_t a, int64_t b) {
    // The sum is capped instead of overflowing: INT64_MAX - 1 plus 5 gives INT64_MAX.
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}

bool HasTooLittleSpace(int64_t freeSpace, int64_t size) {
    // A negative freeSpace means unknown and never counts as too little.
    return freeSpace >= 0 && freeSpace < size;
}

std::string NotEnoughSpaceText(const std::string& drive, int64_t required, int64_t available,
                               const std::string& location) {
    // Both byte counts go through FormatSize, so the message shows units such as "1.5 KB".
    return "Not enough space on the " + drive + " drive.\nRequired: " + FormatSize(required) +
           "\nAvailable: " + FormatSize(available) + "\nLocation: " + location;
}

void AppendMessagePart(std::string& message, const std::string& part) {
    if (!message.empty()) message += "\n\n";
    message += part;
}

std::string SpaceProblems(const TvxSpaceNeeds& needs, const TvxFreeSpaceQuery& freeSpace) {
    std::string message;
    for (const TvxSpaceNeed& need : needs)
        if (const int64_t available = freeSpace(need.Location); HasTooLittleSpace(available, need.Bytes))
            AppendMessagePart(message, NotEnoughSpaceText(need.Drive, need.Bytes, available, need.Location));
    return message;
}

} // namespace vx
