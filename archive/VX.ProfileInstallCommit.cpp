#include "archive/VX.ProfileInstallCommit.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/Streams.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdio.h>
#include <utility>

namespace vx {

namespace {

// What an install adds to its data folder's record: the names the data and the settings are to take.
const char* const kInstallData = "install-data";
const char* const kInstallSettings = "install-settings";

TvxInstallStepHook& StepHook() {
    static TvxInstallStepHook hook;
    return hook;
}

void Step(TvxInstallStep step, const std::string& dataPath, const std::string& settingsPath) {
    if (StepHook()) StepHook()(step, dataPath, settingsPath);
}

// The rewritten settings, checked with the store's own reader before anything is installed, then
// written beside their place and out to the disk.
void WriteSettingsPart(const std::string& sourceSettings, const std::string& staged,
                       const std::string& profileName, const std::string& dataPath, TvxPartFile& part) {
    RewriteAppInstDataDir(sourceSettings, staged, dataPath);
    if (TvxProfile(0, profileName, staged).AppInstDataDir() != TvxProfilesMgr::TrailingSlash(dataPath))
        throw Exception(Format("Cannot import profile \"%s\": its settings file does not lead to its "
                               "new data folder.",
                               profileName.c_str()));
    TFileStream input(staged, fmOpenRead | fmShareDenyWrite);
    part.Stream().CopyFrom(input, input.Size());
    part.Sync();
}

// After a failure once the data took its name: back to a part, which goes with the part folder.
void TakeBack(TvxPartFolder& data, const std::string& dataPath) {
    try {
        data.Uncommit();
    } catch (const Exception&) {
        RemoveOwnFolderTree(dataPath, data.Identity());
    }
}

const TvxRecordedPart* LastOfRole(const TvxRecordedParts& parts, const char* role) {
    const TvxRecordedPart* last = nullptr;
    for (const TvxRecordedPart& part : parts)
        if (part.Role == role) last = &part;
    return last;
}

// Only what provably is the recorded object is finished or removed: without a birth time or a handle,
// a folder the user made after the kill may have the same device, inode and type.
bool IsRecordedObject(const TvxRecordedPart& part) {
    return part.Identity.Provable() && part.Identity.Names(IdentityOfPath(part.Path));
}

// Whether a settings file of any version leads to folder.
bool NamedBySettings(const std::string& folder) {
    const std::string wanted = TvxProfilesMgr::TrailingSlash(ExcludeTrailingPathDelimiter(folder));
    for (const auto& profile : TvxProfilesMgr::GetProfilesList())
        if (TvxProfilesMgr::TrailingSlash(profile->AppInstDataDir()) == wanted) return true;
    return false;
}

// The written settings take their name where nothing is; true when they are in place.
bool FinishSettings(const TvxRecordedParts& parts, const TvxRecordedPart& settings) {
    if (IsRecordedObject(settings)) return true;
    for (const TvxRecordedPart& part : parts) {
        if (part.Role != kRecordedFile || part.Identity != settings.Identity || !IsRecordedObject(part))
            continue;
        if (::renameat2(AT_FDCWD, part.Path.c_str(), AT_FDCWD, settings.Path.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if ((errno == EINVAL || errno == ENOSYS) && ::link(part.Path.c_str(), settings.Path.c_str()) == 0) {
            ::unlink(part.Path.c_str());
            return true;
        }
    }
    return false;
}

} // namespace

void SetInstallStepHook(TvxInstallStepHook hook) {
    StepHook() = std::move(hook);
}

std::string PutProfileInPlace(TvxPartFolder& data, const std::string& profileName,
                              const std::string& sourceSettings, const std::string& stagingDir,
                              std::string dataPath, const TvxInstallNaming& naming) {
    for (;;) {
        const std::string settingsPath = naming.SettingsPathFor(dataPath);
        std::optional<TvxPartFile> settings;
        if (!sourceSettings.empty())
            WriteSettingsPart(sourceSettings, CombinePath(stagingDir, ExtractFileName(settingsPath)),
                              profileName, dataPath, settings.emplace(settingsPath, data.Record()));
        data.Record().Add(kInstallData, dataPath, data.Identity());
        if (settings) data.Record().Add(kInstallSettings, settingsPath, settings->Identity());
        Step(TvxInstallStep::NamesChosen, dataPath, settingsPath);
        if (!data.TryCommit(dataPath)) {
            dataPath = naming.NextDataPath();
            continue;
        }
        try {
            Step(TvxInstallStep::DataInPlace, dataPath, settingsPath);
            if (!settings || settings->TryCommitNew()) return dataPath;
        } catch (...) {
            TakeBack(data, dataPath);
            throw;
        }
        data.Uncommit();
        dataPath = naming.NextDataPath();
    }
}

bool SettleInstallRecord(const TvxRecordedParts& parts) {
    const TvxRecordedPart* data = LastOfRole(parts, kInstallData);
    const TvxRecordedPart* settings = LastOfRole(parts, kInstallSettings);
    if (data && IsRecordedObject(*data) && settings && !FinishSettings(parts, *settings) &&
        !NamedBySettings(data->Path))
        RemoveOwnFolderTree(data->Path, data->Identity);
    TvxRecordedParts temporaries;
    for (const TvxRecordedPart& part : parts)
        if (part.Role != kRecordedFolder || !NamedBySettings(part.Path)) temporaries.push_back(part);
    return RemoveRecordedTemporaries(temporaries);
}

} // namespace vx
