#pragma once
// The commands behind the main window's buttons: the checks made before a transfer, the transfer on a
// worker thread with its progress and result handed to the main thread, cancel, and closing the window
// while a transfer runs. The window is reached only through IMainWindow, so this half of the main
// window builds and runs without the toolkit.

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileManifest.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "archive/VX.TransferEnding.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx {

class TThread;

enum class TMessageBoxType { Warning, Error };

// What a file dialog opens with. Filter pairs descriptions and patterns: "Text (*.x)|*.x|All (*.*)|*.*".
struct TFileDialogOptions {
    std::string Title;
    std::string Filter;
    std::string DefaultExt;        // save dialog: added to a name typed without extension
    std::string FileName;          // save dialog: the proposed name
    bool ConfirmOverwrite = false; // save dialog: ask before an existing file is chosen
};

// The window operations the commands use; every one is called on the main thread.
class IMainWindow {
  public:
    virtual ~IMainWindow() = default;

    virtual std::string ExportPath() = 0;
    virtual void SetExportPath(const std::string& path) = 0;
    virtual std::string ImportPath() = 0;
    virtual void SetImportPath(const std::string& path) = 0;
    // The data indexes of the ticked rows, in row order.
    virtual std::vector<int32_t> TickedExportRows() = 0;
    virtual std::vector<int32_t> TickedImportRows() = 0;
    // "Include media resources".
    virtual bool IncludeResources() = 0;
    // The item index of the target-version choice, a position in InstalledVersions(); -1 for none.
    virtual int32_t TargetVersionIndex() = 0;

    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> ExecuteSaveDialog(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> ExecuteOpenDialog(const TFileDialogOptions& options) = 0;

    // Busy shows the progress page; not busy updates the buttons and leaves the page shown.
    virtual void SetBusy(bool busy) = 0;
    virtual void UpdateButtons() = 0;
    virtual void ShowResult(const std::string& text) = 0;
    // Fills the import list from ImportManifest(), or empties it when there is none.
    virtual void PopulateImportList() = 0;
    virtual void SetProgress(int32_t percent) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Modal, with one OK button; returns when the user has closed it.
    virtual void MessageBox(const std::string& text, TMessageBoxType type) = 0;
};

// The disk questions asked before a transfer, separate so that full and FAT32 volumes can be staged.
class IDiskQuery {
  public:
    virtual ~IDiskQuery() = default;
    // Free bytes on the volume holding path; -1 when the query failed.
    virtual int64_t FreeSpace(const std::string& path) = 0;
    // "FAT32", "exFAT", another type name, or "" when the query failed.
    virtual std::string FileSystemName(const std::string& path) = 0;
};

// Asks the file system (GetFreeSpace, GetFileSystemName).
class TSystemDiskQuery final : public IDiskQuery {
  public:
    int64_t FreeSpace(const std::string& path) override;
    std::string FileSystemName(const std::string& path) override;
};

// True while a Vesperan process holds "VesperanAppMutex" or "VesperanAppMutex8". Only looks at the
// names; Vesperan itself creates them.
bool IsVesperanRunning();

using TRunningCheck = std::function<bool()>;

// The logic half of the main window: its transfer commands and the state they use. The window owns one,
// implements IMainWindow for it and calls the commands from its buttons and its close query.
class TMainCommands {
  public:
    explicit TMainCommands(IMainWindow& window,
                           std::shared_ptr<IDiskQuery> diskQuery = std::make_shared<TSystemDiskQuery>(),
                           TRunningCheck runningCheck = IsVesperanRunning);
    // Cancels a running transfer and waits for it. The window is not called from here on: calls still
    // queued for it are dropped.
    ~TMainCommands();
    TMainCommands(const TMainCommands&) = delete;
    TMainCommands& operator=(const TMainCommands&) = delete;

