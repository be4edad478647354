#include "archive/VX.ProfileArchiver.h"

#include "archive/System.Zip2.h"
#include "archive/VX.FileRangeCopy.h"
#include "archive/VX.ProfileFolderTransfer.h"
#include "archive/VX.ProfileInstallCommit.h"
#include "archive/VX.TransferTemporaries.h"
#include "foundation/VX.FileDirUtils.h"
#include "foundation/VX.FileSearch.h"
#include "foundation/VX.ObjectSecurity.h"
#include "foundation/VX.PartFile.h"
#include "runtime/DateTime.h"
#include "runtime/DirectoryWalk.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/Streams.h"
#include "runtime/StringList.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <new>
#include <sys/stat.h>
#include <unordered_set>

namespace vx {

namespace {

constexpr int64_t kCopyBlockSize = 1048576;

bool IsCancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

void Report(const TvxArchiveProgress& onProgress, const std::string& text, int32_t percent) {
    if (onProgress) onProgress(nullptr, text, percent);
}

bool IsDotName(const std::string& name) {
    return name == "." || name == "..";
}

bool IsResourcesFolder(const std::string& name) {
    return SameTextAscii(name, "Resources");
}

} // namespace

// ---- TProgressBridge

TProgressBridge::TProgressBridge(TvxArchiveProgress archiveProgress, const std::atomic<bool>* cancelPtr,
                                 int32_t basePercent, int32_t rangePercent, std::string statusPrefix,
                                 int64_t totalBytes)
    : FArchiveProgress(std::move(archiveProgress)), FCancelPtr(cancelPtr), FBasePercent(basePercent),
      FRangePercent(rangePercent), FStatusPrefix(std::move(statusPrefix)), FTotalBytes(totalBytes) {}

void TProgressBridge::OnZipProgress(void*, const std::string& fileName, const TZipHeader&, int64_t position) {
    if (!FArchiveProgress || FTotalBytes <= 0) return;
    if (fileName != FLastFileName) {
        FBytesDone += FLastFilePosition;
        FLastFilePosition = 0;
        FLastFileName = fileName;
    }
    FLastFilePosition = position;
    const double share = static_cast<double>(FBytesDone + position) / static_cast<double>(FTotalBytes);
    const int32_t percent =
        std::min(FBasePercent + static_cast<int32_t>(share * FRangePercent), FBasePercent + FRangePercent);
    FArchiveProgress(nullptr, FStatusPrefix + ExtractFileName(fileName), percent);
}

void TProgressBridge::OnZipFileProgress(void*, const std::string& fileName, int32_t progress, bool& abort) {
    if (FArchiveProgress)
        FArchiveProgress(nullptr, FStatusPrefix + ExtractFileName(fileName),
                         progress * FRangePercent / 100 + FBasePercent);
    abort = IsCancelled(FCancelPtr);
}

// ---- routines

int64_t ExportBytesOf(const TvxProfile& profile, bool includeResources) {
    const int64_t total = profile.TotalSizeBytes();
    if (total < 0) return 0;
    return includeResources ? total : total - profile.ResourcesSizeBytes();
}

bool IsMediaPath(const std::string& archiveName) {
    return ContainsTextAscii(archiveName, "/Videos/") || ContainsTextAscii(archiveName, "/Images/") ||
           ContainsTextAscii(archiveName, "/Audio/");
}

// One look at each entry: the directory's type tells folders, and a single stat (links followed) gives
// the archive what it needs of a file. Folders reached through links are never entered, so a link
// cannot lead the walk in circles.
void AddFolderToZip(TZipFile& zip, const std::string& folder, const std::string& archivePrefix,
                    bool includeResources, const std::atomic<bool>* cancel, int64_t& added) {
    const std::string base = TvxProfilesMgr::TrailingSlash(folder);
    ForEachFolderEntry(base, [&](const TFolderEntry& entry) {
        const std::string name = entry.Name();
        struct stat info;
        if (entry.IsRealFolder()) {
            if (includeResources || !IsResourcesFolder(name))
                AddFolderToZip(zip, base + name, archivePrefix + name + "/", includeResources, cancel, added);
        } else if (entry.Examine(info) && S_ISREG(info.st_mode)) {
            const std::string entryName = archivePrefix + name;
            zip.Add(base + name, entryName, IsMediaPath(entryName) ? zcStored : zcDeflate, info);
            added += info.st_size;
        }
        return !IsCancelled(cancel);
    });
}

namespace {

std::string CopyStatusText(int64_t size) {
    return "Copying " + FormatSize(size) + " archive to destination (this may take a while)...";
}

} // namespace

bool CopyFileWithProgress(const std::string& source, const std::string& dest,
                          const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel,
                          int32_t basePercent, int32_t rangePercent) {
    TFileStream input(source, fmOpenRead | fmShareDenyWrite);
    const int64_t size = input.Size();
    TvxPartFile output(dest);
    const auto reportCopied = [&](int64_t done) {
        if (!onProgress || size <= 0) return;
        const double share = static_cast<double>(done) / static_cast<double>(size);
        const int32_t percent = basePercent + static_cast<int32_t>(share * rangePercent);
        Report(onProgress, CopyStatusText(size), std::min(percent, basePercent + rangePercent));
    };
    // Inside the kernel where it can; reading and writing carry on from where it stopped.
    int64_t done =
        CopyFileRange(input.Handle(), 0, output.Handle(), 0, size, [&](int64_t at, int64_t length) {
            reportCopied(at + length);
            return !IsCancelled(cancel);
        });
    input.Seek(done, TSeekOrigin::soBeginning);
    output.Stream().Seek(done, TSeekOrigin::soBeginning);
    std::vector<uint8_t> buffer(kCopyBlockSize);
    while (!IsCancelled(cancel)) {
        const int64_t count = input.Read(buffer.data(), kCopyBlockSize);
        output.Stream().WriteBuffer(buffer.data(), count);
        done += count;
        reportCopied(done);
        if (count == 0) break;
    }
    if (IsCancelled(cancel)) return false;
    if (done != size) throw EReadError("Stream read error: the archive changed while it was copied");
    output.Commit();
    return true;
}

namespace {

// The next name of the row Sunday, Sunday_1, Sunday_2: a trailing "_" + number is raised, else "_1" is
// appended. A number too large to raise in 64 bits counts as no number, so any valid name gets a next.
std::string NextNumberedName(const std::string& path) {
    const size_t underscore = path.rfind('_');
    if (underscore != std::string::npos) {
        const char* first = path.data() + underscore + 1;
        const char* last = path.data() + path.size();
        uint64_t number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (first != last && end == last && error == std::errc() && number < UINT64_MAX)
            return path.substr(0, underscore) + "_" + std::to_string(number + 1);
    }
    return path + "_1";
}

} // namespace

TUniqueNameRow::TUniqueNameRow(TIsTaken isTaken) : FIsTaken(std::move(isTaken)) {}

std::string TUniqueNameRow::Next(const std::string& start) {
    const auto last = FLastGiven.find(start);
    std::string name = last == FLastGiven.end() ? start : NextNumberedName(last->second);
    while (FIsTaken(name))
        name = NextNumberedName(name);
    FLastGiven[start] = name;
    return name;
}

std::string UniqueFolderName(const std::string& path) {
    return TUniqueNameRow([](const std::string& name) { return DirectoryExists(name); }).Next(path);
}

namespace {

// The settings are read as the store reads them (section and key in any letter case, blanks trimmed,
// ";" starting a comment), so that the line rewritten is the line the store will use.
bool IsSectionLine(const std::string& trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

bool IsProfileSection(const std::string& trimmed) {
    return FoldCase(Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2))) == FoldCase("Profile");
}

// The length of "blanks, key, blanks, =" when line holds the data-folder key, else 0.
size_t DataDirKeyPrefixLength(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return 0;
    return FoldCase(Trim(std::string_view(line).substr(0, equals))) == FoldCase("AppInstDataDir") ? equals + 1
                                                                                                  : 0;
}

} // namespace

