#pragma once
// The last steps of installing a profile: its settings are written beside their place and out to the
// disk before anything takes its name; then the data folder takes its name and the settings theirs,
// neither ever over something that is there. A name taken meanwhile (another import of the same
// profile) moves both on to the next free name. A kill between the two names leaves a record from which
// the next run finishes the profile.

#include "foundation/VX.PartFile.h"

#include <functional>
#include <string>

namespace vx {

// The moments a test may stop at, with the data folder's and the settings file's names of the moment.
enum class TvxInstallStep { NamesChosen, DataInPlace };
using TvxInstallStepHook =
    std::function<void(TvxInstallStep step, const std::string& dataPath, const std::string& settingsPath)>;
// Called on the installing thread; empty for none. Set before a transfer starts.
void SetInstallStepHook(TvxInstallStepHook hook);

struct TvxInstallNaming {
    // The next free path of the row of the data folder's name.
    std::function<std::string()> NextDataPath;
    // The settings file named after a data folder.
    std::function<std::string(const std::string& dataPath)> SettingsPathFor;
};

// Puts data (filled) in place as dataPath, or the next free name, with the settings file written from
// sourceSettings (none when empty) through stagingDir, every data-folder line leading to the data's
// final name; profileName names the profile in errors. Answers the data folder's final path. A failure
// leaves data a part again, which goes with it.
std::string PutProfileInPlace(TvxPartFolder& data, const std::string& profileName,
                              const std::string& sourceSettings, const std::string& stagingDir,
                              std::string dataPath, const TvxInstallNaming& naming);

// Settles a record of a dead run: a profile whose data took its name but whose settings did not yet is
// finished (the written settings take their name) or, when the name was taken meanwhile, its data goes;
// then the temporaries it names go, except a folder that a settings file leads to.
bool SettleInstallRecord(const TvxRecordedParts& parts);

} // namespace vx
