/*
 * Runs the main window's export and import commands. Each click checks that the product is not
 * running, gathers paths and ticked rows through IMainWindow and checks free space (and FAT32 on
 * export), then hands the transfer to a TTransferWorker thread. The worker's progress and its one
 * result come back as calls queued to the main thread, all tagged with kQueuedCallCode and skipped
 * once FWindow is null. FWorkers owns each started worker until its termination notice has been
 * handled, FWorkerThread marks the current one, and FCancel, shared with the archiver, stops it.
 * The destructor and FormCloseQuery cancel and wait for every worker.
 */
#include "app/MainCommands.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.TransferEnding.h"
#include "foundation/VX.FileDirUtils.h"
#include "foundation/VX.Mutex.h"
#include "foundation/VX.Thread.h"
#include "runtime/Paths.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <cstdint>

namespace vx {

namespace {

const char* const kArchiveFilter = "Vesperan Profile Archive (*.vsprofile)|*.vsprofile";
// 2^32 bytes, 4 GB: an archive this size or larger cannot go on FAT32.
constexpr int64_t kFat32FileLimit = 4294967296;

// Identifies every call the commands post, so that they can be removed together.
const char kQueuedCallCode = 0;

TFileDialogOptions ExportDialogOptions() {
    TFileDialogOptions options;
    options.Title = "Save Profile Archive";
    options.Filter = kArchiveFilter;
    options.DefaultExt = "vsprofile";
    options.FileName = "Vesperan Profiles";
    options.ConfirmOverwrite = true;
    return options;
}

TFileDialogOptions ImportDialogOptions() {
    TFileDialogOptions options;
    options.Title = "Select Profile Archive";
    // Appends a second pair, so the dialog offers archives first and every file second.
    options.Filter = std::string(kArchiveFilter) + "|All Files (*.*)|*.*";
    return options;
}

// Three lines (the drive's problem, the formatted archive size, the location), a blank line, then
// the advice.
std::string Fat32Text(const std::string& drive, int64_t size, const std::string& location,
                      const std::string& advice) {
    return "The " + drive +
           " drive is formatted FAT32, which cannot hold files larger than 4 GB.\nArchive size: " +
           FormatSize(size) + "\nLocation: " + location + "\n\n" + advice;
}

// What to do about a FAT32 drive, the "temporary" or the "destination" one.
const char* Fat32Advice(const std::string& drive) {
    // Any drive name other than "temporary" gets the destination advice.
    return drive == "temporary"
               ? "Vesperan builds the export archive in the system temporary folder before copying it to the "
                 "destination. Please change your TEMP environment variable to a folder on a non-FAT32 drive."
               : "Please reformat the drive as exFAT (this will erase the drive; exFAT is recommended for "
                 "use on both Windows and Mac), or choose a different destination.";
}

} // namespace

// ---- the disk questions and the running check

int64_t TSystemDiskQuery::FreeSpace(const std::string& path) {
    return GetFreeSpace(path);
}

std::string TSystemDiskQuery::FileSystemName(const std::string& path) {
    return GetFileSystemName(path);
}

bool IsVesperanRunning() {
    // A look only: opening the names would register this process in them, where Vesperan's own check
    // and other checkers would take it for a running Vesperan.
    return TvxMutex::IsHeld("VesperanAppMutex") || TvxMutex::IsHeld("VesperanAppMutex8");
}

// ---- the worker

class TMainCommands::TTransferWorker final : public TThread {
  public:
    // The reference is used from Execute; the commands wait for every worker before they are
    // destroyed.
    TTransferWorker(TMainCommands& owner, TTransfer transfer)
        : FOwner(owner), FTransfer(std::move(transfer)) {}
    // Execute uses the members.
    ~TTransferWorker() override { WaitFor(); }

    // Main thread only.
    bool TerminationDelivered() const { return FTerminationDelivered; }
    void SetTerminationDelivered() { FTerminationDelivered = true; }

  protected:
    // One run, one ending: its text is the one result the window gets.
    void Execute() override {
        const std::string text = FTransfer().Text;
        FTransfer = nullptr; // the transfer's inputs go with it
        // The result is posted, not shown: the window is touched only on the main thread.
        FOwner.QueueResult(this, text);
    }

