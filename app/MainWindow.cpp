/*
 * Runs the program's main window: it builds itself from the compiled-in layout, binds every named
 * component to a field (throwing if one is missing), and routes button and checkbox events to the
 * TMainCommands it owns. The commands read and change the window back through IMainWindow. The
 * mode (export or import) chooses the tab control's page. A transfer moves to the progress page,
 * whose visible progress part is also the busy flag, and the result area shares that page. The
 * constructor's order matters: layout, components, style book, lists, events, then data and the
 * first mode.
 */
#include "app/MainWindow.h"

#include "app/ProfileSizeThread.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "foundation/VX.VersionInfo.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/Utf.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.TabControl.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.MessageDlg.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VX.StyleState.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.ComboBox.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"
#include "uikit/VXctrl.ProgressBar.FMX.h"

#include <algorithm>
#include <iterator>

namespace vx {

extern const char* const MainWindowLayout;

std::vector<std::string> ImportTargetVersions(std::vector<std::string> installed) {
    // Drops every index whose integer value is 1 or less, keeping the rest in order: {"1", "2",
    // "3"} becomes {"2", "3"}.
    std::erase_if(installed, [](const std::string& index) { return StrToInt(index) <= 1; });
    return installed;
}

std::string ModeDescription(TvxMode mode) {
    // Any mode other than export gets the import text.
    return mode == TvxMode::modeExport
               ? "Export Vesperan profiles into an archive file for transfer to another computer."
               : "Import profiles from an .vsprofile archive file.";
}

TForm_Main::TForm_Main(tk::TFmxObject* owner, std::shared_ptr<IDiskQuery> diskQuery,
                       TRunningCheck runningCheck)
    : TvxForm(owner),
      FCommands(std::make_unique<TMainCommands>(*this, std::move(diskQuery), std::move(runningCheck))) {
    // Registered ahead of LoadLayout, so the handler exists under this name while the layout is
    // read.
    EventHandlers().Register("Button_TabSelect",
                             tk::TNotifyEvent([this](tk::TFmxObject* sender) { Button_TabSelect(sender); }));
    LoadLayout(MainWindowLayout);
    // Must follow LoadLayout, and must precede every later step, since those steps use the fields
    // it sets.
    FindComponents();
    LoadStyleBook(*StyleBook_Main);
    // A style book without this style ends construction with an exception, before any list or
    // event is set up.
    if (!StyleBook_Main->FindStyle("_vx.resources")) throw Exception("The style book lacks _vx.resources");
    SetMinSize({400, 450});
    SetInterfaceColor(TvxInterfaceColorType::icDark);
    CreateLists();
    WireEvents();
    // A long path keeps its file name in view (the result text names the whole destination).
    Edit_ExportPath->SetElidesMiddle(true);
    Edit_ImportPath->SetElidesMiddle(true);
    // Hiding the progress part makes Busy() false, so the UpdateButtons below enables the idle
    // controls.
    Layout_Progress->SetVisible(false);
    Layout_StatusResult->SetVisible(false);
    Layout_Export_Selection->SetVisible(false);
    Layout_Import_Selection->SetVisible(false);
    // The versions come before the profiles and the first mode, so the target combo is filled
    // before any page shows.
    LoadInstalledVersions();
    LoadProfiles();
    SetMode(TvxMode::modeExport);
    UpdateButtons();
    // Lets DoInterfaceColorChanged paint the window's fill for the colour chosen above.
    BroadcastInterfaceColorChanged(this);
    SetCaption(Caption() + " " + VersionInfo().ProductVersion);
}

TForm_Main::~TForm_Main() {
    // The size computation goes on alone and is not waited for; a transfer is cancelled and waited
    // for while the controls it reports to still exist. No fill adds rows meanwhile.
    StopFill(FExportFill);
    // Fills stop first so no timer adds rows to lists while the rest is torn down.
    StopFill(FImportFill);
    // Resetting releases the job: its queued refreshes are dropped, so none reaches this window
    // after it is gone.
    FSizeJob.reset();
    FCommands.reset();
}

template <class T> void TForm_Main::Find(T*& field, const char* name) {
    // The cast makes a component of the right name but another type count as missing too.
    field = dynamic_cast<T*>(FindComponent(name));
    if (!field) throw Exception(std::string("The main window's layout lacks ") + name);
}

void TForm_Main::FindComponents() {
    // After this returns every field below is non-null, which the rest of the file relies on
    // without checks.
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
    Find(TabItem_Progress, "TabItem_Progress");
    Find(Layout_Progress, "Layout_Progress");
    Find(Label_Status, "Label_Status");
    Find(ProgressBar_Main, "ProgressBar_Main");
    Find(Button_Cancel, "Button_Cancel");
    Find(Layout_StatusResult, "Layout_StatusResult");
    Find(Label_Result, "Label_Result");
    Find(Button_ResultOK, "Button_ResultOK");
}

void TForm_Main::DoInterfaceColorChanged() {
    // A solid brush in the style's window background colour for the Normal state.
    Fill()->SetKind(tk::TBrushKind::Solid);
    Fill()->SetColor(TvxStyleResource::GetColor("vx.window.bk2.clr", TvxStyleState::Normal));
}

void TForm_Main::WireEvents() {
    // The commands alone decide whether the window may close.
    OnCloseQuery = [this](tk::TFmxObject*, bool& canClose) { FCommands->FormCloseQuery(canClose); };
    Button_BrowseExport->OnClick = [this](tk::TFmxObject*) { FCommands->Button_BrowseExportClick(); };
    Button_DoExport->OnClick = [this](tk::TFmxObject*) { FCommands->Button_DoExportClick(); };
    Button_BrowseImport->OnClick = [this](tk::TFmxObject*) { FCommands->Button_BrowseImportClick(); };
    Button_DoImport->OnClick = [this](tk::TFmxObject*) { FCommands->Button_DoImportClick(); };
    Button_Cancel->OnClick = [this](tk::TFmxObject*) { FCommands->Button_CancelClick(); };
    // Returns to the current mode's page; SetMode also hides the result area.
    Button_ResultOK->OnClick = [this](tk::TFmxObject*) { SetMode(FMode); };
    // A new width wraps the result text anew; the page has placed the result's controls by then.
    TabItem_Progress->OnResize = [this](tk::TFmxObject*) { FitResultArea(); };
    CheckBox_IncludeResources->OnChange = [this](tk::TFmxObject*) { IncludeResourcesChange(); };
    CheckBox_SelectAllExport->OnChange = [this](tk::TFmxObject*) {
        // Each select-all box acts only on its own list.
        SelectAllChange(*CheckBox_SelectAllExport, *FExportList);
    };
    CheckBox_SelectAllImport->OnChange = [this](tk::TFmxObject*) {
        SelectAllChange(*CheckBox_SelectAllImport, *FImportList);
    };
}

void TForm_Main::LoadInstalledVersions() {
    FCommands->SetInstalledVersions(ImportTargetVersions(TvxProfilesMgr::GetInstalledVersions()));
    const std::vector<std::string>& versions = FCommands->InstalledVersions();
    ComboBox_TargetVersion->Clear();
    // Items are added in InstalledVersions' order, so a combo item index is also a position in
    // that vector.
    for (const std::string& index : versions)
        ComboBox_TargetVersion->AddItem(VSVersionPrettyOf(StrToInt(index)));
    // The last, newest version is preselected. With no versions, nothing is set here.
    if (!versions.empty()) ComboBox_TargetVersion->SetItemIndex(int(versions.size()) - 1);
}

void TForm_Main::SetMode(TvxMode mode) {
    FMode = mode;
    // The page index is the mode's value: export 0, import 1.
    TabControl_Main->SetTabIndex(int(mode));
    Layout_StatusResult->SetVisible(false);
    Label_Description->SetText(ModeDescription(mode));
}

// The page control's page of the running transfer and of its result.
constexpr int ProgressPage = 2;

void TForm_Main::SetBusy(bool busy) {
    Layout_Progress->SetVisible(busy);
    Panel_TabButtons->SetEnabled(!busy);
    // Leaving busy keeps the progress page current, so a result shown there stays in view.
    if (!busy) {
        UpdateButtons();
        return;
    }
    // Every new transfer starts from a reset bar and status, with any old result hidden.
    ProgressBar_Main->SetValue(0);
    Label_Status->SetText("Starting...");
    Layout_StatusResult->SetVisible(false);
    TabControl_Main->SetTabIndex(ProgressPage);
}

bool TForm_Main::Busy() const {
    // There is no separate flag: the progress part's visibility is the busy state, so it cannot
    // drift from what is shown.
    return Layout_Progress->Visible();
}

void TForm_Main::ShowResult(const std::string& text) {
    Label_Result->SetText(text);
    Layout_StatusResult->SetVisible(true);
    FitResultArea();
    TabControl_Main->SetTabIndex(ProgressPage);
    // Also when the progress page was current already: the running part that held the focus is gone.
    Button_ResultOK->SetFocus();
}

void TForm_Main::FitResultArea() {
    // A hidden result area is not resized; ShowResult fits it once it is visible.
    if (!Layout_StatusResult->Visible()) return;
    const auto across = [](const tk::TBounds& b) { return b.Top() + b.Bottom(); };
    // Sums the vertical padding, both margin pairs, the label's fitted text height and the
    // button's height. For example, 10+10 padding, 5+5 label margins, 60 text, 8+8 button margins
    // and a 30 button give 136. On a page 120 high, the area gets 120.
    const float needed = across(*Layout_StatusResult->Padding()) + across(*Label_Result->Margins()) +
                         Label_Result->FitSizeFor().cy + across(*Button_ResultOK->Margins()) +
                         Button_ResultOK->Height();
    Layout_StatusResult->SetHeight(std::min(needed, TabItem_Progress->Height()));
}

void TForm_Main::Button_TabSelect(tk::TFmxObject* sender) {
    // Senders other than speed buttons are ignored. The tag is cast straight to the mode, so 0
    // means export and 1 means import.
    if (auto* button = dynamic_cast<TvxSpeedButton*>(sender)) SetMode(TvxMode(button->Tag()));
}

namespace {

// The pages a key moves on, as desktop tab views do: Ctrl+Tab and Ctrl+PageDown one on (1),
// Ctrl+Shift+Tab and Ctrl+PageUp one back (-1); any other key 0.
int PageKeyStep(uint16_t key, tk::TShiftState shift) {
    // Bits other than the four modifiers are dropped, so they never stop a match.
    const tk::TShiftState modifiers = shift & (tk::ssShift | tk::ssCtrl | tk::ssAlt | tk::ssCommand);
    if (key == tk::vk::Tab && modifiers == tk::ssCtrl) return 1;
    if (key == tk::vk::Tab && modifiers == (tk::ssCtrl | tk::ssShift)) return -1;
    if (key == tk::vk::Next && modifiers == tk::ssCtrl) return 1;
    if (key == tk::vk::Prior && modifiers == tk::ssCtrl) return -1;
    return 0;
}

} // namespace

void TForm_Main::KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) {
    const int step = PageKeyStep(key, shift);
    // While a transfer runs the tab buttons are disabled, and so are their keys.
    if (step == 0 || !Panel_TabButtons->Enabled()) {
        TvxForm::KeyDown(key, keyChar, shift);
        return;
    }
    // Zeroing both marks the key handled, so it is not also taken as plain Tab or paging input.
    key = 0;
    keyChar = 0;
    StepPage(step);
}

