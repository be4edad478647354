// The main window's two profile lists: the export list with its sizes arriving from the size job, the
// import list from the chosen archive's manifest, the "Select All" boxes and the totals that follow
// the ticks.

#include "app/MainWindow.h"
#include "app/Frame.ProfileItem.h"
#include "app/ProfileSizeThread.h"
#include "archive/VX.ProfileManifest.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Timers.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include <algorithm>
#include <limits>
#include <optional>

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
    FillList(
        *FExportList, FExportFill, int(FCommands->ExistingProfiles().size()),
        [this](int i) { return NewRow(*FExportList, *CheckBox_SelectAllExport, i, ExportRowCaption(i)); },
        [this] { ExportRowChange(); });
    Layout_Export_Selection->SetVisible(true);
    CalculateExportSizesAsync();
    UpdateButtons();
}

namespace {

// The first batch fills the view at once; each later one adds rows for this long, so that the loop
// keeps painting and answering while a large store's rows are made.
constexpr int FirstRows = 40;
constexpr double BatchMs = 8;

// Adds rows from `next` on, at least one, until `count` or (after the first row) the batch's time is
// over; answers whether the fill goes on.
bool AddBatch(TvxProfileItemList& list, int& next, int count, int most, double untilMs,
              const std::function<TFrame_ProfileItem*(int)>& makeRow) {
    list.BeginUpdate();
    const int last = std::min(count, next + most);
    bool going = true;
    while (going && next < last) {
        if (TFrame_ProfileItem* row = makeRow(next)) {
            list.AddItem(row);
            ++next;
        } else {
            going = false;
        }
        if (tk::ClockNowMs() > untilMs) break;
    }
    list.EndUpdate();
    return going && next < count;
}

} // namespace

void TForm_Main::FillList(TvxProfileItemList& list, tk::TTimer*& fill, int count, TRowMaker makeRow,
                          std::function<void()> afterBatch) {
    StopFill(fill);
    int next = 0;
    const bool more =
        AddBatch(list, next, count, FirstRows, std::numeric_limits<double>::infinity(), makeRow);
    if (more) {
        // Owned by the list: it goes with the list and the window.
        fill = new tk::TTimer(&list);
        fill->SetInterval(1); // the shortest a timer runs at: a batch per turn of the loop
        fill->OnTimer = [this, &list, &fill, next, count, makeRow, afterBatch](tk::TTimer*) mutable {
            if (!AddBatch(list, next, count, count, tk::ClockNowMs() + BatchMs, makeRow)) StopFill(fill);
            afterBatch();
        };
    }
    afterBatch();
}

// Through the deferred release: the fill may be stopped from its own timer event.
void TForm_Main::StopFill(tk::TTimer*& fill) {
    if (!fill) return;
    fill->SetEnabled(false);
    fill->Release();
    fill = nullptr;
}

