// The pages of the main window as the keyboard and the eye meet them: the buttons of a page shown
// again are drawn at rest, Tab runs in reading order, a long path keeps its file name in view, and a
// result taller than the page keeps its OK button on it.

#include "app/MainWindow.h"
#include "tests/app/window/WindowFixture.h"

#include "toolkit/FMX.Edit.Style.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.TabControl.h"
#include "toolkit/FMX.TextEditor.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vx;

namespace {

struct MainWindowTabsFixture : vx::test::WindowFixture {
    MainWindowTabsFixture() {
        Open();
        EXPECT_TRUE(WaitForSizes());
    }
    // The colour of a button's face, beside its text.
    tk::TAlphaColor FaceOf(const tk::TControl& button) {
        tk::TBitmap shot;
        Form->PaintTo(shot);
        const tk::TPointF p = button.LocalToAbsolute({6, button.Height() / 2});
        return shot.Pixel(int(p.X), int(p.Y));
    }
    // The names of the controls that Tab visits from the first, once round.
    std::vector<std::string> TabRound() {
        std::vector<std::string> names;
        Form->SetFocused(nullptr);
        for (int i = 0; i < 20; ++i) {
            uint16_t key = tk::vk::Tab;
            char32_t ch = 0;
            Form->KeyDown(key, ch, 0);
            tk::TControl* focused = Form->Focused();
            if (!focused || (!names.empty() && focused->Name() == names.front())) break;
            names.push_back(focused->Name().empty() ? focused->ClassName() : focused->Name());
        }
        return names;
    }
};

} // namespace

TEST_F(MainWindowTabsFixture, ThePageShownAgainDrawsItsButtonsAtRest) {
    const tk::TAlphaColor doExport = FaceOf(*Form->Button_DoExport),
                          browse = FaceOf(*Form->Button_BrowseExport);
    Click(*Form->Button_Import);
    const tk::TAlphaColor browseImport = FaceOf(*Form->Button_BrowseImport);
    Click(*Form->Button_Export);
    EXPECT_EQ(FaceOf(*Form->Button_DoExport), doExport) << "Export is drawn in another state";
    EXPECT_EQ(FaceOf(*Form->Button_BrowseExport), browse) << "Browse... is drawn in another state";
    Click(*Form->Button_Import);
    EXPECT_EQ(FaceOf(*Form->Button_BrowseImport), browseImport) << "the import page's Browse...";
    for (const tk::TControl* button :
         {Form->Button_DoExport, Form->Button_BrowseExport, Form->Button_BrowseImport})
        EXPECT_FALSE(static_cast<const TvxCustomButton*>(button)->IsSelected()) << button->Name();
}

TEST_F(MainWindowTabsFixture, TabRunsInReadingOrder) {
    // The export page top to bottom; of these, Tab visits those that take the focus, in this order.
    const std::vector<std::string> reading = {"CheckBox_SelectAllExport", "CheckBox_IncludeResources",
                                              "Button_DoExport", "Button_BrowseExport"};
    const std::vector<std::string> round = TabRound();
    std::vector<std::string> expected;
    for (const std::string& name : reading)
        if (std::find(round.begin(), round.end(), name) != round.end()) expected.push_back(name);
    EXPECT_EQ(round, expected);
    ASSERT_GE(round.size(), 3u);
    EXPECT_EQ(round.front(), "CheckBox_SelectAllExport");
    EXPECT_EQ(round.back(), "Button_BrowseExport");
}

TEST_F(MainWindowTabsFixture, ALongPathShowsItsFileNameAndTheCommandsReadItWhole) {
    const std::string path = "/home/me/" + std::string(30, 'x') + "/Profiles of the choir/2026 December/" +
                             std::string(40, 'y') + "/Moved Profiles.vsprofile";
    for (TvxEdit* TForm_Main::*field : {&TForm_Main::Edit_ExportPath, &TForm_Main::Edit_ImportPath}) {
        TvxEdit& edit = *((*Form).*field);
        SCOPED_TRACE(edit.Name());
        edit.SetText(path);
        Paint();
        auto* presentation = dynamic_cast<tk::TStyledEdit*>(edit.EnsurePresentation());
        ASSERT_NE(presentation, nullptr);
        const std::string shown = presentation->Editor().ShownText();
        EXPECT_NE(shown, path) << "the whole path does not fit the field";
        EXPECT_TRUE(shown.ends_with("/Moved Profiles.vsprofile")) << shown;
        EXPECT_TRUE(shown.starts_with("/home/")) << shown;
        EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
        EXPECT_EQ(edit.Text(), path) << "the field's text stays whole";
    }
    EXPECT_EQ(Form->ExportPath(), path);
    EXPECT_EQ(Form->ImportPath(), path);
    // A short path is shown as it is.
    Form->SetExportPath("/home/me/Moved.vsprofile");
    Paint();
    EXPECT_EQ(
        dynamic_cast<tk::TStyledEdit*>(Form->Edit_ExportPath->EnsurePresentation())->Editor().ShownText(),
        "/home/me/Moved.vsprofile");
}

// A result as tall as no page is takes the page, no more: its OK button stays whole on the page, at
// the page's foot, and a short result after it gives the page back.
TEST_F(MainWindowTabsFixture, AResultTallerThanThePageTakesThePageAndKeepsItsOKButton) {
    std::string tall = "Import failed:";
    for (int i = 0; i < 60; ++i)
        tall += "\nCould not copy profile " + std::to_string(i) + ".";
    Form->ShowResult(tall);
    Paint();
    const tk::TRectF page = Form->TabItem_Progress->AbsoluteRect();
    const tk::TRectF ok = Form->Button_ResultOK->AbsoluteRect();
    EXPECT_FLOAT_EQ(Form->Layout_StatusResult->Height(), page.Height());
    EXPECT_GE(ok.Top, page.Top);
    EXPECT_LE(ok.Bottom, page.Bottom);
    EXPECT_GT(Form->Label_Result->Height(), page.Height() / 2) << "the text has the rest of the page";

    Form->ShowResult("No profiles selected for export.");
    Paint();
    EXPECT_LT(Form->Layout_StatusResult->Height(), page.Height() / 3);
    EXPECT_LE(Form->Button_ResultOK->AbsoluteRect().Bottom, page.Bottom);
}