void RewriteAppInstDataDir(const std::string& sourceFile, const std::string& destFile,
                           const std::string& dataDir) {
    TStringList lines;
    lines.LoadFromFile(sourceFile);
    bool inProfile = false;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string trimmed = Trim(lines[i]);
        if (IsSectionLine(trimmed)) {
            inProfile = IsProfileSection(trimmed);
            continue;
        }
        const size_t prefix = inProfile && !trimmed.starts_with(';') ? DataDirKeyPrefixLength(lines[i]) : 0;
        if (prefix > 0)
            lines.SetStrings(i, lines[i].substr(0, prefix) + TvxProfilesMgr::TrailingSlash(dataDir));
    }
    lines.SaveToFile(destFile, lines.Encoding());
}

// ---- the archiver

namespace {

int64_t BytesToAdd(const TvxProfileList& profiles, bool includeResources) {
    int64_t total = 0;
    for (const auto& profile : profiles)
        total += ExportBytesOf(*profile, includeResources);
    return total;
}

// The archive folder of each profile. Versions may share a profile name, and the importing computer may
// ignore letter case, so a name already given in any case moves on (Default, Default_1 ...), never onto
// a name that another profile of the list brings.
std::vector<std::string> ArchiveFolderNames(const TvxProfileList& profiles) {
    std::unordered_set<std::string> brought;
    for (const auto& profile : profiles)
        brought.insert(FoldCase(profile->ProfileName()));
    std::unordered_set<std::string> given;
    std::string own;
    TUniqueNameRow row([&](const std::string& name) {
        const std::string folded = FoldCase(name);
        return given.count(folded) > 0 || (folded != own && brought.count(folded) > 0);
    });
    std::vector<std::string> names;
    for (const auto& profile : profiles) {
        own = FoldCase(profile->ProfileName());
        names.push_back(row.Next(profile->ProfileName()));
        given.insert(FoldCase(names.back()));
    }
    return names;
}

// Adds each profile's settings file and data files under its archive folder name; false when
// cancelled.
bool AddProfiles(TZipFile& zip, TvxProfileManifest& manifest, const TvxProfileList& profiles,
                 bool includeResources, const std::atomic<bool>* cancel) {
    const std::vector<std::string> names = ArchiveFolderNames(profiles);
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (IsCancelled(cancel)) return false;
        const TvxProfile& profile = *profiles[i];
        const std::string prefix = "profiles/" + names[i] + "/";
        if (IsRegularFile(profile.VSPPath()))
            zip.Add(profile.VSPPath(), prefix + names[i] + ".vsp", zcDeflate);
        int64_t added = 0;
        if (DirectoryExists(profile.AppInstDataDir()))
            AddFolderToZip(zip, profile.AppInstDataDir(), prefix + names[i] + " Data/", includeResources,
                           cancel, added);
        if (IsCancelled(cancel)) return false;
        manifest.AddEntry(names[i], profile.VSVersionIndex(), includeResources, added);
    }
    return true;
}

