#pragma once
// The program's one window: a header, two tab buttons switching between the export and the import
// view, and a page control of three pages (export, import, progress) whose tabs are never shown.
// Its layout is data (resources/layouts/Main.layout), compiled in. The transfer commands behind its
// buttons are TMainCommands (MainCommands.h), which reach the window only through IMainWindow.

#include "app/MainCommands.h"
#include "uikit/VX.Forms.FMX.h"
#include "uikit/VXctrl.ScrollList.FMX.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tk {
class TPanel;
class TStyleBook;
class TTabControl;
class TTabItem;
class TTimer;
} // namespace tk

namespace vx {

class TvxButton;
class TvxCheckBox;
class TvxComboBox;
class TvxEdit;
class TvxLabel;
class TvxProgressBar;
class TvxSpeedButton;
class TvxStyledLayout;
class TvxProfileSizeJob;
class TFrame_ProfileItem;

using TvxProfileItemList = TvxScrollList<TFrame_ProfileItem>;

enum class TvxMode { modeExport = 0, modeImport = 1 };

class TForm_Main : public TvxForm, public IMainWindow {
  public:
    // The disk questions and the running check may be staged (tests); by default they ask the system.
    explicit TForm_Main(tk::TFmxObject* owner,
                        std::shared_ptr<IDiskQuery> diskQuery = std::make_shared<TSystemDiskQuery>(),
                        TRunningCheck runningCheck = IsVesperanRunning);
    // Cancels and waits for a running transfer; lets the size computation go without waiting.
    ~TForm_Main() override;

    TvxMode Mode() const { return FMode; }
    TMainCommands& Commands() { return *FCommands; }
    // Decimal texts of the installed version indexes offered as import targets, oldest first.
    const std::vector<std::string>& InstalledVersions() const { return FCommands->InstalledVersions(); }
    TvxProfileItemList* ExportList() const { return FExportList; }
    TvxProfileItemList* ImportList() const { return FImportList; }
    void SetMode(TvxMode mode);
    // Busy: the progress page with its bar at 0 and "Starting...", the tab buttons disabled. Not busy:
    // the progress part hidden again, the progress page stays current with its result.
    void SetBusy(bool busy) override;
    bool Busy() const;
    // The result is shown on the progress page, which becomes current: texts given before any transfer
    // (a broken archive, nothing ticked) are seen too. Its OK button takes the focus and leads back to
    // the mode's page, as the tab buttons do.
    void ShowResult(const std::string& text) override;
    // The tab buttons' selection event: the button's tag is the mode.
    void Button_TabSelect(tk::TFmxObject* sender);
    // The page keys, wherever the focus is: the tab buttons never take the focus, so the keyboard
    // reaches the other page this way. A page shown takes the focus onto itself (TTabControl).
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;

    // What the commands read and change of the window.
    std::string ExportPath() override;
    void SetExportPath(const std::string& path) override;
    std::string ImportPath() override;
    void SetImportPath(const std::string& path) override;
    std::vector<int32_t> TickedExportRows() override;
    std::vector<int32_t> TickedImportRows() override;
    bool IncludeResources() override;
    int32_t TargetVersionIndex() override;
    std::optional<std::string> ExecuteSaveDialog(const TFileDialogOptions& options) override;
    std::optional<std::string> ExecuteOpenDialog(const TFileDialogOptions& options) override;
    void UpdateButtons() override;
    void PopulateImportList() override;
    void SetProgress(int32_t percent) override;
    void SetStatusText(const std::string& text) override;
    void MessageBox(const std::string& text, TMessageBoxType type) override;

    // Fills the export list anew from the profile store and starts measuring the profiles' sizes.
    void LoadProfiles();
    void UpdateExportRow(int index);
    void UpdateExportTotal();
    void UpdateImportTotal();