  private:
    TMainCommands& FOwner;
    TTransfer FTransfer;
    bool FTerminationDelivered = false;
};

// ---- the commands

TMainCommands::TMainCommands(IMainWindow& window, std::shared_ptr<IDiskQuery> diskQuery,
                             TRunningCheck runningCheck)
    : FWindow(&window), FDiskQuery(std::move(diskQuery)), FRunningCheck(std::move(runningCheck)) {}

// Order matters: FWindow is cleared first so calls run while the workers are waited for skip the
// window, FCancel makes a running transfer stop early, and ReleaseAllWorkers waits for every
// thread.
TMainCommands::~TMainCommands() {
    FWindow = nullptr;
    FCancel = true;
    FWorkerThread = nullptr;
    ReleaseAllWorkers();
    // With every worker ended, the posted calls that remain are removed, so none runs against
    // these destroyed commands.
    TThread::RemoveQueuedEvents(TThreadMethod({}, this, &kQueuedCallCode));
}

const TThread* TMainCommands::WorkerThread() const {
    return FWorkerThread;
}

int64_t TMainCommands::ProfileSizeForExport(int32_t index) const {
    // Unlike ExportSize, at throws for an index outside the list.
    return ExportBytesOf(*FExistingProfiles.at(static_cast<size_t>(index)), FWindow->IncludeResources());
}

int64_t TMainCommands::ExportSize(const std::vector<int32_t>& indexes) const {
    const bool includeResources = FWindow->IncludeResources();
    int64_t size = 0;
    // Indexes outside the list are skipped; the media setting is read once for the whole sum.
    for (const int32_t index : indexes)
        if (index >= 0 && static_cast<size_t>(index) < FExistingProfiles.size())
            size = SaturatingAdd(
                size, ExportBytesOf(*FExistingProfiles[static_cast<size_t>(index)], includeResources));
    return size;
}

void TMainCommands::Button_BrowseExportClick() {
    ChooseExportPath();
}

std::string TMainCommands::ChooseExportPath() {
    const std::optional<std::string> path = FWindow->ExecuteSaveDialog(ExportDialogOptions());
    if (!path) return "";
    FWindow->SetExportPath(*path);
    return *path;
}

void TMainCommands::Button_DoExportClick() {
    if (IsProductRunning()) {
        FWindow->MessageBox(
            "Vesperan is currently running.\n\nPlease close Vesperan before exporting profiles.",
            TMessageBoxType::Warning);
        return;
    }
    std::string destination = FWindow->ExportPath();
    // An empty path field opens the save dialog; a cancelled dialog ends the command with nothing
    // shown.
    if (destination.empty()) destination = ChooseExportPath();
    if (destination.empty()) return;

    const std::vector<int32_t> ticked = FWindow->TickedExportRows();
    TvxProfileList profiles;
    // Only ticked rows whose index is in the list are exported; with none left the command stops
    // before the space check.
    for (const int32_t index : ticked)
        if (index >= 0 && static_cast<size_t>(index) < FExistingProfiles.size())
            profiles.push_back(FExistingProfiles[static_cast<size_t>(index)]);
    if (profiles.empty()) {
        FWindow->ShowResult("No profiles selected for export.");
        return;
    }
    // Read here, on the main thread, and passed by value, so the worker never asks the window.
    const bool includeResources = FWindow->IncludeResources();
    // A non-empty text means some drive is short of space or is FAT32 with too large an archive;
    // nothing is started then.
    if (const std::string problems = ExportSpaceProblems(destination, ExportSize(ticked));
        !problems.empty()) {
        FWindow->MessageBox(problems, TMessageBoxType::Error);
        return;
    }
    StartWorker(
        [this, destination, profiles = std::move(profiles), includeResources] {
            // Runs on the worker; ExportFailedText gives the result only when the thread cannot be
            // started.
            return RunExport(destination, profiles, includeResources, ArchiveProgress(), &FCancel);
        },
        ExportFailedText);
}

void TMainCommands::Button_BrowseImportClick() {
    const std::optional<std::string> path = FWindow->ExecuteOpenDialog(ImportDialogOptions());
    if (!path) return;
    FWindow->SetImportPath(*path);
    // The previous archive is forgotten before reading, so a failed read leaves no stale manifest
    // or identity for the import.
    FImportManifest.reset();
    FImportArchive = {};
    try {
        TvxArchiveListing listing = TvxProfileArchiver::ReadArchiveListing(*path);
        FImportManifest = std::move(listing.Manifest);
        FImportArchive = std::move(listing.Identity);
    } catch (...) {
        // On any error the list is emptied and the reason shown; a cancelled dialog, which
        // returned above, keeps the earlier archive.
        FImportManifest.reset();
        FWindow->PopulateImportList();
        FWindow->ShowResult("Could not read archive: " + CurrentExceptionMessage());
        FWindow->UpdateButtons();
        return;
    }
    FWindow->PopulateImportList();
    // A readable archive with no profiles is still kept as the chosen one; only the message warns.
    if (FImportManifest->Profiles().empty())
        FWindow->ShowResult(
            "No profiles found in the selected archive. The file may be corrupt or unreadable.");
}

void TMainCommands::Button_DoImportClick() {
    if (IsProductRunning()) {
        FWindow->MessageBox(
            "Vesperan is currently running.\n\nPlease close Vesperan before importing profiles.",
            TMessageBoxType::Warning);
        return;
    }
    const std::string archive = FWindow->ImportPath();
    // Checks run in this order: running product, archive file, target version, ticked rows, then
    // space; the first failure ends the command.
    if (archive.empty() || !FileExists(archive)) {
        FWindow->ShowResult("Please select a valid .vsprofile file.");
        return;
    }
    const int32_t item = FWindow->TargetVersionIndex();
    if (item < 0 || static_cast<size_t>(item) >= FInstalledVersions.size()) {
        FWindow->ShowResult("No Vesperan installation found.");
        return;
    }
    std::vector<int32_t> indexes = FWindow->TickedImportRows();
    if (indexes.empty()) {
        FWindow->ShowResult("No profiles selected for import.");
        return;
    }
    // InstalledVersions holds decimal texts, so the chosen item becomes the version index here.
    const int32_t target = StrToInt(FInstalledVersions[static_cast<size_t>(item)]);
    if (const std::string problems = ImportSpaceProblems(indexes); !problems.empty()) {
        FWindow->MessageBox(problems, TMessageBoxType::Error);
        return;
    }
    // FImportArchive is copied, so the worker imports from the archive as it was read at browsing,
    // even if another is browsed later.
    StartWorker([this, archive, chosen = FImportArchive, indexes = std::move(indexes),
                 target] { return RunImport(archive, chosen, indexes, target, ArchiveProgress(), &FCancel); },
                ImportFailedText);
}

void TMainCommands::Button_CancelClick() {
    // Only the flag is set: the transfer stops once the archiver reads it, and its ending still
    // comes back through QueueResult.
    FCancel = true;
    FWindow->SetStatusText("Cancelling...");
}

void TMainCommands::FormCloseQuery(bool& canClose) {
    // With a running transfer, the worker is forgotten and every worker waited for before the
    // queued progress and result calls run.
    if (FWorkerThread) {
        FCancel = true;
        FWorkerThread = nullptr;
        ReleaseAllWorkers();
        // Whatever the wait left queued runs now, while the window still exists.
        TThread::CheckSynchronize(0);
    }
    canClose = true;
}

// ---- the checks

// For each drive the archive needs, in order: its space by the archive's own rule, then whether it is
// FAT32.
std::string TMainCommands::ExportSpaceProblems(const std::string& destination, int64_t size) const {
    const TvxFreeSpaceQuery freeSpace = [this](const std::string& path) {
        return FDiskQuery->FreeSpace(path);
    };
    std::string message;
    // Each drive is checked on its own, space first, so its messages stay together; a 5 GB archive
    // on a FAT32 destination with room adds only the FAT32 text.
    for (const TvxSpaceNeed& need : ExportSpaceNeeds(destination, size)) {
        if (const std::string space = SpaceProblems({need}, freeSpace); !space.empty())
            AppendMessagePart(message, space);
        if (need.Bytes >= kFat32FileLimit &&
            SameTextAscii(FDiskQuery->FileSystemName(need.Location), "FAT32"))
            AppendMessagePart(message,
                              Fat32Text(need.Drive, need.Bytes, need.Location, Fat32Advice(need.Drive)));
    }
    return message;
}

// Space only: no file-system test is made on import.
std::string TMainCommands::ImportSpaceProblems(const std::vector<int32_t>& indexes) const {
    // Without a read manifest there is nothing to import and no problem to report.
    if (!FImportManifest) return "";
    return SpaceProblems(ImportSpaceNeeds(*FImportManifest, FImportArchive, indexes),
                         [this](const std::string& path) { return FDiskQuery->FreeSpace(path); });
}

int64_t TMainCommands::ImportProfileSize(int32_t index) const {
    // 0 both for a missing manifest and for an index outside its entries.
    if (!FImportManifest || index < 0 || static_cast<size_t>(index) >= FImportManifest->Profiles().size())
        return 0;
    return ImportBytesOf(*FImportManifest->Profiles()[static_cast<size_t>(index)], FImportArchive);
}

int64_t TMainCommands::ImportSize(const std::vector<int32_t>& indexes) const {
    return FImportManifest ? ImportBytesOf(*FImportManifest, FImportArchive, indexes) : 0;
}

// ---- the worker's life

void TMainCommands::StartWorker(TTransfer transfer, TFailedText failedText) {
    // Cleared first, so a cancel of an earlier transfer does not stop this one.
    FCancel = false;
    FWindow->SetBusy(true);
    FWindow->UpdateButtons();
    auto worker = std::make_unique<TTransferWorker>(*this, std::move(transfer));
    worker->SetOnTerminate([this](TThread* sender) { OnWorkerTerminate(sender); });
    FWorkerThread = worker.get();
    // The worker joins FWorkers before it starts, so OnWorkerTerminate can find it there.
    FWorkers.push_back(std::move(worker));
    try {
        FWorkerThread->Start();
    } catch (...) {
        // No thread to run it: the transfer ends as a failed one does.
        FWorkerThread = nullptr;
        // The failed worker is the last one added, so pop_back removes exactly it.
        FWorkers.pop_back();
        FWindow->SetBusy(false);
        FWindow->ShowResult(failedText(CurrentExceptionMessage()));
    }
}

void TMainCommands::QueueToWindow(std::function<void(IMainWindow&)> call) {
    TThread::Queue(nullptr, TThreadMethod(
                                [this, call = std::move(call)] {
                                    // FWindow is tested when the call runs, not when it is posted:
                                    // a call posted before the destructor cleared FWindow is
                                    // skipped.
                                    if (FWindow) call(*FWindow);
                                },
                                this, &kQueuedCallCode));
}

TvxArchiveProgress TMainCommands::ArchiveProgress() {
    return [this](void* sender, const std::string& text, int32_t percent) {
        OnArchiveProgress(sender, text, percent);
    };
}

void TMainCommands::OnArchiveProgress(void*, const std::string& statusText, int32_t percentComplete) {
    // The values are captured by value because the call runs later, on the main thread.
    QueueToWindow([statusText, percentComplete](IMainWindow& window) {
        window.SetProgress(percentComplete);
        window.SetStatusText(statusText);
    });
}

// The worker is only compared, never used: it may be gone by the time a second result runs.
void TMainCommands::QueueResult(const TTransferWorker* worker, const std::string& text) {
    QueueToWindow([this, worker, text](IMainWindow& window) {
        // Only a result of the current worker clears FWorkerThread; an older one leaves a newer
        // transfer marked running.
        if (FWorkerThread == worker) FWorkerThread = nullptr;
        window.SetBusy(false);
        window.ShowResult(text);
    });
}

// The worker is still inside this call, so it is released by a later one.
void TMainCommands::OnWorkerTerminate(TThread* sender) {
    // A sender not in FWorkers, such as one already released, gets nothing.
    for (const std::unique_ptr<TTransferWorker>& worker : FWorkers)
        if (worker.get() == sender) {
            worker->SetTerminationDelivered();
            // Posted with the commands' tag, so the destructor can remove it if it has not run.
            TThread::ForceQueue(nullptr,
                                TThreadMethod([this] { ReleaseFinishedWorkers(); }, this, &kQueuedCallCode));
        }
}

void TMainCommands::ReleaseFinishedWorkers() {
    TWorkerList finished;
    for (std::unique_ptr<TTransferWorker>& worker : FWorkers)
        if (worker->TerminationDelivered()) finished.push_back(std::move(worker));
    std::erase(FWorkers, nullptr);
    // Destroyed here, off the list: waiting for the threads to end runs queued calls, and those may
    // change the list.
}

void TMainCommands::ReleaseAllWorkers() {
    // The list is emptied before any worker is destroyed, so queued calls run during the waits see
    // no workers; clear makes the moved-from list empty for certain.
    TWorkerList workers = std::move(FWorkers);
    FWorkers.clear();
    workers.clear();
}

} // namespace vx
