#pragma once
// The cell edit's model on its own, without a form, a window or the toolkit's editor: keys go to the
// model's handlers as the control hands them on, lookups of common masks, and the state a case ends
// in.

#include "uikit/VX.IncEditModel.FMX.h"

#include "runtime/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::test {

// Refuses a cell value longer than `length` characters (code points), as a time or a code does.
inline TvxIncEditLookupEvent AtMostPerCell(size_t length) {
    return [length](int, std::string& text, int&) { return Utf8ToUtf32(text).size() <= length; };
}

// Text, selection and current cell in one line for the failure messages.
inline std::string IncEditState(const TvxIncEditModel& model) {
    return "\"" + model.Text() + "\" map \"" + model.FormatMap() + "\" sel " +
           std::to_string(model.SelStart()) + "+" + std::to_string(model.SelLength()) + " cell " +
           std::to_string(model.CurrentCell());
}

// One letter per UTF-16 unit; no map at all in a plain edit.
inline void ExpectMapMatchesText(const TvxIncEditModel& model) {
    const size_t letters = model.FormatCellCount() == 0 ? 0 : Utf16Length(model.Text());
    EXPECT_EQ(model.FormatMap().size(), letters) << IncEditState(model);
}

struct IncEditModelFixture : ::testing::Test {
    // The format set, then cell 1 selected as entering the edit does.
    void Start(const std::string& format) {
        Model.SetFormat(format);
        if (!format.empty()) Model.SetCurrentCell(1);
    }
    // Down and up, as the control hands a key on; Tab as the control's dialog key. Keys that the
    // model leaves to the toolkit's editor have no place here.
    void Key(uint16_t key, tk::TShiftState shift = 0, char32_t ch = 0) {
        if (key == tk::vk::Tab) {
            Model.TabKey(shift);
            return;
        }
        uint16_t k = key;
        char32_t c = ch;
        EXPECT_FALSE(Model.KeyDown(k, c, shift)) << "key " << key << " is left to the editor";
        k = key;
        c = ch;
        Model.KeyUp(k, c, shift);
    }
    void Type(const std::string& text) {
        for (char32_t c : Utf8ToUtf32(text))
            Key(0, 0, c);
    }
    std::string State() const { return IncEditState(Model); }

    TvxIncEditModel Model;
};

} // namespace vx::test