// What the central directory tells before anything is read: which entry is extracted as the manifest,
// how many bytes the entries below each profile folder declare, and which folders hold their settings
// file.
struct TArchiveSurvey {
    int ManifestIndex = -1;
    TvxDeclaredProfileBytes ProfileBytes;
    std::unordered_set<std::string> WithSettings;
};

constexpr std::string_view kProfilesFolder = "profiles/";

// "<name>" of an entry extracted below "profiles/<name>/", where the import takes a profile's files.
std::string ProfileFolderOf(const std::string& name) {
    if (!name.starts_with(kProfilesFolder)) return "";
    const size_t end = name.find('/', kProfilesFolder.size());
    return end == std::string::npos ? "" : name.substr(kProfilesFolder.size(), end - kProfilesFolder.size());
}

// Whether the file extracted as name is the settings file of the profile folder it lies in, as the
// import finds it: folder + ".vsp", the extension in any letter case.
bool IsSettingsEntry(const std::string& name, const std::string& folder) {
    const std::string file = name.substr(kProfilesFolder.size() + folder.size() + 1);
    return file.find('/') == std::string::npos && ExtractFileNameNoExt(file) == folder &&
           SameTextAscii(ExtractFileExt(file), ".vsp");
}

// The part of an entry's name whose letter case must not matter, because the import reads it or a
// file system that ignores case would merge it: "manifest.json", or the "profiles/<name>" folder.
// Empty for ordinary files, which may differ in case.
std::string CaseGuardedPart(const std::string& name) {
    if (FoldCase(name) == "manifest.json") return name;
    const size_t first = name.find('/');
    if (first == std::string::npos || FoldCase(name.substr(0, first)) != "profiles") return "";
    return name.substr(0, name.find('/', first + 1));
}

