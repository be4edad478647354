/*
 * Checks the main window on a form the fixture opens: the sizes and places its layout gives the
 * controls, the caption, the dark colours read back from painted pixels, the starting view, tab
 * switching, the busy state and where a result is shown. CoverOf paints the whole form and counts
 * the colours inside one control's rectangle. Distance compares two colours byte by byte, so the
 * colour checks allow for small rendering differences. A last test checks that program start-up
 * has set up the image collection list and the shape engine.
 */
#include "app/MainWindow.h"
#include "tests/app/window/WindowFixture.h"

#include "foundation/VX.VersionInfo.h"
#include "shapes/VX.Shape.XML.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.TabControl.h"
#include "uikit/VX.ImageList.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"
#include "uikit/VXctrl.ProgressBar.FMX.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

using namespace vx;
using vx::test::ShownOnScreen;

namespace {

// Open() runs in the constructor, so every TEST_F here starts with Form already opened.
struct MainWindowFixture : vx::test::WindowFixture {
    MainWindowFixture() { Open(); }
    // The colour covering most pixels of a control's rectangle, and the one of its text: of the colours
    // covering a few pixels, the farthest from the background (the fully covered pixels of the glyphs).
    struct TCover {
        // Both stay 0 when the rectangle covers no whole pixel. Ink also stays 0 when no colour
        // other than the background covers at least 3 pixels.
        tk::TAlphaColor Background = 0, Ink = 0;
    };
    // Paints the entire form and reads only the control's absolute rectangle, with its edges
    // truncated to int.
    TCover CoverOf(const tk::TControl& control) {
        tk::TBitmap shot;
        Form->PaintTo(shot);
        const tk::TRectF r = control.AbsoluteRect();
        std::map<tk::TAlphaColor, int> counts;
        for (int y = int(r.Top); y < int(r.Bottom); ++y)
            for (int x = int(r.Left); x < int(r.Right); ++x)
                ++counts[shot.Pixel(x, y) | 0xFF000000];
        TCover cover;
        int most = 0, farthest = 0;
        // The map iterates in ascending colour value and the test is strict, so on equal counts
        // the lower colour value becomes the background.
        for (auto [color, n] : counts)
            if (n > most) most = n, cover.Background = color;
        // The n >= 3 threshold drops colours seen on only one or two pixels. Ties in distance
        // again go to the lower colour value.
        for (auto [color, n] : counts)
            if (n >= 3 && Distance(color, cover.Background) > farthest)
                farthest = Distance(color, cover.Background), cover.Ink = color;
        return cover;
    }
    // Returns the largest absolute difference among the three low bytes and ignores the top byte.
    // For 0xFF2C2C2C and 0xFF2E2B2C the byte differences are 0, 1 and 2, so the result is 2.
    static int Distance(tk::TAlphaColor a, tk::TAlphaColor b) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return most;
    }
};

} // namespace

TEST_F(MainWindowFixture, SizesAndPlacement) {
    EXPECT_EQ(Form->ClientWidth(), 500);
    EXPECT_EQ(Form->ClientHeight(), 452);
    EXPECT_EQ(Form->MinSize(), tk::TSizeF(400, 450));
    EXPECT_EQ(Form->Position(), tk::TFormPosition::ScreenCenter);
    // A 0 skips that dimension. The content height 452 - 114 is the client height less the
    // 80-pixel header and the 34-pixel tab bar.
    const struct {
        tk::TControl* Control;
        float Width, Height; // 0: not fixed by the layout
    } cases[] = {
        {Form->Layout_Header, 500, 80},         {Form->Panel_TabButtons, 500, 34},
        {Form->Button_Export, 130, 31},         {Form->Button_Import, 130, 31},
        {Form->Layout_Content, 500, 452 - 114}, {Form->Layout_ExportDest, 460, 66},
        {Form->Button_DoExport, 460, 30},       {Form->Button_BrowseExport, 90, 0},
        {Form->Layout_ImportSource, 460, 65},   {Form->Layout_StatusResult, 0, 106},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control->Name());
        if (c.Width) {
            EXPECT_EQ(c.Control->Width(), c.Width);
        }
        if (c.Height) {
            EXPECT_EQ(c.Control->Height(), c.Height);
        }
    }
    // The tab buttons sit side by side below the header's top padding of their bar.
    EXPECT_EQ(Form->Button_Export->Position()->X(), 0);
    // Import starts at X 130, which is Export's width of 130, so the two buttons touch with no gap
    // between them.
    EXPECT_EQ(Form->Button_Import->Position()->X(), 130);
    EXPECT_EQ(Form->Button_Export->Position()->Y(), 3);
}

