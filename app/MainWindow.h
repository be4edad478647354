#pragma once
// The program's one window: a header, two tab buttons switching between the export and the import
// view, and a page control of three pages (export, import, progress) whose tabs are never shown.
// Its layout is data (resources/layouts/Main.layout), compiled in.

#include "uikit/VX.Forms.FMX.h"

#include <string>
#include <vector>

namespace tk {
class TPanel;
class TStyleBook;
class TTabControl;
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

enum class TvxMode { modeExport = 0, modeImport = 1 };

class TForm_Main : public TvxForm {
  public:
    explicit TForm_Main(tk::TFmxObject* owner);

    TvxMode Mode() const { return FMode; }
    // Decimal texts of the installed version indexes offered as import targets, oldest first.
    const std::vector<std::string>& InstalledVersions() const { return FInstalledVersions; }
    void SetMode(TvxMode mode);
    // Busy: the progress page with its bar at 0 and "Starting...", the tab buttons disabled. Not busy:
    // the progress part hidden again, the progress page stays current with its result.
    void SetBusy(bool busy);
    bool Busy() const;
    // The result is shown on the progress page, which becomes current: texts given before any transfer
    // (a broken archive, nothing ticked) are seen too, and the tab buttons lead back.
    void ShowResult(const std::string& text);
    // The tab buttons' selection event: the button's tag is the mode.
    void Button_TabSelect(tk::TFmxObject* sender);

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
    TvxStyledLayout* Layout_Progress = nullptr;
    TvxLabel* Label_Status = nullptr;
    TvxProgressBar* ProgressBar_Main = nullptr;
    TvxButton* Button_Cancel = nullptr;
    TvxStyledLayout* Layout_StatusResult = nullptr;
    TvxLabel* Label_Result = nullptr;

  private:
    void FindComponents();
    void LoadInstalledVersions();
    template <class T> void Find(T*& field, const char* name);

    TvxMode FMode = TvxMode::modeExport;
    std::vector<std::string> FInstalledVersions;
};

// Of the installed versions, those an archive can be imported into: the indexes above 1.
std::vector<std::string> ImportTargetVersions(std::vector<std::string> installed);
// The description text of a mode, shown in the header.
std::string ModeDescription(TvxMode mode);

} // namespace vx