// Entries are compared by the name each is extracted under: two that land on one name, or that differ
// only in letter case where that must not matter, could make the listing and the import read
// different files, so such an archive is refused.
TArchiveSurvey SurveyEntries(const TZipFile& zip) {
    TArchiveSurvey survey;
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> guarded;
    for (int i = 0; i < zip.FileCount(); ++i) {
        std::string name = zip.ExtractedName(i);
        const bool isFolder = name.ends_with('/');
        if (isFolder) name.pop_back();
        if (!name.empty() && !names.insert(name).second)
            throw EZipException(Format("The archive holds two entries extracted as \"%s\"", name.c_str()));
        if (const std::string part = CaseGuardedPart(name); !part.empty()) {
            const auto [spelled, added] = guarded.try_emplace(FoldCase(part), part);
            if (!added && spelled->second != part)
                throw EZipException(
                    Format("The archive holds \"%s\" and \"%s\", which differ only in letter case",
                           spelled->second.c_str(), part.c_str()));
        }
        if (name == "manifest.json") survey.ManifestIndex = i;
        if (const std::string profile = ProfileFolderOf(name); !profile.empty()) {
            const uint64_t size = zip.GetFileInfo(i).UncompressedSize64();
            int64_t& bytes = survey.ProfileBytes[profile];
            bytes = SaturatingAdd(bytes, static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX)));
            if (!isFolder && IsSettingsEntry(name, profile)) survey.WithSettings.insert(profile);
        }
    }
    return survey;
}

void CheckManifestSize(const TZipFile& zip, const TArchiveSurvey& survey) {
    if (survey.ManifestIndex >= 0)
        TvxProfileManifest::CheckSize(static_cast<int64_t>(
            std::min<uint64_t>(zip.GetFileInfo(survey.ManifestIndex).UncompressedSize64(), INT64_MAX)));
}