void TForm_Main::StepPage(int step) {
    TvxSpeedButton* const buttons[] = {Button_Export, Button_Import};
    const int count = int(std::size(buttons));
    // The double modulo keeps the index in range for negative steps. From export (0) with -1: (-1
    // % 2 + 2) % 2 = 1, import. From import (1) with +1: (2 % 2 + 2) % 2 = 0, export.
    TvxSpeedButton& next = *buttons[((int(FMode) + step) % count + count) % count];
    // The button is selected before SetMode so the tab bar shows the new mode along with its page.
    next.SetIsSelected(true);
    SetMode(TvxMode(next.Tag()));
}

// ---- what the commands read and change

std::string TForm_Main::ExportPath() {
    return Edit_ExportPath->Text();
}

// The field may show a long path shortened: its hint is the whole of it.
void TForm_Main::SetExportPath(const std::string& path) {
    Edit_ExportPath->SetText(path);
    // The hint is updated together with the text.
    Edit_ExportPath->SetHint(path);
}

std::string TForm_Main::ImportPath() {
    return Edit_ImportPath->Text();
}

void TForm_Main::SetImportPath(const std::string& path) {
    Edit_ImportPath->SetText(path);
    Edit_ImportPath->SetHint(path);
}

std::vector<int32_t> TForm_Main::TickedExportRows() {
    return TickedRows(*FExportList);
}

