#pragma once
// How a transfer ended, in the words the window shows and the command-line driver prints. A run has
// one ending, told from how far it got: done is a success whatever the cancel flag says since; a run
// that stopped before says what it left, and a failure is told as a failure, cancelled or not.

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileTransferUtils.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum class TvxTransferOutcome { Succeeded, Cancelled, Failed };

struct TvxTransferEnding {
    TvxTransferOutcome Outcome = TvxTransferOutcome::Failed;
    std::string Text;
};

// The message of the exception being handled; only inside a catch.
std::string CurrentExceptionMessage();

// "Export failed: " or "Import failed: " and the reason, also for a run that could not start.
std::string ExportFailedText(const std::string& reason);
std::string ImportFailedText(const std::string& reason);

// TvxProfileArchiver::CreateArchive run to its end; never raises.
TvxTransferEnding RunExport(const std::string& destPath, const TvxProfileList& profiles,
                            bool includeResources, const TvxArchiveProgress& onProgress,
                            const std::atomic<bool>* cancel);
// TvxProfileArchiver::ExtractArchive of positions chosen in a listing of identity chosen, run to its
// end; never raises.
TvxTransferEnding RunImport(const std::string& archivePath, const TvxArchiveIdentity& chosen,
                            const std::vector<int32_t>& selectedIndices, int32_t targetVersionIndex,
                            const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel);

} // namespace vx