// A manifest name is used only as one folder name.
bool IsUsableProfileName(const std::string& name) {
    return !name.empty() && !IsDotName(name) && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// name + ".vsp" in folder, or else a file whose extension differs only in letter case (an archive from
// elsewhere); empty when there is none.
std::string SettingsFileIn(const std::string& folder, const std::string& name) {
    const std::string exact = CombinePath(folder, name + ".vsp");
    if (IsRegularFile(exact)) return exact;
    if (!DirectoryExists(folder)) return "";
    for (TvxFileSearch search(CombinePath(folder, "*"), faAnyFile); search.Found(); search.FindNext()) {
        const std::string path = CombinePath(folder, search.Name());
        if (ExtractFileNameNoExt(search.Name()) == name &&
            SameTextAscii(ExtractFileExt(search.Name()), ".vsp") && IsRegularFile(path))
            return path;
    }
    return "";
}

// Where the profiles of one import go, and the names already handed out there.
struct TInstallTarget {
    TInstallTarget(int32_t targetVersionIndex, std::string stagingDir)
        : ProfilesDir(TvxProfilesMgr::DirectoryForVersionIndex(targetVersionIndex)),
          StagingDir(std::move(stagingDir)), DataRoot(TvxProfilesMgr::ImportedDataRoot()),
          // The settings file is named after the new folder; one of that name may already belong to a
          // profile whose data lives elsewhere, so a name is free only when neither is taken.
          DataFolders([this](const std::string& data) {
              return PathExists(data, false) || PathExists(SettingsPathFor(data), false);
          }) {}
    TInstallTarget(const TInstallTarget&) = delete;
    TInstallTarget& operator=(const TInstallTarget&) = delete;

    std::string SettingsPathFor(const std::string& data) const {
        return CombinePath(ProfilesDir, ExtractFileName(data) + ".vsp");
    }

    std::string ProfilesDir;
    std::string StagingDir;
    std::string DataRoot;
    TUniqueNameRow DataFolders;
    // Archive data folders already moved out, and where to: an older archive may name one folder for
    // two profiles, and the later ones copy it from there.
    std::unordered_map<std::string, std::string> MovedData;
};

// Moves the extracted data into folder where it can, else copies it; answers whether it moved. After a
// move, a later profile of the same archive folder copies from where the data is installed.
bool BringDataInto(const std::string& srcData, const std::string& folder, TInstallTarget& target,
                   const std::atomic<bool>* cancel) {
    if (const auto moved = target.MovedData.find(srcData); moved != target.MovedData.end()) {
        CopyFolder(moved->second, folder, true, cancel);
        return false;
    }
    if (!DirectoryExists(srcData)) return false;
    if (!OnSameFileSystem(srcData, folder)) {
        CopyFolder(srcData, folder, true, cancel);
        return false;
    }
    TransferFolder(srcData, folder, {TFolderTransferKind::Move, true, cancel});
    return true;
}

// The data is filled in under a recorded part name, then put in place with its settings
// (PutProfileInPlace): a failure removes both, and a kill leaves only what the next transfer removes or
// finishes. False when cancelled while the data was brought in: the part folder goes with what it got,
// as after a failure.
bool InstallProfile(const std::string& source, const std::string& name, TInstallTarget& target,
                    const std::atomic<bool>* cancel) {
    const std::string srcDir = CombinePath(source, name);
    const std::string srcData = CombinePath(srcDir, name + " Data");
    const std::string srcSettings = SettingsFileIn(srcDir, name);
    ForceDirectories(target.ProfilesDir);
    const std::string start = target.DataRoot + name;
    const TvxInstallNaming naming{[&] { return target.DataFolders.Next(start); },
                                  [&](const std::string& data) { return target.SettingsPathFor(data); }};
    const std::string newData = naming.NextDataPath();
    if (!ForceDirectories(target.DataRoot))
        throw EInOutError(Format("Cannot create folder \"%s\".", target.DataRoot.c_str()));
    TvxPartFolder data(newData);
    GrantEveryoneFullAccess(data.Path());
    const bool moved = BringDataInto(srcData, data.Path(), target, cancel);
    if (IsCancelled(cancel)) return false;
    const std::string installed =
        PutProfileInPlace(data, name, srcSettings, target.StagingDir, newData, naming);
    if (moved) target.MovedData.emplace(srcData, installed);
    return true;
}

// Writes the archive into stream, which must outlive the zip file: a cancelled zip file still writes
// into it as it goes. False when cancelled, which leaves the archive incomplete.
bool WriteArchive(TStream& stream, const TvxProfileList& profiles, bool includeResources,
                  const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel) {
    TvxProfileManifest manifest;
    TProgressBridge bridge(onProgress, cancel, 0, 50, "Adding: ", BytesToAdd(profiles, includeResources));
    TZipFile zip;
    zip.OnProgress = [&bridge](void* sender, const std::string& fileName, const TZipHeader& header,
                               int64_t position) {
        bridge.OnZipProgress(sender, fileName, header, position);
    };
    zip.Open(stream, zmWrite);
    zip.SetDeflateThreads(0);
    zip.SetCancel(cancel);
    if (!AddProfiles(zip, manifest, profiles, includeResources, cancel)) return false;
    TBytesStream manifestBytes;
    manifest.SaveToStream(manifestBytes);
    zip.Add(manifestBytes.Bytes(), "manifest.json", zcDeflate);
    // A cancel while the last queued entries were written leaves an archive without them.
    if (zip.Cancelled()) return false;
    zip.Close();
    return true;
}

// The archive is written into a temporary file, which is gone when this returns, and copied to
// destPath; false when cancelled.
bool ExportThroughTemp(const std::string& destPath, const TvxProfileList& profiles, bool includeResources,
                       const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel) {
    TvxExportTemp temp = CreateExportTemp();
    if (!WriteArchive(temp.Stream(), profiles, includeResources, onProgress, cancel)) return false;
    temp.CloseStream();
    return CopyFileWithProgress(temp.Path(), destPath, onProgress, cancel, 50, 45);
}

// The profiles whose settings file is still there; the names of the others, deleted since the list was
// read, go to leftOut. Their archive would list a profile without settings, which its import refuses.
TvxProfileList ProfilesStillThere(const TvxProfileList& profiles, std::vector<std::string>& leftOut) {
    TvxProfileList there;
    for (const auto& profile : profiles)
        if (IsRegularFile(profile->VSPPath()))
            there.push_back(profile);
        else
            leftOut.push_back(profile->ProfileName());
    return there;
}

std::string NoneLeftText(const std::vector<std::string>& gone) {
    return TextNaming(
        gone, {"The profile ", " is no longer there: its settings file is gone. Nothing was exported."},
        {"The profiles ", " are no longer there: their settings files are gone. Nothing was exported."});
}

// A manifest entry an import installs, and its position among the chosen ones.
struct TChosenProfile {
    size_t Position;
    const TvxProfileManifestEntry* Entry;
};

// The chosen manifest entries, in the order chosen: positions out of range are passed over.
std::vector<TChosenProfile> ProfilesToInstall(const TvxProfileManifest& manifest,
                                              const std::vector<int32_t>& selectedIndices) {
    const TvxProfileManifestEntries& entries = manifest.Profiles();
    std::vector<TChosenProfile> chosen;
    for (size_t i = 0; i < selectedIndices.size(); ++i) {
        const int32_t index = selectedIndices[i];
        if (index >= 0 && static_cast<size_t>(index) < entries.size())
            chosen.push_back({i, entries[static_cast<size_t>(index)].get()});
    }
    return chosen;
}

// The names of the chosen profiles for which holds answers true.
std::vector<std::string> ChosenNamesWhere(const std::vector<TChosenProfile>& chosen,
                                          const std::function<bool(const std::string& name)>& holds) {
    std::vector<std::string> names;
    for (const TChosenProfile& profile : chosen)
        if (holds(profile.Entry->ProfileName())) names.push_back(profile.Entry->ProfileName());
    return names;
}

// Refuses the import, naming them, when there are names.
void RefuseNaming(const std::vector<std::string>& names, const TvxTextAroundNames& one,
                  const TvxTextAroundNames& several) {
    if (!names.empty()) throw Exception(TextNaming(names, one, several));
}

// A profile name is used as one folder's name: a name that cannot be one would leave a ticked profile
// out, or lead out of its folder. A profile without its settings file would be a data folder that the
// product never finds.
void CheckEveryProfileCanBeInstalled(const std::vector<TChosenProfile>& chosen,
                                     const TArchiveSurvey& survey) {
    RefuseNaming(ChosenNamesWhere(chosen, [](const std::string& name) { return !IsUsableProfileName(name); }),
                 {"The archive lists a profile under the name ",
                  ", which cannot be a folder name. Nothing was imported."},
                 {"The archive lists profiles under the names ",
                  ", which cannot be folder names. Nothing was imported."});
    RefuseNaming(
        ChosenNamesWhere(chosen, [&](const std::string& name) { return !survey.WithSettings.count(name); }),
        {"The archive lists the profile ", " but does not hold its settings file. Nothing was imported."},
        {"The archive lists the profiles ",
         " but does not hold their settings files. Nothing was imported."});
}

// The entries below the chosen profiles' folders, extracted below folder from the archive as it was
// read, reported as 0 to 80 percent by their bytes. False when cancelled, which stops after the entry
// being extracted.
bool ExtractProfiles(TZipFile& zip, const std::vector<TChosenProfile>& chosen, const std::string& folder,
                     const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel) {
    std::unordered_set<std::string> folders;
    for (const TChosenProfile& profile : chosen)
        folders.insert(profile.Entry->ProfileName());
    std::vector<int> indexes;
    uint64_t total = 0;
    for (int i = 0; i < zip.FileCount(); ++i) {
        std::string name = zip.ExtractedName(i);
        if (name.ends_with('/')) name.pop_back();
        if (!folders.count(ProfileFolderOf(name))) continue;
        indexes.push_back(i);
        total += zip.GetFileInfo(i).UncompressedSize64();
    }
    TProgressBridge bridge(onProgress, cancel, 0, 80, "Extracting: ");
    // A large entry stops part-way, and its file goes.
    zip.SetCancel(cancel);
    uint64_t done = 0;
    int32_t lastPercent = 0;
    bool stop = false;
    std::string current;
    const auto report = [&](uint64_t position) {
        const int32_t percent =
            total == 0 ? 100
                       : static_cast<int32_t>(std::min<double>(
                             static_cast<double>(done + position) / static_cast<double>(total) * 100, 100));
        if (percent <= lastPercent) return;
        lastPercent = percent;
        bridge.OnZipFileProgress(nullptr, current, percent, stop);
    };
    zip.OnProgress = [&](void*, const std::string&, const TZipHeader&, int64_t position) {
        report(static_cast<uint64_t>(std::max<int64_t>(position, 0)));
    };
    for (const int index : indexes) {
        current = CombinePath(folder, zip.ExtractedName(index));
        zip.Extract(index, folder, true);
        // An entry cut short by the cancel is not counted as done.
        if (zip.Cancelled()) return false;
        done += zip.GetFileInfo(index).UncompressedSize64();
        report(0);
        if (stop || IsCancelled(cancel)) return false;
    }
    return true;
}

// Installs the chosen profiles from the extracted archive in the order chosen, each reported at its
// position among the selectedCount chosen; tally counts them. False when cancelled.
bool InstallProfiles(const std::string& extractDir, const std::string& stagingDir,
                     const std::vector<TChosenProfile>& chosen, size_t selectedCount,
                     int32_t targetVersionIndex, const TvxArchiveProgress& onProgress,
                     const std::atomic<bool>* cancel, TvxImportTally& tally) {
    const std::string source = CombinePath(extractDir, "profiles");
    TInstallTarget target(targetVersionIndex, stagingDir);
    tally.Asked = chosen.size();
    for (const TChosenProfile& profile : chosen) {
        if (IsCancelled(cancel)) return false;
        const std::string& name = profile.Entry->ProfileName();
        Report(onProgress, "Importing: " + name,
               80 + static_cast<int32_t>(static_cast<double>(profile.Position) /
                                         static_cast<double>(selectedCount) * 20));
        if (!InstallProfile(source, name, target, cancel)) return false;
        ++tally.Installed;
    }
    tally.Finished = true;
    return true;
}

// The listing of an open archive whose survey found the manifest.
TvxArchiveListing ListingOf(TZipFile& zip, TArchiveSurvey& survey) {
    CheckManifestSize(zip, survey);
    TBytes bytes;
    zip.Read(survey.ManifestIndex, bytes);
    TvxArchiveListing listing;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    listing.Identity.ManifestHash = std::hash<std::string_view>()(text);
    listing.Identity.ManifestSize = static_cast<int64_t>(bytes.size());
    listing.Identity.DeclaredBytes = std::move(survey.ProfileBytes);
    TBytesStream stream(bytes);
    listing.Manifest = TvxProfileManifest::LoadFromStream(stream);
    return listing;
}

// The manifest and the entries' sizes from one look at the archive.
TvxArchiveListing ReadListingOf(const std::string& archivePath) {
    TZipFile zip;
    zip.Open(archivePath, zmRead);
    // The entry the import reads as the manifest, refused on its declared size before it is read.
    TArchiveSurvey survey = SurveyEntries(zip);
    if (survey.ManifestIndex < 0) throw EZipException("The specified file was not found");
    return ListingOf(zip, survey);
}

void CheckSpace(const TvxProfileManifest& manifest, const TvxArchiveIdentity& archive,
                const std::vector<int32_t>& selectedIndices) {
    if (const std::string problems =
            SpaceProblems(ImportSpaceNeeds(manifest, archive, selectedIndices), GetFreeSpace);
        !problems.empty())
        throw EInOutError(problems);
}

// The archive is read once, and all that is checked, extracted and installed comes from that one
// reading: whatever replaces the file meanwhile is never mixed in. The checks that need only the
// central directory and the manifest come before anything is written.
void Extract(const std::string& archivePath, const TvxArchiveIdentity* chosen,
             const std::vector<int32_t>& selectedIndices, int32_t targetVersionIndex,
             const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel, TvxImportTally& tally) {
    const char* const kNoManifest = "Archive does not contain a valid manifest file.";
    RemoveAbandonedTransferTemps();
    TFileStream file(archivePath, fmOpenRead | fmShareDenyWrite);
    if (file.Size() != 0 && !TZipFile::IsValid(file)) throw Exception(kNoManifest);
    TZipFile zip;
    zip.Open(file, zmRead);
    TArchiveSurvey survey = SurveyEntries(zip);
    if (survey.ManifestIndex < 0) throw Exception(kNoManifest);
    const TvxArchiveListing listing = ListingOf(zip, survey);
    if (chosen && listing.Identity != *chosen) throw Exception(ArchiveChangedText);
    const std::vector<TChosenProfile> chosenProfiles = ProfilesToInstall(*listing.Manifest, selectedIndices);
    CheckEveryProfileCanBeInstalled(chosenProfiles, survey);
    CheckSpace(*listing.Manifest, listing.Identity, selectedIndices);

    const TvxImportTemp temp = CreateImportTemp();
    // The archive's entries and our own staged files live apart, so no entry can stand in for one.
    const std::string extractDir = CombinePath(temp.Path(), "archive");
    const std::string stagingDir = CombinePath(temp.Path(), "settings");
    if (::mkdir(extractDir.c_str(), 0700) != 0 || ::mkdir(stagingDir.c_str(), 0700) != 0)
        throw EInOutError(
            Format("Cannot create folder \"%s\". %s", temp.Path().c_str(), SysErrorMessage(errno).c_str()));
    Report(onProgress, "Extracting archive...", 0);
    bool extracted;
    try {
        extracted = ExtractProfiles(zip, chosenProfiles, extractDir, onProgress, cancel);
    } catch (const EZipException& error) {
        // Damaged data names its entry; the user is told which archive holds it.
        throw EZipException(
            Format("%s, in the archive \"%s\"", error.Message().c_str(), archivePath.c_str()));
    }
    zip.Close();
    if (!extracted || IsCancelled(cancel)) return;
    if (InstallProfiles(extractDir, stagingDir, chosenProfiles, selectedIndices.size(), targetVersionIndex,
                        onProgress, cancel, tally))
        Report(onProgress, "Import complete", 100);
}

} // namespace