std::vector<int32_t> TForm_Main::TickedImportRows() {
    return TickedRows(*FImportList);
}

bool TForm_Main::IncludeResources() {
    return CheckBox_IncludeResources->IsChecked();
}

int32_t TForm_Main::TargetVersionIndex() {
    return ComboBox_TargetVersion->ItemIndex();
}

namespace {

// The dialog opens where the field's file lies, else in the home folder (not wherever the program was
// started from).
std::optional<std::string> ExecuteFileDialog(tk::TOpenDialog& dialog, const TFileDialogOptions& options,
                                             const std::string& currentPath) {
    // An empty field opens in the home folder; otherwise the dialog opens in the folder part of
    // the current path.
    dialog.SetInitialDir(currentPath.empty() ? GetHomeDirectory() : ExtractFilePath(currentPath));
    dialog.SetTitle(options.Title);
    dialog.SetFilter(options.Filter);
    dialog.SetDefaultExt(options.DefaultExt);
    dialog.SetFileName(options.FileName);
    // The overwrite prompt is added to the options already set, so the open dialog's
    // ofFileMustExist is kept.
    if (options.ConfirmOverwrite) dialog.SetOptions(dialog.Options() | tk::ofOverwritePrompt);
    // A cancelled dialog gives nullopt, and the caller's path is left unchanged.
    if (!dialog.Execute()) return std::nullopt;
    return dialog.FileName();
}

} // namespace

