#include "app/MainWindow.h"

#include "archive/VX.ProfileTransferUtils.h"
#include "foundation/VX.VersionInfo.h"
#include "runtime/Utf.h"
#include "runtime/Exceptions.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.Messages.h"
#include "toolkit/FMX.TabControl.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.Messages.FMX.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.ComboBox.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"
#include "uikit/VXctrl.ProgressBar.FMX.h"

namespace vx {

extern const char* const MainWindowLayout;

std::vector<std::string> ImportTargetVersions(std::vector<std::string> installed) {
    std::erase_if(installed, [](const std::string& index) { return StrToInt(index) <= 1; });
    return installed;
}

std::string ModeDescription(TvxMode mode) {
    return mode == TvxMode::modeExport
               ? "Export Vesperan profiles into an archive file for transfer to another computer."
               : "Import profiles from an .vsprofile archive file.";
}

TForm_Main::TForm_Main(tk::TFmxObject* owner) : TvxForm(owner) {
    EventHandlers().Register("Button_TabSelect",
                             tk::TNotifyEvent([this](tk::TFmxObject* sender) { Button_TabSelect(sender); }));
    LoadLayout(MainWindowLayout);
    FindComponents();
    LoadStyleBook(*StyleBook_Main);
    SetMinSize({400, 450});
    SetInterfaceColor(TvxInterfaceColorType::icDark);
    Layout_Progress->SetVisible(false);
    Layout_StatusResult->SetVisible(false);
    Layout_Export_Selection->SetVisible(false);
    Layout_Import_Selection->SetVisible(false);
    LoadInstalledVersions();
    SetMode(TvxMode::modeExport);
    tk::TMessageManager::DefaultManager().SendMessage(this, std::make_unique<TvxInterfaceColorChangedMessage>());
    SetCaption(Caption() + " " + VersionInfo().ProductVersion);
}

template <class T> void TForm_Main::Find(T*& field, const char* name) {
    field = dynamic_cast<T*>(FindComponent(name));
    if (!field) throw Exception(std::string("The main window's layout lacks ") + name);
}

void TForm_Main::FindComponents() {
    Find(StyleBook_Main, "StyleBook_Main");
    Find(Layout_Header, "Layout_Header");
    Find(Label_Title, "Label_Title");
    Find(Label_Description, "Label_Description");
    Find(Panel_TabButtons, "Panel_TabButtons");
    Find(Button_Export, "Button_Export");
    Find(Button_Import, "Button_Import");
    Find(Layout_Content, "Layout_Content");
    Find(TabControl_Main, "TabControl_Main");
    Find(Layout_Export, "Layout_Export");
    Find(Layout_ExportDest, "Layout_ExportDest");
    Find(Label_Destination, "Label_Destination");
    Find(Button_BrowseExport, "Button_BrowseExport");
    Find(Edit_ExportPath, "Edit_ExportPath");
    Find(Button_DoExport, "Button_DoExport");
    Find(Label_ExportTotalSize, "Label_ExportTotalSize");
    Find(CheckBox_IncludeResources, "CheckBox_IncludeResources");
    Find(Layout_Export_Selection, "Layout_Export_Selection");
    Find(CheckBox_SelectAllExport, "CheckBox_SelectAllExport");
    Find(Label_ProfilesHeader, "Label_ProfilesHeader");
    Find(Layout_Export_Selection_Scroll, "Layout_Export_Selection_Scroll");
    Find(Layout_Import, "Layout_Import");
    Find(Layout_ImportSource, "Layout_ImportSource");
    Find(Label_Source, "Label_Source");
    Find(Button_BrowseImport, "Button_BrowseImport");
    Find(Edit_ImportPath, "Edit_ImportPath");
    Find(Label_ImportTotalSize, "Label_ImportTotalSize");
    Find(Label_ImportTarget, "Label_ImportTarget");
    Find(ComboBox_TargetVersion, "ComboBox_TargetVersion");
    Find(Button_DoImport, "Button_DoImport");
    Find(Layout_Import_Selection, "Layout_Import_Selection");
    Find(CheckBox_SelectAllImport, "CheckBox_SelectAllImport");
    Find(Label_ImportProfiles, "Label_ImportProfiles");
    Find(Layout_Import_Selection_Scroll, "Layout_Import_Selection_Scroll");
    Find(Layout_Progress, "Layout_Progress");
    Find(Label_Status, "Label_Status");
    Find(ProgressBar_Main, "ProgressBar_Main");
    Find(Button_Cancel, "Button_Cancel");
    Find(Layout_StatusResult, "Layout_StatusResult");
    Find(Label_Result, "Label_Result");
}

void TForm_Main::LoadInstalledVersions() {
    FInstalledVersions = ImportTargetVersions(TvxProfilesMgr::GetInstalledVersions());
    ComboBox_TargetVersion->Clear();
    for (const std::string& index : FInstalledVersions)
        ComboBox_TargetVersion->AddItem(VSVersionPrettyOf(StrToInt(index)));
    if (!FInstalledVersions.empty()) ComboBox_TargetVersion->SetItemIndex(int(FInstalledVersions.size()) - 1);
}

void TForm_Main::SetMode(TvxMode mode) {
    FMode = mode;
    TabControl_Main->SetTabIndex(int(mode));
    Layout_StatusResult->SetVisible(false);
    Label_Description->SetText(ModeDescription(mode));
}

// The page control's page of the running transfer and of its result.
constexpr int ProgressPage = 2;

void TForm_Main::SetBusy(bool busy) {
    Layout_Progress->SetVisible(busy);
    Panel_TabButtons->SetEnabled(!busy);
    if (!busy) return;
    ProgressBar_Main->SetValue(0);
    Label_Status->SetText("Starting...");
    Layout_StatusResult->SetVisible(false);
    TabControl_Main->SetTabIndex(ProgressPage);
}

bool TForm_Main::Busy() const {
    return Layout_Progress->Visible();
}

void TForm_Main::ShowResult(const std::string& text) {
    Label_Result->SetText(text);
    Layout_StatusResult->SetVisible(true);
    TabControl_Main->SetTabIndex(ProgressPage);
}

void TForm_Main::Button_TabSelect(tk::TFmxObject* sender) {
    if (auto* button = dynamic_cast<TvxSpeedButton*>(sender)) SetMode(TvxMode(button->Tag()));
}

} // namespace vx
