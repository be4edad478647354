#pragma once
// One row of the export and import lists: a check box whose text describes a profile and whose tick
// says whether it takes part in the next transfer, and the position of its data in the window's list.

#include "toolkit/FMX.Layouts.h"

#include <cstdint>
#include <string>

namespace vx {

class TvxCheckBox;

class TFrame_ProfileItem : public tk::TFrame {
  public:
    // Ticked, without calling onChange, which hears every later change of the tick.
    TFrame_ProfileItem(tk::TFmxObject* owner, int32_t dataIndex, const std::string& displayText,
                       tk::TNotifyEvent onChange);

    int32_t DataIndex() const { return FDataIndex; }
    bool IsChecked() const;
    void SetIsChecked(bool checked);
    std::string Text() const;
    void SetText(const std::string& text);
    TvxCheckBox* CheckBox_Profile = nullptr;

  private:
    int32_t FDataIndex;
};

// A row's text: "(" version ") " profile, then " — " and the size once it is known; sizeBytes below 0
// means still counting, 0 shows no size.
std::string ProfileRowCaption(const std::string& versionName, const std::string& profileName,
                              int64_t sizeBytes);

} // namespace vx
