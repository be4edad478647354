#include "app/Frame.ProfileItem.h"

#include "archive/VX.ProfileTransferUtils.h"
#include "runtime/Exceptions.h"
#include "uikit/VXctrl.CheckBox.FMX.h"

namespace vx {

extern const char* const ProfileItemLayout;

using namespace tk;

namespace {

// Names stay distinct for the life of the process, across lists and refills.
int NextRowNumber() {
    static int counter = 0;
    return counter++;
}

} // namespace

TFrame_ProfileItem::TFrame_ProfileItem(TFmxObject* owner, int32_t dataIndex, const std::string& displayText,
                                       TNotifyEvent onChange)
    : TFrame(owner), FDataIndex(dataIndex) {
    LoadLayout(ProfileItemLayout);
    CheckBox_Profile = dynamic_cast<TvxCheckBox*>(FindComponent("CheckBox_Profile"));
    if (!CheckBox_Profile) throw Exception("The profile row's layout has no CheckBox_Profile");
    SetName("ProfileItem" + std::to_string(NextRowNumber()));
    SetClipChildren(true);
    CheckBox_Profile->SetText(displayText);
    CheckBox_Profile->SetIsChecked(true);
    CheckBox_Profile->OnChange = std::move(onChange);
}

bool TFrame_ProfileItem::IsChecked() const {
    return CheckBox_Profile->IsChecked();
}

void TFrame_ProfileItem::SetIsChecked(bool checked) {
    CheckBox_Profile->SetIsChecked(checked);
}

std::string TFrame_ProfileItem::Text() const {
    return CheckBox_Profile->Text();
}

void TFrame_ProfileItem::SetText(const std::string& text) {
    CheckBox_Profile->SetText(text);
}

std::string ProfileRowCaption(const std::string& versionName, const std::string& profileName,
                              int64_t sizeBytes) {
    std::string caption = "(" + versionName + ") " + profileName;
    if (sizeBytes < 0)
        caption += " \u2014 Calculating...";
    else if (sizeBytes > 0)
        caption += " \u2014 " + FormatSize(sizeBytes);
    return caption;
}

} // namespace vx
