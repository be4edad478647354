#include "archive/VX.TransferEnding.h"

#include "runtime/Exceptions.h"

#include <exception>
#include <optional>

namespace vx {

namespace {

// What stays of an import that stopped after some profiles were in; empty when none were.
std::string KeptText(const TvxImportTally& tally) {
    if (tally.Installed == 0) return "";
    return Format(tally.Installed == 1
                      ? "\n\n%zu of the %zu profiles was imported before the import stopped "
                        "and stays installed."
                      : "\n\n%zu of the %zu profiles were imported before the import stopped "
                        "and stay installed.",
                  tally.Installed, tally.Asked);
}

// The profiles an export left out because they were gone; empty when it left none out.
std::string LeftOutText(const TvxExportTally& tally) {
    if (tally.LeftOut.empty()) return "";
    return TextNaming(tally.LeftOut, {"\n\nThe profile ", " was left out: its settings file is gone."},
                      {"\n\nThe profiles ", " were left out: their settings files are gone."});
}

// Runs the transfer; the reason it failed for, or nothing.
template <class Transfer> std::optional<std::string> FailureOf(Transfer&& transfer) {
    try {
        transfer();
    } catch (...) {
        return CurrentExceptionMessage();
    }
    return std::nullopt;
}

} // namespace

std::string CurrentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown exception";
    }
}

std::string ExportFailedText(const std::string& reason) {
    return "Export failed: " + reason;
}

std::string ImportFailedText(const std::string& reason) {
    return "Import failed: " + reason;
}

// A run that is not done and did not fail stopped at a cancel: the archiver returns early for nothing
// else.
TvxTransferEnding RunExport(const std::string& destPath, const TvxProfileList& profiles,
                            bool includeResources, const TvxArchiveProgress& onProgress,
                            const std::atomic<bool>* cancel) {
    TvxExportTally tally;
    const std::optional<std::string> failure = FailureOf([&] {
        TvxProfileArchiver::CreateArchive(destPath, profiles, includeResources, onProgress, cancel, tally);
    });
    if (tally.Finished)
        return {TvxTransferOutcome::Succeeded,
                "Profiles exported successfully to:\n" + destPath + LeftOutText(tally)};
    if (failure) return {TvxTransferOutcome::Failed, ExportFailedText(*failure)};
    return {TvxTransferOutcome::Cancelled, "Export cancelled."};
}

TvxTransferEnding RunImport(const std::string& archivePath, const TvxArchiveIdentity& chosen,
                            const std::vector<int32_t>& selectedIndices, int32_t targetVersionIndex,
                            const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel) {
    TvxImportTally tally;
    const std::optional<std::string> failure = FailureOf([&] {
        TvxProfileArchiver::ExtractArchive(archivePath, chosen, selectedIndices, targetVersionIndex,
                                           onProgress, cancel, tally);
    });
    if (tally.Finished) return {TvxTransferOutcome::Succeeded, "Profiles imported successfully."};
    if (failure) return {TvxTransferOutcome::Failed, ImportFailedText(*failure) + KeptText(tally)};
    return {TvxTransferOutcome::Cancelled, "Import cancelled." + KeptText(tally)};
}

} // namespace vx
