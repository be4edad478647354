/*
 * Builds one profile row from a layout and keeps the full caption in FText, while the check box
 * may show a shortened copy. SetText stores a caption and resets the fitted width. PrepareForPaint
 * styles the check box, then FitText fits the caption to the width of its text part, refitting
 * only when that width changes. ProfileRowCaption builds the captions the rows show, and
 * WithoutIsolates strips their isolating marks.
 */
#include "app/Frame.ProfileItem.h"

#include "archive/VX.ProfileTransferUtils.h"
#include "runtime/Exceptions.h"
#include "runtime/Utf.h"
#include "toolkit/FMX.Objects.h"
#include "uikit/VXctrl.CheckBox.FMX.h"

namespace vx {

// The layout the constructor loads; it has to contain a TvxCheckBox named CheckBox_Profile, or
// construction throws.
extern const char* const ProfileItemLayout;

using namespace tk;

namespace {

// Names stay distinct for the life of the process, across lists and refills.
int NextRowNumber() {
    // Numbers start at 0, so rows are named ProfileItem0, ProfileItem1 and so on.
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
    SetText(displayText);
    // The box is ticked before OnChange is set, which keeps this first tick from reaching the
    // callback.
    CheckBox_Profile->SetIsChecked(true);
    CheckBox_Profile->OnChange = std::move(onChange);
}

bool TFrame_ProfileItem::IsChecked() const {
    return CheckBox_Profile->IsChecked();
}

void TFrame_ProfileItem::SetIsChecked(bool checked) {
    CheckBox_Profile->SetIsChecked(checked);
}

void TFrame_ProfileItem::SetText(const std::string& text) {
    if (text == FText) return;
    FText = text;
    // -1 matches no real width, so the next FitText measures again instead of keeping the fit made
    // for the old caption.
    FFittedWidth = -1;
    SetHint("");
    // The whole caption shows until the next paint fits it.
    CheckBox_Profile->SetText(text);
}

void TFrame_ProfileItem::PrepareForPaint() {
    TFrame::PrepareForPaint();
    // The text part's width is known once the check box has its style.
    CheckBox_Profile->ApplyStyleLookup();
    FitText();
}

namespace {

float TextWidth(const std::u32string& text, const TFont& font) {
    return MeasureText(Utf32ToUtf8(text), font, TRectF(0, 0, 1e6f, 1e6f), false).Width();
}

} // namespace

void TFrame_ProfileItem::FitText() {
    const TText* part = CheckBox_Profile->TextObject();
    // Nothing to do without a text part, or when its width is the one last fitted to.
    if (!part || part->Width() == FFittedWidth) return;
    FFittedWidth = part->Width();
    const std::u32string whole = Utf8ToUtf32(FText);
    const size_t start = whole.find(U'\u2068'), end = whole.find(U'\u2069');
    const TFont& font = *part->TextSettings()->Font();
    // The caption is shown whole when it lacks an isolate start or end, has them in the wrong
    // order, or already fits.
    if (start == std::u32string::npos || end == std::u32string::npos || end < start ||
        TextWidth(whole, font) <= FFittedWidth) {
        SetHint("");
        CheckBox_Profile->SetText(FText);
        return;
    }
    // The longest start of the isolated part that fits with an ellipsis and everything around it.
    const std::u32string head = whole.substr(0, start + 1), name = whole.substr(start + 1, end - start - 1),
                         tail = U"\u2026" + whole.substr(end);
    size_t low = 0, high = name.size();
    while (low < high) {
        // Rounding up keeps low moving: with low 3 and high 4, mid is 4, and a fit makes low 4 and
        // ends the loop, where rounding down would test 3 forever. low ends as the most characters
        // that fit, 0 when none do.
        const size_t mid = (low + high + 1) / 2;
        if (TextWidth(head + name.substr(0, mid) + tail, font) <= FFittedWidth)
            low = mid;
        else
            high = mid - 1;
    }
    SetHint(FText);
    CheckBox_Profile->SetText(Utf32ToUtf8(head + name.substr(0, low) + tail));
}

std::string ProfileRowCaption(const std::string& versionName, const std::string& profileName,
                              std::optional<int64_t> sizeBytes) {
    std::string caption = "(" + versionName + ") " + IsolateStart + profileName + IsolateEnd;
    if (sizeBytes)
        caption += " \u2014 " + (*sizeBytes < 0 ? std::string("Calculating...") : FormatSize(*sizeBytes));
    return caption;
}

std::string WithoutIsolates(std::string caption) {
    for (const std::string mark : {IsolateStart, IsolateEnd})
        for (size_t at = caption.find(mark); at != std::string::npos; at = caption.find(mark, at))
            caption.erase(at, mark.size());
    return caption;
}

} // namespace vx