TFrame_ProfileItem* TForm_Main::NewRow(TvxProfileItemList& list, const TvxCheckBox& selectAll, int index,
                                       const std::string& caption) {
    auto* row = new TFrame_ProfileItem(&list, index, caption, [this, &list](tk::TFmxObject*) {
        if (&list == FExportList)
            ExportRowChange();
        else
            ImportRowChange();
    });
    if (selectAll.State() == TvxCheckBoxState::cbUnchecked) row->CheckBox_Profile->SetCheckedNoChange(false);
    return row;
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

std::string TForm_Main::ExportRowCaption(int index) const {
    const TvxProfile& profile = *FCommands->ExistingProfiles()[size_t(index)];
    const int64_t total = profile.TotalSizeBytes();
    // A known size shows what the export takes, which may be 0 B when only media is left out; an empty
    // profile shows none.
    std::optional<int64_t> shown;
    if (total < 0)
        shown = total;
    else if (total > 0)
        shown = FCommands->ProfileSizeForExport(index);
    return ProfileRowCaption(profile.VSVersionPretty(), profile.ProfileName(), shown);
}

void TForm_Main::UpdateExportRow(int index) {
    const TvxProfileList& profiles = FCommands->ExistingProfiles();
    if (index < 0 || size_t(index) >= profiles.size() || index >= FExportList->Count()) return;
    FExportList->GetItem(index)->SetText(ExportRowCaption(index));
}

bool TForm_Main::ExportSizesKnown(const std::vector<int32_t>& tickedRows) const {
    const TvxProfileList& profiles = FCommands->ExistingProfiles();
    return size_t(FExportList->Count()) == profiles.size() &&
           std::all_of(tickedRows.begin(), tickedRows.end(), [&](int32_t index) {
               return index < 0 || size_t(index) >= profiles.size() ||
                      profiles[size_t(index)]->TotalSizeBytes() >= 0;
           });
}

// A sum of the sizes known so far would only mislead: the total waits for every ticked row's.
void TForm_Main::UpdateExportTotal() {
    const std::vector<int32_t> rows = TickedRows(*FExportList);
    if (!ExportSizesKnown(rows)) {
        Label_ExportTotalSize->SetText("Total selected: Calculating...");
        return;
    }
    Label_ExportTotalSize->SetText(TotalText(int(rows.size()), FCommands->ExportSize(rows)));
}

void TForm_Main::PopulateImportList() {
    StopFill(FImportFill);
    FImportList->ClearItems();
    const TvxProfileManifest* manifest = FCommands->ImportManifest();
    if (!manifest) {
        // Nothing is left to tick: no total of an earlier archive stays on screen.
        UpdateImportTotal();
        Layout_Import_Selection->SetVisible(false);
        return;
    }
    CheckBox_SelectAllImport->SetIsChecked(true);
    FillList(
        *FImportList, FImportFill, int(manifest->Profiles().size()),
        [this, manifest](int i) -> TFrame_ProfileItem* {
            // A manifest replaced under the fill (a new archive) ends it.
            if (FCommands->ImportManifest() != manifest) return nullptr;
            const TvxProfileManifestEntry& entry = *manifest->Profiles()[size_t(i)];
            // The size the total sums and the space check asks for; 0 shows none.
            const int64_t size = FCommands->ImportProfileSize(i);
            return NewRow(*FImportList, *CheckBox_SelectAllImport, i,
                          ProfileRowCaption(VersionDisplayName(entry.VSVersionIndex()), entry.ProfileName(),
                                            size > 0 ? std::optional<int64_t>(size) : std::nullopt));
        },
        [this] { ImportRowChange(); });
    Layout_Import_Selection->SetVisible(true);
}

bool TForm_Main::ImportListWhole() const {
    const TvxProfileManifest* manifest = FCommands->ImportManifest();
    return manifest && size_t(FImportList->Count()) == manifest->Profiles().size();
}

void TForm_Main::UpdateImportTotal() {
    const std::vector<int32_t> rows =
        FCommands->ImportManifest() ? TickedRows(*FImportList) : std::vector<int32_t>{};
    Label_ImportTotalSize->SetText(TotalText(int(rows.size()), FCommands->ImportSize(rows)));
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
    const tk::TFlagGuard updating(FUpdatingSelectAll);
    if (ticked == list.Count())
        box.SetState(TvxCheckBoxState::cbChecked);
    else if (ticked == 0)
        box.SetState(TvxCheckBoxState::cbUnchecked);
    else
        box.SetState(TvxCheckBoxState::cbGrayed);
}

// The rows' change events find the flag set and leave the box alone.
void TForm_Main::TickAll(TvxCheckBox& box, TvxProfileItemList& list) {
    const tk::TFlagGuard updating(FUpdatingSelectAll);
    const bool checked = box.IsChecked();
    box.SetIsGrayed(false);
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->SetIsChecked(checked);
}

void TForm_Main::SelectAllChange(TvxCheckBox& box, TvxProfileItemList& list) {
    if (FUpdatingSelectAll) return;
    TickAll(box, list);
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