    // The export candidates; a row's data index is a position in this list.
    const TvxProfileList& ExistingProfiles() const { return FExistingProfiles; }
    void SetExistingProfiles(TvxProfileList profiles) { FExistingProfiles = std::move(profiles); }
    // The manifest of the chosen archive, or nullptr; an import row's data index is a position in its
    // entries.
    const TvxProfileManifest* ImportManifest() const { return FImportManifest.get(); }
    // Decimal texts of the installed version indexes offered as import targets.
    const std::vector<std::string>& InstalledVersions() const { return FInstalledVersions; }
    void SetInstalledVersions(std::vector<std::string> versions) { FInstalledVersions = std::move(versions); }
    // The running transfer from its start until its result reaches the window; nullptr otherwise.
    const TThread* WorkerThread() const;
    bool CancelRequested() const { return FCancel.load(); }

    void Button_BrowseExportClick();
    void Button_DoExportClick();
    void Button_BrowseImportClick();
    void Button_DoImportClick();
    void Button_CancelClick();
    // Cancels a running transfer, waits for it and runs what it queued for the window; canClose is
    // always set.
    void FormCloseQuery(bool& canClose);

    bool IsProductRunning() const { return FRunningCheck(); }
    // 0 while the size is unknown; without the media resources unless they are included.
    int64_t ProfileSizeForExport(int32_t index) const;
    // The sum of ProfileSizeForExport over the existing profiles at these indexes: the total the window
    // shows and the size the space check asks for.
    int64_t ExportSize(const std::vector<int32_t>& indexes) const;
    // The size of the import entry at index (ImportBytesOf): what its row shows; 0 for none.
    int64_t ImportProfileSize(int32_t index) const;
    // The sum of ImportProfileSize over these indexes: the total the window shows, and what the space
    // check asks the temporary and the shared drive for.
    int64_t ImportSize(const std::vector<int32_t>& indexes) const;

  private:
    class TTransferWorker;
    // Runs on the worker to the transfer's end and tells how it ended.
    using TTransfer = std::function<TvxTransferEnding()>;
    // The result text of a transfer that failed for the reason given.
    using TFailedText = std::string (*)(const std::string& reason);
    using TWorkerList = std::vector<std::unique_ptr<TTransferWorker>>;

    // The archiver's progress callback; called on the worker.
    TvxArchiveProgress ArchiveProgress();
    void OnArchiveProgress(void* sender, const std::string& statusText, int32_t percentComplete);
    // The worker's termination notice, on the main thread while the worker waits for it to return.
    void OnWorkerTerminate(TThread* sender);

    // The path chosen in the save dialog, put into the export-path field; empty when none was chosen.
    std::string ChooseExportPath();
    std::string ExportSpaceProblems(const std::string& destination, int64_t size) const;
    std::string ImportSpaceProblems(const std::vector<int32_t>& indexes) const;
    void StartWorker(TTransfer transfer, TFailedText failedText);
    // Posts a call for the window; it runs only while the window is attached.
    void QueueToWindow(std::function<void(IMainWindow&)> call);
    void QueueResult(const TTransferWorker* worker, const std::string& text);
    void ReleaseFinishedWorkers();
    // Waits for every worker and releases it.
    void ReleaseAllWorkers();

    IMainWindow* FWindow;
    std::shared_ptr<IDiskQuery> FDiskQuery;
    TRunningCheck FRunningCheck;

    TvxProfileList FExistingProfiles;
    std::unique_ptr<TvxProfileManifest> FImportManifest;
    // The chosen archive as it was read into FImportManifest: the import refuses any other.
    TvxArchiveIdentity FImportArchive;
    std::vector<std::string> FInstalledVersions;
    // Handed to the archiver by address; written on the main thread, read on the worker.
    std::atomic<bool> FCancel{false};
    // Not owning: the workers are owned by FWorkers until released.
    TTransferWorker* FWorkerThread = nullptr;
    // Started and not yet released. Normally one; a finished worker stays here until its termination
    // notice has been delivered, which may be after the next transfer has started.
    TWorkerList FWorkers;
};

} // namespace vx