    // The components of the layout, found once after it is read.
    tk::TStyleBook* StyleBook_Main = nullptr;
    TvxStyledLayout* Layout_Header = nullptr;
    TvxLabel* Label_Title = nullptr;
    TvxLabel* Label_Description = nullptr;
    tk::TPanel* Panel_TabButtons = nullptr;
    TvxSpeedButton* Button_Export = nullptr;
    TvxSpeedButton* Button_Import = nullptr;
    TvxStyledLayout* Layout_Content = nullptr;
    tk::TTabControl* TabControl_Main = nullptr;
    TvxStyledLayout* Layout_Export = nullptr;
    TvxStyledLayout* Layout_ExportDest = nullptr;
    TvxLabel* Label_Destination = nullptr;
    TvxButton* Button_BrowseExport = nullptr;
    TvxEdit* Edit_ExportPath = nullptr;
    TvxButton* Button_DoExport = nullptr;
    TvxLabel* Label_ExportTotalSize = nullptr;
    TvxCheckBox* CheckBox_IncludeResources = nullptr;
    TvxStyledLayout* Layout_Export_Selection = nullptr;
    TvxCheckBox* CheckBox_SelectAllExport = nullptr;
    TvxLabel* Label_ProfilesHeader = nullptr;
    TvxStyledLayout* Layout_Export_Selection_Scroll = nullptr;
    TvxStyledLayout* Layout_Import = nullptr;
    TvxStyledLayout* Layout_ImportSource = nullptr;
    TvxLabel* Label_Source = nullptr;
    TvxButton* Button_BrowseImport = nullptr;
    TvxEdit* Edit_ImportPath = nullptr;
    TvxLabel* Label_ImportTotalSize = nullptr;
    TvxLabel* Label_ImportTarget = nullptr;
    TvxComboBox* ComboBox_TargetVersion = nullptr;
    TvxButton* Button_DoImport = nullptr;
    TvxStyledLayout* Layout_Import_Selection = nullptr;
    TvxCheckBox* CheckBox_SelectAllImport = nullptr;
    TvxLabel* Label_ImportProfiles = nullptr;
    TvxStyledLayout* Layout_Import_Selection_Scroll = nullptr;
    tk::TTabItem* TabItem_Progress = nullptr;
    TvxStyledLayout* Layout_Progress = nullptr;
    TvxLabel* Label_Status = nullptr;
    TvxProgressBar* ProgressBar_Main = nullptr;
    TvxButton* Button_Cancel = nullptr;
    TvxStyledLayout* Layout_StatusResult = nullptr;
    TvxLabel* Label_Result = nullptr;
    TvxButton* Button_ResultOK = nullptr;

  protected:
    // The window's own fill follows the content colour: it shows through the tab bar while that is
    // disabled, and wherever a control is translucent.
    void DoInterfaceColorChanged() override;

  private:
    void FindComponents();
    // The result area as high as its whole text and the OK button need, at most the page's height.
    void FitResultArea();
    // Selects the tab button `step` places on from the current mode's, wrapping round, and shows its
    // page. The progress page counts as its mode's page.
    void StepPage(int step);
    void WireEvents();
    void CreateLists();
    void LoadInstalledVersions();
    void PopulateExportList();
    void CalculateExportSizesAsync();
    void RefreshExportSizes();
    void ExportRowChange();
    void ImportRowChange();
    // A new row for the data at index; nullptr when the data changed and the fill is to end.
    using TRowMaker = std::function<TFrame_ProfileItem*(int index)>;
    // Fills the list with `count` rows: the first screenful at once, the rest a batch per turn of the
    // main loop from a timer the list owns, afterBatch after each. A later fill of the list stops it.
    void FillList(TvxProfileItemList& list, tk::TTimer*& fill, int count, TRowMaker makeRow,
                  std::function<void()> afterBatch);
    static void StopFill(tk::TTimer*& fill);
    // Every export row is there and every ticked one's profile has its size.
    bool ExportSizesKnown(const std::vector<int32_t>& tickedRows) const;
    bool ImportListWhole() const;
    std::string ExportRowCaption(int index) const;
    // A new row's tick follows an unchecked "Select All".
    TFrame_ProfileItem* NewRow(TvxProfileItemList& list, const TvxCheckBox& selectAll, int index,
                               const std::string& caption);
    void UpdateSelectAllState(TvxCheckBox& box, const TvxProfileItemList& list);
    void SelectAllChange(TvxCheckBox& box, TvxProfileItemList& list);
    // Every row's tick to the box's, the box no longer grayed.
    void TickAll(TvxCheckBox& box, TvxProfileItemList& list);
    void IncludeResourcesChange();
    template <class T> void Find(T*& field, const char* name);

    TvxMode FMode = TvxMode::modeExport;
    std::unique_ptr<TMainCommands> FCommands;
    TvxProfileItemList* FExportList = nullptr;
    TvxProfileItemList* FImportList = nullptr;
    std::unique_ptr<TvxProfileSizeJob> FSizeJob;
    tk::TTimer* FExportFill = nullptr; // the lists' fills under way
    tk::TTimer* FImportFill = nullptr;
    bool FUpdatingSelectAll = false; // set through tk::TFlagGuard
};

// The data indexes of a list's ticked rows, in row order.
std::vector<int32_t> TickedRows(const TvxProfileItemList& list);
// A version's display name; "Unknown version" for an index outside the known versions (an archive may
// name any).
std::string VersionDisplayName(int32_t versionIndex);

// Of the installed versions, those an archive can be imported into: the indexes above 1.
std::vector<std::string> ImportTargetVersions(std::vector<std::string> installed);
// The description text of a mode, shown in the header.
std::string ModeDescription(TvxMode mode);

} // namespace vx