int64_t ImportBytesOf(const TvxProfileManifestEntry& entry, const TvxArchiveIdentity& archive) {
    const auto declared = archive.DeclaredBytes.find(entry.ProfileName());
    return std::max<int64_t>(
        {entry.DataSizeBytes(), declared == archive.DeclaredBytes.end() ? 0 : declared->second, 0});
}

int64_t ImportBytesOf(const TvxProfileManifest& manifest, const TvxArchiveIdentity& archive,
                      const std::vector<int32_t>& indexes) {
    const TvxProfileManifestEntries& entries = manifest.Profiles();
    int64_t bytes = 0;
    for (const int32_t index : indexes)
        if (index >= 0 && static_cast<size_t>(index) < entries.size())
            bytes = SaturatingAdd(bytes, ImportBytesOf(*entries[static_cast<size_t>(index)], archive));
    return bytes;
}

TvxSpaceNeeds ImportSpaceNeeds(const TvxProfileManifest& manifest, const TvxArchiveIdentity& archive,
                               const std::vector<int32_t>& indexes) {
    const int64_t bytes = ImportBytesOf(manifest, archive, indexes);
    return {{"temporary", GetTempDirectory(), bytes}, {"destination", GetSharedFolderPath(), bytes}};
}

TvxSpaceNeeds ExportSpaceNeeds(const std::string& destination, int64_t size) {
    return {{"temporary", GetTempDirectory(), size}, {"destination", ExtractFilePath(destination), size}};
}