TEST_F(MainWindowFixture, CaptionEndsWithTheCompiledInVersion) {
    const std::string version = VersionInfo().ProductVersion;
    // Without this, an empty version would be caught only as a caption with a trailing space.
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(Form->Caption(), "Vesperan Profile Transfer " + version);
}

// Backgrounds may differ by at most 2 per byte. Text ink may differ by up to 8, since it is taken
// from the rendered glyph pixels. The header behind the title and the description is 0xFF2C2C2C,
// and the content area is 0xFF363636.
TEST_F(MainWindowFixture, RendersInTheDarkInterfaceColour) {
    EXPECT_EQ(GetInterfaceColor(), TvxInterfaceColorType::icDark);
    const TCover title = CoverOf(*Form->Label_Title);
    const TCover description = CoverOf(*Form->Label_Description);
    const TCover content = CoverOf(*Form->Layout_Content);
    EXPECT_LE(Distance(title.Background, 0xFF2C2C2C), 2) << std::hex << title.Background;
    EXPECT_LE(Distance(title.Ink, 0xFFF0F0F0), 8) << std::hex << title.Ink;
    EXPECT_LE(Distance(description.Background, 0xFF2C2C2C), 2) << std::hex << description.Background;
    EXPECT_LE(Distance(description.Ink, 0xFFB9B9B9), 8) << std::hex << description.Ink;
    EXPECT_LE(Distance(content.Background, 0xFF363636), 2) << std::hex << content.Background;
}

// A newly opened form is in export mode on tab page 0, with the export button selected and the
// export description shown.
TEST_F(MainWindowFixture, StartsInTheExportViewWithItsListFilledAndTheRestHidden) {
    EXPECT_EQ(Form->Mode(), TvxMode::modeExport);
    EXPECT_EQ(Form->TabControl_Main->TabIndex(), 0);
    EXPECT_TRUE(Form->Button_Export->IsSelected());
    EXPECT_EQ(Form->Label_Description->Text(), ModeDescription(TvxMode::modeExport));
    for (tk::TControl* hidden :
         {(tk::TControl*)Form->Layout_Progress, (tk::TControl*)Form->Layout_StatusResult,
          (tk::TControl*)Form->Layout_Import_Selection})
        EXPECT_FALSE(hidden->Visible()) << hidden->Name();
    EXPECT_TRUE(Form->Layout_Export_Selection->Visible()) << "filled, even from an empty store";
}

// Clicks the tab button as the user does; the other view is current before.
void ClickTab(TForm_Main& form, TvxSpeedButton& button) {
    form.SetMode(&button == form.Button_Export ? TvxMode::modeImport : TvxMode::modeExport);
    form.Layout_StatusResult->SetVisible(true);
    // The click is sent to the form at the button's absolute centre, so it goes through the form's
    // hit-testing and mouse dispatch rather than calling the button directly.
    const tk::TPointF centre = button.LocalToAbsolute({button.Width() / 2, button.Height() / 2});
    form.MouseMove(0, centre.X, centre.Y);
    form.MouseDown(tk::TMouseButton::mbLeft, tk::ssLeft, centre.X, centre.Y);
    form.MouseUp(tk::TMouseButton::mbLeft, 0, centre.X, centre.Y);
}

