/*
 * Checks the toolkit's dialog helpers against fixed expectations. Message-dialog buttons must map
 * to their captions and modal results, and a button set must list its members in ordinal order.
 * Delphi-style filters must convert to Qt's ";;"-joined form. A file dialog's Execute goes through
 * a responder callback that answers in place of the user, so the request it builds and the name it
 * returns can be checked without a window. InitializeToolkit or Application().Initialize runs
 * before the dialog and screen checks, and the responder is cleared at the end so no later test
 * meets the stub.
 */
#include "toolkit/FMX.Dialogs.h"

#include "toolkit/FMX.Application.h"

#include <gtest/gtest.h>

using namespace tk;

// Table-driven: each row pins both the caption and the modal result of one button, and the "Yes to
// &All" row shows that captions are compared with their ampersand kept.
TEST(MessageDialogs, ButtonsHaveTheirStandardCaptionsAndResults) {
    struct TCase {
        TMsgDlgBtn Button;
        const char* Caption;
        TModalResult Result;
    };
    const TCase cases[] = {
        {TMsgDlgBtn::mbYes, "Yes", mrYes},
        {TMsgDlgBtn::mbNo, "No", mrNo},
        {TMsgDlgBtn::mbOK, "OK", mrOk},
        {TMsgDlgBtn::mbCancel, "Cancel", mrCancel},
        {TMsgDlgBtn::mbAbort, "Abort", mrAbort},
        {TMsgDlgBtn::mbRetry, "Retry", mrRetry},
        {TMsgDlgBtn::mbIgnore, "Ignore", mrIgnore},
        {TMsgDlgBtn::mbAll, "All", mrAll},
        {TMsgDlgBtn::mbNoToAll, "No to All", mrNoToAll},
        {TMsgDlgBtn::mbYesToAll, "Yes to &All", mrYesToAll},
        {TMsgDlgBtn::mbHelp, "Help", mrHelp},
        {TMsgDlgBtn::mbClose, "Close", mrClose},
    };
    for (const TCase& c : cases) {
        // Labels any failure inside the loop with the row's caption, so the failing button is
        // named.
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(MsgDlgButtonCaption(c.Button), c.Caption);
        EXPECT_EQ(MsgDlgButtonResult(c.Button), c.Result);
    }
    EXPECT_EQ(MsgDlgTypeCaption(TMsgDlgType::mtConfirmation), "Confirm");
    EXPECT_EQ(MsgDlgTypeCaption(TMsgDlgType::mtWarning), "Warning");
    // A custom dialog type has no caption of its own: an empty string.
    EXPECT_EQ(MsgDlgTypeCaption(TMsgDlgType::mtCustom), "");
}

TEST(MessageDialogs, AButtonSetListsItsMembersInOrdinalOrder) {
    TMsgDlgButtons buttons{TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    // Members reports ordinal order, not insertion order: cancel, yes, no added in that order come
    // back as yes, no, cancel.
    EXPECT_EQ(buttons.Members(),
              (std::vector<TMsgDlgBtn>{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}));
    buttons -= TMsgDlgBtn::mbNo;
    EXPECT_FALSE(buttons.Contains(TMsgDlgBtn::mbNo));
    EXPECT_TRUE(buttons.Contains(TMsgDlgBtn::mbYes));
    // A default-constructed set holds no button.
    EXPECT_TRUE(TMsgDlgButtons().Empty());
}

TEST(FileDialogs, FiltersConvertToQtsForm) {
    struct TCase {
        const char* Filter;
        const char* Qt;
    };
    // Each row is a Delphi filter of description|patterns pairs and its Qt form: pairs are joined
    // by ";;", a ";" between patterns becomes a space and "*.*" becomes "*", so "Text
    // (*.x)|*.x|All Files (*.*)|*.*" gives "Text (*.x);;All Files (*)".
    const TCase cases[] = {
        {"Text (*.x)|*.x|All Files (*.*)|*.*", "Text (*.x);;All Files (*)"},
        {"Profiles|*.vsprofile", "Profiles (*.vsprofile)"},
        {"Images (*.png;*.jpg)|*.png;*.jpg", "Images (*.png *.jpg)"},
        {"Anything", "Anything (*)"}, // a description without patterns
        {"", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(FilterToQt(c.Filter), c.Qt);
    }
}

TEST(FileDialogs, TheResponderSeesTheRequestAndItsAnswerBecomesTheFileName) {
    InitializeToolkit();
    std::vector<TFileDialogRequest> asked;
    // The responder receives the built request and writes the chosen name; true accepts and false
    // cancels. Since it accepts only its first call, the save dialog succeeds and the open dialog
    // that follows is cancelled.
    SetFileDialogResponder([&](const TFileDialogRequest& r, std::string& name) {
        asked.push_back(r);
        name = "/tmp/out.vsprofile";
        return asked.size() == 1; // the second dialog is cancelled
    });
    TSaveDialog save(nullptr);
    save.SetTitle("Export profiles");
    save.SetFilter("Profile archives (*.vsprofile)|*.vsprofile|All Files (*.*)|*.*");
    save.SetDefaultExt(".vsprofile");
    save.SetFileName("profiles");
    // The overwrite-prompt option reaches the request as ConfirmOverwrite.
    save.SetOptions(ofOverwritePrompt);
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), "/tmp/out.vsprofile");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Save);
    EXPECT_EQ(asked[0].Title, "Export profiles");
    EXPECT_EQ(asked[0].QtFilter, "Profile archives (*.vsprofile);;All Files (*)");
    // The ".vsprofile" default extension arrives as a suffix without its leading dot.
    EXPECT_EQ(asked[0].DefaultSuffix, "vsprofile");
    // The request carries the preset name, not the answer the responder writes back.
    EXPECT_EQ(asked[0].FileName, "profiles");
    EXPECT_TRUE(asked[0].ConfirmOverwrite);

    TOpenDialog open(nullptr);
    open.SetFileName("keep");
    // The responder's second call returns false, so Execute reports a cancel.
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName(), "keep"); // a cancel leaves the name
    EXPECT_FALSE(asked[1].Save);
    EXPECT_FALSE(asked[1].ConfirmOverwrite);
    // Removes the stub so dialogs in later tests do not reach this lambda, whose captures go out
    // of scope here.
    SetFileDialogResponder(nullptr);
}

TEST(Screen, TheDisplayOfAPointHoldsItInItsBoundsAndWorkArea) {
    Application().Initialize();
    // Assumes the point (10, 10) lies on a display, so its bounds must contain it.
    const TDisplay display = TScreen::DisplayFromPoint({10, 10});
    EXPECT_TRUE(display.Bounds.Contains({10, 10}));
    EXPECT_FALSE(display.WorkArea.IsEmpty());
    EXPECT_GT(display.Scale, 0);
    const TDisplay far = TScreen::DisplayFromPoint({-100000, -100000}); // off every display: the nearest
    // A point far outside every display resolves to the nearest one, which is expected to be the
    // display found for (10, 10).
    EXPECT_EQ(far.Bounds, display.Bounds);
    // WorkAreaRect must agree with the work area that DisplayFromPoint reports for the same point.
    EXPECT_EQ(TScreen::WorkAreaRect({10, 10}), display.WorkArea);
}