std::string TextNaming(const std::vector<std::string>& names, const TvxTextAroundNames& one,
                       const TvxTextAroundNames& several) {
    constexpr size_t kNamesShown = 5;
    constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
    const auto& [before, after] = names.size() == 1 ? one : several;
    std::string text(before);
    for (size_t i = 0; i < std::min(names.size(), kNamesShown); ++i) {
        text += i == 0 ? "\"" : ", \"";
        for (const char c : names[i])
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                text += kReplacementCharacter;
            else
                text += c;
        text += "\"";
    }
    if (names.size() > kNamesShown) text += Format(" and %zu more", names.size() - kNamesShown);
    return text.append(after);
}

void TvxProfileArchiver::CreateArchive(const std::string& destPath, const TvxProfileList& profiles,
                                       bool includeResources, const TvxArchiveProgress& onProgress,
                                       const std::atomic<bool>* cancel) {
    TvxExportTally tally;
    CreateArchive(destPath, profiles, includeResources, onProgress, cancel, tally);
}

void TvxProfileArchiver::CreateArchive(const std::string& destPath, const TvxProfileList& profiles,
                                       bool includeResources, const TvxArchiveProgress& onProgress,
                                       const std::atomic<bool>* cancel, TvxExportTally& tally) {
    RaisingOutOfMemoryAs<EOutOfMemory>([&] {
        RemoveAbandonedTransferTemps();
        const TvxProfileList there = ProfilesStillThere(profiles, tally.LeftOut);
        if (there.empty() && !profiles.empty()) throw Exception(NoneLeftText(tally.LeftOut));
        if (!ExportThroughTemp(destPath, there, includeResources, onProgress, cancel)) return;
        tally.Finished = true;
        Report(onProgress, "Export complete", 100);
    });
}