std::optional<std::string> TForm_Main::ExecuteSaveDialog(const TFileDialogOptions& options) {
    // The dialog has no owner and lives on the stack, so it is destroyed when this returns.
    tk::TSaveDialog dialog(nullptr);
    return ExecuteFileDialog(dialog, options, ExportPath());
}

std::optional<std::string> TForm_Main::ExecuteOpenDialog(const TFileDialogOptions& options) {
    tk::TOpenDialog dialog(nullptr);
    // The open dialog accepts only an existing file.
    dialog.SetOptions(tk::ofFileMustExist);
    return ExecuteFileDialog(dialog, options, ImportPath());
}

void TForm_Main::UpdateButtons() {
    const bool idle = !Busy();
    // Export needs idleness, at least one tick and known sizes for the ticked rows; import needs
    // idleness, a tick and a whole list.
    const std::vector<int32_t> exportRows = TickedRows(*FExportList);
    Button_DoExport->SetEnabled(idle && !exportRows.empty() && ExportSizesKnown(exportRows));
    Button_DoImport->SetEnabled(idle && !TickedRows(*FImportList).empty() && ImportListWhole());
    // While busy, both tab buttons are disabled along with the action buttons.
    Button_Export->SetEnabled(idle);
    Button_Import->SetEnabled(idle);
}

void TForm_Main::SetProgress(int32_t percent) {
    // The percent is passed as is, with no clamping here.
    ProgressBar_Main->SetValue(float(percent));
}

void TForm_Main::SetStatusText(const std::string& text) {
    Label_Status->SetText(text);
}

void TForm_Main::MessageBox(const std::string& text, TMessageBoxType type) {
    TvxMessageDlg::vxMessageDlg(
        text, type == TMessageBoxType::Warning ? tk::TMsgDlgType::mtWarning : tk::TMsgDlgType::mtError,
        {tk::TMsgDlgBtn::mbOK}, 0, tk::mrOk);
}

} // namespace vx
