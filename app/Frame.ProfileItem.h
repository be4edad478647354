#pragma once
// One row of the export and import lists: a check box whose text describes a profile and whose tick
// says whether it takes part in the next transfer, and the position of its data in the window's list.
// A caption too long for the row is shown with its isolated part (the profile's name) shortened, so
// that what follows it (the size) stays in view; the whole caption is then the row's hint (Hint()).

#include "toolkit/FMX.Layouts.h"

#include <cstdint>
#include <optional>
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
    // The whole caption, as given.
    std::string Text() const { return FText; }
    void SetText(const std::string& text);
    TvxCheckBox* CheckBox_Profile = nullptr;

  protected:
    void PrepareForPaint() override;

  private:
    // Shows the caption in the width of the check box's text, shortening its isolated part.
    void FitText();

    int32_t FDataIndex;
    std::string FText;
    float FFittedWidth = -1; // the text width FitText last fitted the caption to
};

// The marks that isolate a part of a caption in its own direction (FSI ... PDI).
inline constexpr const char* IsolateStart = "\u2068";
inline constexpr const char* IsolateEnd = "\u2069";

// A row's text: "(" version ") " profile, then " — " and the size; sizeBytes below 0 means still
// counting, none shows no size, 0 shows "0 B". The profile's name is isolated, so that a name written
// right to left keeps to itself and the size stays at the end.
std::string ProfileRowCaption(const std::string& versionName, const std::string& profileName,
                              std::optional<int64_t> sizeBytes);
// The caption without its isolating marks: the text as a reader takes it.
std::string WithoutIsolates(std::string caption);

} // namespace vx