std::unique_ptr<TvxProfileManifest> TvxProfileArchiver::ReadArchiveManifest(const std::string& archivePath) {
    return ReadArchiveListing(archivePath).Manifest;
}

TvxArchiveListing TvxProfileArchiver::ReadArchiveListing(const std::string& archivePath) {
    return RaisingOutOfMemoryAs<EOutOfMemory>([&] { return ReadListingOf(archivePath); });
}

void TvxProfileArchiver::ExtractArchive(const std::string& archivePath,
                                        const std::vector<int32_t>& selectedIndices,
                                        int32_t targetVersionIndex, const TvxArchiveProgress& onProgress,
                                        const std::atomic<bool>* cancel) {
    TvxImportTally tally;
    RaisingOutOfMemoryAs<EOutOfMemory>([&] {
        Extract(archivePath, nullptr, selectedIndices, targetVersionIndex, onProgress, cancel, tally);
    });
}

void TvxProfileArchiver::ExtractArchive(const std::string& archivePath, const TvxArchiveIdentity& chosen,
                                        const std::vector<int32_t>& selectedIndices,
                                        int32_t targetVersionIndex, const TvxArchiveProgress& onProgress,
                                        const std::atomic<bool>* cancel, TvxImportTally& tally) {
    RaisingOutOfMemoryAs<EOutOfMemory>([&] {
        Extract(archivePath, &chosen, selectedIndices, targetVersionIndex, onProgress, cancel, tally);
    });
}

} // namespace vx
