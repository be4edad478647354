// The main window's two profile lists: the export list with its sizes arriving from the size job, the
// import list from the chosen archive's manifest, the "Select All" boxes and the totals that follow
// the ticks.

#include "app/MainWindow.h"
#include "app/Frame.ProfileItem.h"
#include "app/ProfileSizeThread.h"
#include "archive/VX.ProfileManifest.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

namespace vx {

namespace {

constexpr const char* ListStyle = "vx.window.bk2.style";

std::string TotalText(int tickedRows, int64_t bytes) {
    return "Total selected: " + (tickedRows == 0 ? std::string("0 B") : FormatSize(bytes));
}

} // namespace

std::vector<int32_t> TickedRows(const TvxProfileItemList& list) {
    std::vector<int32_t> rows;
    for (int i = 0; i < list.Count(); ++i)
        if (TFrame_ProfileItem* row = list.GetItem(i); row->IsChecked()) rows.push_back(row->DataIndex());
    return rows;
}

std::string VersionDisplayName(int32_t versionIndex) {
    return versionIndex >= 0 && versionIndex < VSVersionCount ? VSVersionPrettyOf(versionIndex)
                                                              : std::string("Unknown version");
}

void TForm_Main::CreateLists() {
    const auto create = [](TvxStyledLayout* holder) {
        auto* list = new TvxProfileItemList(holder);
        list->SetParent(holder);
        list->SetAlign(tk::TAlignLayout::Client);
        list->SetStyleLookup(ListStyle);
        return list;
    };
    FExportList = create(Layout_Export_Selection_Scroll);
    FImportList = create(Layout_Import_Selection_Scroll);
}

void TForm_Main::LoadProfiles() {
    FCommands->SetExistingProfiles(TvxProfilesMgr::GetProfilesList());
    PopulateExportList();
}

void TForm_Main::PopulateExportList() {
    FSizeJob.reset();
    FExportList->ClearItems();
    CheckBox_SelectAllExport->SetIsChecked(true);
    const TvxProfileList& profiles = FCommands->ExistingProfiles();
    FExportList->BeginUpdate();
    for (size_t i = 0; i < profiles.size(); ++i)
        FExportList->AddItem(new TFrame_ProfileItem(
            FExportList, int32_t(i),
            ProfileRowCaption(profiles[i]->VSVersionPretty(), profiles[i]->ProfileName(), -1),
            [this](tk::TFmxObject*) { ExportRowChange(); }));
    FExportList->EndUpdate();
    // The size job tells of measured profiles only: with none to measure, the total is known now.
    if (profiles.empty())
        UpdateExportTotal();
    else
        Label_ExportTotalSize->SetText("Total selected: Calculating...");
    Layout_Export_Selection->SetVisible(true);
    CalculateExportSizesAsync();
    UpdateButtons();
}

void TForm_Main::CalculateExportSizesAsync() {
    FSizeJob =
        std::make_unique<TvxProfileSizeJob>(FCommands->ExistingProfiles(), [this] { RefreshExportSizes(); });
}

void TForm_Main::RefreshExportSizes() {
    for (int i = 0; i < FExportList->Count(); ++i)
        UpdateExportRow(i);
    UpdateExportTotal();
    UpdateButtons();
}

void TForm_Main::UpdateExportRow(int index) {
    const TvxProfileList& profiles = FCommands->ExistingProfiles();
    if (index < 0 || size_t(index) >= profiles.size() || index >= FExportList->Count()) return;
    const TvxProfile& profile = *profiles[size_t(index)];
    const int64_t total = profile.TotalSizeBytes();
    // A known size shows what the export takes, which may be 0 B when only media is left out.
    std::string caption =
        ProfileRowCaption(profile.VSVersionPretty(), profile.ProfileName(), total > 0 ? 0 : total);
    if (total > 0) caption += " \u2014 " + FormatSize(FCommands->ProfileSizeForExport(index));
    FExportList->GetItem(index)->SetText(caption);
}

void TForm_Main::UpdateExportTotal() {
    const std::vector<int32_t> rows = TickedRows(*FExportList);
    int64_t bytes = 0;
    for (const int32_t index : rows)
        bytes += FCommands->ProfileSizeForExport(index);
    Label_ExportTotalSize->SetText(TotalText(int(rows.size()), bytes));
}

void TForm_Main::PopulateImportList() {
    FImportList->ClearItems();
    const TvxProfileManifest* manifest = FCommands->ImportManifest();
    if (!manifest) {
        // Nothing is left to tick: no total of an earlier archive stays on screen.
        UpdateImportTotal();
        Layout_Import_Selection->SetVisible(false);
        return;
    }
    CheckBox_SelectAllImport->SetIsChecked(true);
    const TvxProfileManifestEntries& entries = manifest->Profiles();
    FImportList->BeginUpdate();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TvxProfileManifestEntry& entry = *entries[i];
        // A declared size of 0 or less shows none.
        const int64_t shown = entry.DataSizeBytes() > 0 ? entry.DataSizeBytes() : 0;
        FImportList->AddItem(new TFrame_ProfileItem(
            FImportList, int32_t(i),
            ProfileRowCaption(VersionDisplayName(entry.VSVersionIndex()), entry.ProfileName(), shown),
            [this](tk::TFmxObject*) { ImportRowChange(); }));
    }
    FImportList->EndUpdate();
    UpdateImportTotal();
    Layout_Import_Selection->SetVisible(true);
    UpdateButtons();
}

void TForm_Main::UpdateImportTotal() {
    const TvxProfileManifest* manifest = FCommands->ImportManifest();
    const std::vector<int32_t> rows = manifest ? TickedRows(*FImportList) : std::vector<int32_t>{};
    int64_t bytes = 0;
    for (const int32_t index : rows)
        if (index >= 0 && size_t(index) < manifest->Profiles().size())
            bytes += std::max<int64_t>(0, manifest->Profiles()[size_t(index)]->DataSizeBytes());
    Label_ImportTotalSize->SetText(TotalText(int(rows.size()), bytes));
}

void TForm_Main::ExportRowChange() {
    UpdateSelectAllState(*CheckBox_SelectAllExport, *FExportList);
    UpdateExportTotal();
    UpdateButtons();
}

void TForm_Main::ImportRowChange() {
    UpdateSelectAllState(*CheckBox_SelectAllImport, *FImportList);
    UpdateImportTotal();
    UpdateButtons();
}

void TForm_Main::UpdateSelectAllState(TvxCheckBox& box, const TvxProfileItemList& list) {
    if (FUpdatingSelectAll) return;
    const int ticked = int(TickedRows(list).size());
    FUpdatingSelectAll = true;
    if (ticked == list.Count())
        box.SetState(TvxCheckBoxState::cbChecked);
    else if (ticked == 0)
        box.SetState(TvxCheckBoxState::cbUnchecked);
    else
        box.SetState(TvxCheckBoxState::cbGrayed);
    FUpdatingSelectAll = false;
}

void TForm_Main::SelectAllChange(TvxCheckBox& box, TvxProfileItemList& list) {
    if (FUpdatingSelectAll) return;
    FUpdatingSelectAll = true;
    const bool checked = box.IsChecked();
    box.SetIsGrayed(false);
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->SetIsChecked(checked);
    FUpdatingSelectAll = false;
    if (&list == FExportList)
        UpdateExportTotal();
    else
        UpdateImportTotal();
    UpdateButtons();
}

void TForm_Main::IncludeResourcesChange() {
    for (int i = 0; i < FExportList->Count(); ++i)
        UpdateExportRow(i);
    UpdateExportTotal();
}

} // namespace vx