TEST_F(MainWindowFixture, TabButtonsSwitchViewDescriptionAndHideAnOldResult) {
    const struct {
        // Pointers to members let each case name its buttons before the form it is applied to
        // exists.
        TvxSpeedButton* TForm_Main::*Button;
        TvxSpeedButton* TForm_Main::*Other;
        TvxMode Mode;
        const char* Description;
    } cases[] = {
        {&TForm_Main::Button_Import, &TForm_Main::Button_Export, TvxMode::modeImport,
         "Import profiles from an .vsprofile archive file."},
        {&TForm_Main::Button_Export, &TForm_Main::Button_Import, TvxMode::modeExport,
         "Export Vesperan profiles into an archive file for transfer to another computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Description);
        // Each case gets a new form. Resetting Form destroys the previous one, so the 500x452
        // client size has to be set again.
        Form.reset(new TForm_Main(nullptr));
        Form->SetClientSize({500, 452});
        ClickTab(*Form, *((*Form).*c.Button));
        EXPECT_EQ(Form->Mode(), c.Mode);
        // The tab index equals int(Mode), so the mode values follow the page order: export 0,
        // import 1.
        EXPECT_EQ(Form->TabControl_Main->TabIndex(), int(c.Mode));
        EXPECT_EQ(Form->Label_Description->Text(), c.Description);
        EXPECT_FALSE(Form->Layout_StatusResult->Visible());
        EXPECT_TRUE(((*Form).*c.Button)->IsSelected());
        EXPECT_FALSE(((*Form).*c.Other)->IsSelected()) << "one group";
    }
}

TEST_F(MainWindowFixture, BusyShowsTheProgressPageAndLocksTheTabs) {
    // A non-zero bar value and an old result are set up first so the test can see that
    // SetBusy(true) resets both.
    Form->ProgressBar_Main->SetValue(40);
    Form->ShowResult("old");
    Form->SetBusy(true);
    EXPECT_TRUE(Form->Busy());
    // Page 2 is the progress page. It also holds the result, which is why it is still current
    // after SetBusy(false).
    EXPECT_EQ(Form->TabControl_Main->TabIndex(), 2);
    EXPECT_TRUE(Form->Layout_Progress->Visible());
    EXPECT_FALSE(Form->Panel_TabButtons->Enabled());
    // Drawn translucent while disabled, over the window's own dark fill.
    EXPECT_LT(Distance(CoverOf(*Form->Panel_TabButtons).Background, 0xFF363636), 0x20);
    EXPECT_EQ(Form->ProgressBar_Main->Value(), 0);
    EXPECT_EQ(Form->Label_Status->Text(), "Starting...");
    EXPECT_FALSE(Form->Layout_StatusResult->Visible());
    Form->SetBusy(false);
    EXPECT_FALSE(Form->Busy());
    EXPECT_TRUE(Form->Panel_TabButtons->Enabled());
    EXPECT_EQ(Form->TabControl_Main->TabIndex(), 2) << "the progress page stays with its result";
}

TEST_F(MainWindowFixture, AResultGivenOnAnotherPageIsShownWhereTheUserLooks) {
    // The result is given while on the import page, and ShowResult moves to page 2 so that the
    // user sees it.
    Form->SetMode(TvxMode::modeImport);
    Form->ShowResult("Could not read archive: broken");
    EXPECT_EQ(Form->TabControl_Main->TabIndex(), 2);
    EXPECT_TRUE(ShownOnScreen(Form->Label_Result)) << "visible, not only set";
    EXPECT_EQ(Form->Label_Result->Text(), "Could not read archive: broken");
    // Paints before reading AbsoluteRect, so the rectangle checked is the one the layout gives on
    // screen.
    Paint();
    const tk::TRectF result = Form->Label_Result->AbsoluteRect();
    // 20 and 480 leave a 20-pixel margin on each side of the 500-pixel client width.
    EXPECT_EQ(result.Left, 20) << "inside the page's margins";
    EXPECT_EQ(result.Right, 480);
    EXPECT_TRUE(Form->Button_Export->AbsoluteEnabled()) << "the tab buttons lead back";
    // Setting the mode again, even the mode already current, hides the result page.
    Form->SetMode(TvxMode::modeImport);
    EXPECT_FALSE(ShownOnScreen(Form->Label_Result));
}

// The start-up the program runs gives the picture helpers their collections' list and the shape engine:
// a collection's shape image reads and draws.
TEST(ProgramStart, ReachesTheImageCollectionsAndTheShapeEngine) {
    ASSERT_TRUE(ImageCollectionList());
    TvxImageCollection collection(nullptr);
    collection.SetName("ic_start");
    // Naming the collection is enough for the global list to find it by that name.
    EXPECT_EQ(ImageCollectionList()->FindImageCollection("ic_start"), &collection);
    // The custom path outlines the whole unit square, so when the shape is rendered at 8x8 the
    // centre pixel (4, 4) must be opaque, with a top byte of 0xFF.
    collection.Items().Add(ShapeFromXML(
        "<xml><DMLShape><spPr><xfrm><ext cx=\"914400\" cy=\"914400\"/></xfrm><custGeom><pathLst>"
        "<path w=\"1\" h=\"1\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"1\" y=\"0\"/></lnTo>"
        "<lnTo><pt x=\"1\" y=\"1\"/></lnTo><lnTo><pt x=\"0\" y=\"1\"/></lnTo><close/></path></pathLst>"
        "</custGeom></spPr></DMLShape></xml>"));
    tk::TBitmap bitmap;
    collection.Items().Items(0)->RenderToBitmap(bitmap, 8, 8);
    EXPECT_EQ(bitmap.Pixel(4, 4) >> 24, 0xFFu);
}
