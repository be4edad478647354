// The message box on the kit's style book in the dark look: each type's title, icon and buttons, the
// bar's order and widths, the form growing to its message, and the answers to clicks, Return and
// Escape, all through the form's own dispatch inside the kit's modal loop (offscreen).

#include "tests/uikit/StyleBookTestSupport.h"
#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VX.ModalLoop.FMX.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.ScrollBox.FMX.h"
#include "uikit/VXform.MessageDlg.FMX.h"

#include "foundation/VX.MsgHandler.h"
#include "foundation/VX.Thread.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace vx {
namespace {

using namespace tk;
using test::Near;

// Each test starts the application, the message handling, the hook, the modal loop, the book's
// classes, the buttons and the message box's form. It then makes the loaded style book active in
// the dark look and shows a main form. TearDown resets to the light look, so the next test starts
// there.
class MessageDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application().Initialize();
        InitializeMsgHandler();
        InitializeMessageHook();
        InitializeModalLoop();
        test::InitializeBookClasses();
        InitializeButtons();
        InitializeMessageDlgFmx();
        LoadStyleBook(*Book);
        TStyleManager::SetActiveStyleBook(Book.get());
        test::SwitchTo(TvxInterfaceColorType::icDark);
        Application().SetMainForm(Main.get());
        Main->Show();
    }
    // The main form goes, queued messages are processed and released objects are freed while the
    // hook and the loop still exist; only then are the modules finalised.
    void TearDown() override {
        Application().SetMainForm(nullptr);
        Main->Hide();
        Application().ProcessMessages();
        TFmxObject::FreeReleasedObjects();
        test::SwitchTo(TvxInterfaceColorType::icLight);
        TStyleManager::SetActiveStyleBook(nullptr);
        FinalizeMessageDlgFmx();
        FinalizeModalLoop();
        FinalizeMessageHook();
    }

    // Shows the box and runs `look` on it from inside its modal run; `look` ends the run by input.
    TModalResult Show(const std::string& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                      TModalResult defaultResult, std::function<void(TForm_MessageDlg&)> look) {
        // The queued call runs once the modal run started below pumps the queue, when the box is
        // among the screen's forms. If no box is found, `look` never runs; tests that set a flag
        // inside it catch that.
        TThread::ForceQueue(nullptr, [look = std::move(look)] {
            TForm_MessageDlg* dialog = nullptr;
            for (TCommonCustomForm* form : TScreen::Forms())
                if (auto* d = dynamic_cast<TForm_MessageDlg*>(form)) dialog = d;
            if (!dialog) return;
            // The box is painted before `look`, so `look` reads sizes and pixels of a drawn box.
            dialog->PaintWindow();
            look(*dialog);
            // A box that `look` left open is failed and ended, so the run never hangs.
            if (TObjectGuard alive(dialog); alive.Alive() && dialog->ModalResult() == mrNone) {
                ADD_FAILURE() << "the box stayed open";
                dialog->SetModalResult(LeftOpen);
            }
        });
        // Blocks in the kit's modal run until the box has a result, and returns it.
        return TvxMessageDlg::vxMessageDlg(msg, type, buttons, 0, defaultResult);
    }

    // Only TvxButton children of the bar count, sorted by X alone, so index 0 is the leftmost
    // button even when the buttons wrap into rows.
    static std::vector<TvxButton*> Buttons(TForm_MessageDlg& dialog) {
        std::vector<TvxButton*> buttons;
        for (TControl* c : dialog.Panel_Buttons->Controls())
            if (auto* b = dynamic_cast<TvxButton*>(c)) buttons.push_back(b);
        std::sort(buttons.begin(), buttons.end(),
                  [](TvxButton* a, TvxButton* b) { return a->Position()->X() < b->Position()->X(); });
        return buttons;
    }
    static std::vector<std::string> Captions(TForm_MessageDlg& dialog) {
        std::vector<std::string> captions;
        for (TvxButton* b : Buttons(dialog))
            captions.push_back(b->Text());
        return captions;
    }
    // No character and no shift go with the key; ch is a local because KeyDown takes it by
    // reference.
    static void Key(TForm_MessageDlg& dialog, uint16_t key) {
        char32_t ch = 0;
        dialog.KeyDown(key, ch, 0);
    }
    // Clicks the control's centre in form coordinates: for an 80 x 24 button at (100, 60) that is
    // (140, 72). The mouse moves there, presses with ssLeft, then releases with an empty shift.
    static void ClickOn(TForm_MessageDlg& dialog, TControl& control) {
        const TPointF p = control.LocalToAbsolute(TPointF(control.Width() / 2, control.Height() / 2));
        dialog.MouseMove(0, p.X, p.Y);
        dialog.MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
        dialog.MouseUp(TMouseButton::mbLeft, 0, p.X, p.Y);
    }
    // Pixels of the icon's area near the colour.
    static int IconPixels(TForm_MessageDlg& dialog, TAlphaColor color) {
        TBitmap shot;
        dialog.PaintTo(shot);
        const TRectF r = dialog.Icon->AbsoluteRect();
        int count = 0;
        for (int y = int(r.Top); y < int(r.Bottom); ++y)
            for (int x = int(r.Left); x < int(r.Right); ++x)
                count += Near(shot.Pixel(x, y), color, 12);
        return count;
    }

    // Being -1, it differs from every button's result, so a box left open also fails a test that
    // checks the answer.
    static constexpr TModalResult LeftOpen = -1; // no button answers it
    std::unique_ptr<TStyleBook> Book{new TStyleBook(nullptr)};
    std::unique_ptr<TForm> Main{new TForm(nullptr)};
};

// The captions follow the bar's left-to-right order, not the order given: Retry and Abort read
// Abort, Retry, and No and Yes read Yes, No. The custom type gets the title Application Message
// and the question icon.
TEST_F(MessageDlgTest, EachTypeShowsItsTitleIconAndButtonsAndReturnAnswersTheDefault) {
    struct Case {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        TModalResult Default;
        const char* Title;
        const char* Icon;
        TAlphaColor IconColor;
        std::vector<std::string> Captions;
    };
    const Case cases[] = {
        {TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, mrOk, "Warning", "warning", 0xFFF2B824, {"OK"}},
        {TMsgDlgType::mtError,
         {TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbAbort},
         mrRetry,
         "Error",
         "error",
         0xFFD83B3B,
         {"Abort", "Retry"}},
        {TMsgDlgType::mtInformation,
         {TMsgDlgBtn::mbOK},
         mrOk,
         "Information",
         "information",
         0xFF2F7DDB,
         {"OK"}},
        {TMsgDlgType::mtConfirmation,
         {TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes},
         mrNo,
         "Confirm",
         "question",
         0xFF2F7DDB,
         {"Yes", "No"}},
        {TMsgDlgType::mtCustom,
         {TMsgDlgBtn::mbClose},
         mrClose,
         "Application Message",
         "question",
         0xFF2F7DDB,
         {"Close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // Stays false if no box was found, so a box that never showed fails the test.
        bool looked = false;
        const TModalResult result =
            Show("Something happened.", c.Type, c.Buttons, c.Default, [&](auto& dialog) {
                looked = true;
                EXPECT_EQ(dialog.Caption(), c.Title);
                EXPECT_EQ(dialog.Msg(), "Something happened.");
                EXPECT_EQ(dialog.IconName(), c.Icon);
                // More than 100 pixels near the type's icon colour show that the right icon was
                // drawn, not just named.
                EXPECT_GT(IconPixels(dialog, c.IconColor), 100);
                EXPECT_EQ(Captions(dialog), c.Captions);
                Key(dialog, vk::Return);
            });
        EXPECT_TRUE(looked);
        EXPECT_EQ(result, c.Default);
    }
}

// Cancel, No and Yes given in any order read Yes, No, Cancel. All three are as wide as the first,
// at least 80. Yes is the default and has focus, and Cancel takes Escape.
TEST_F(MessageDlgTest, YesNoCancelReadInOrderAtTheRightEndEquallyWideAndEscapeCancels) {
    const TModalResult result = Show(
        "Save the changes?", TMsgDlgType::mtConfirmation,
        {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes}, mrYes, [&](TForm_MessageDlg& dialog) {
            EXPECT_EQ(Captions(dialog), (std::vector<std::string>{"Yes", "No", "Cancel"}));
            const std::vector<TvxButton*> b = Buttons(dialog);
            ASSERT_EQ(b.size(), 3u);
            for (TvxButton* button : b)
                EXPECT_FLOAT_EQ(button->Width(), b[0]->Width());
            EXPECT_GE(b[0]->Width(), 80);
            // The gap is the second button's X minus the first one's right edge: a first button at
            // 200, 80 wide, puts the second at 286.
            EXPECT_NEAR(b[1]->Position()->X() - (b[0]->Position()->X() + b[0]->Width()), 6, 0.01);
            EXPECT_NEAR(b[2]->Position()->X() + b[2]->Width(), dialog.Panel_Buttons->Width() - 8, 0.01);
            EXPECT_TRUE(b[0]->Default());
            EXPECT_EQ(dialog.ActiveControl(), b[0]);
            EXPECT_TRUE(b[2]->Cancel());
            Key(dialog, vk::Escape);
        });
    EXPECT_EQ(result, mrCancel);
}

// After sorting, index 1 is No, so the click answers mrNo even though the default is mrYes.
TEST_F(MessageDlgTest, AClickAnswersThatButtonsResult) {
    const TModalResult result =
        Show("Replace the file?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, mrYes,
             [&](TForm_MessageDlg& dialog) { ClickOn(dialog, *Buttons(dialog).at(1)); });
    EXPECT_EQ(result, mrNo);
}

// OK is the only button, yet Escape answers mrCancel, not OK's mrOk.
TEST_F(MessageDlgTest, EscapeActsAsTheCloseButtonWhenNoButtonCancels) {
    const TModalResult result = Show("Done.", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, mrOk,
                                     [&](TForm_MessageDlg& dialog) { Key(dialog, vk::Escape); });
    EXPECT_EQ(result, mrCancel);
}

// Help gets no button, so the bar is empty. Return then presses nothing even with mrHelp as the
// default, and only Escape ends the box.
TEST_F(MessageDlgTest, HelpAloneGivesAnEmptyBar) {
    const TModalResult result = Show("Nothing to choose.", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbHelp},
                                     mrHelp, [&](auto& dialog) {
                                         EXPECT_TRUE(Buttons(dialog).empty());
                                         Key(dialog, vk::Return);
                                         EXPECT_EQ(dialog.ModalResult(), mrNone);
                                         Key(dialog, vk::Escape);
                                     });
    EXPECT_EQ(result, mrCancel);
}

// mrAbort matches neither Yes nor No, so no button is the default and Return leaves the box open;
// clicking the leftmost button, Yes, ends it.
TEST_F(MessageDlgTest, ADefaultResultMatchingNoButtonMarksNone) {
    const TModalResult result =
        Show("Go on?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, mrAbort,
             [&](TForm_MessageDlg& dialog) {
                 for (TvxButton* b : Buttons(dialog))
                     EXPECT_FALSE(b->Default()) << b->Text();
                 Key(dialog, vk::Return);
                 EXPECT_EQ(dialog.ModalResult(), mrNone) << "Return pressed nothing";
                 ClickOn(dialog, *Buttons(dialog).at(0));
             });
    EXPECT_EQ(result, mrYes);
}

// Two boxes run one after another, each in its own modal run, and their sizes are read out through
// the captured floats. The long message is 8 × 55 = 440 characters.
TEST_F(MessageDlgTest, ALongMessageGrowsTheFormAndAShortOneKeepsItsHeight) {
    float shortHeight = 0, longHeight = 0, longWidth = 0;
    Show("One line.", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, mrOk, [&](TForm_MessageDlg& dialog) {
        shortHeight = dialog.ClientHeight();
        Key(dialog, vk::Return);
    });
    std::string message;
    for (int i = 0; i < 8; ++i)
        message += "The archive could not be written to the chosen folder. ";
    Show(message, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, mrOk, [&](TForm_MessageDlg& dialog) {
        longHeight = dialog.ClientHeight();
        longWidth = dialog.ClientWidth();
        const TRectF label = dialog.Label_Msg->AbsoluteRect();
        EXPECT_LE(label.Bottom, dialog.Panel_Buttons->AbsoluteRect().Top) << "the whole text shows";
        Key(dialog, vk::Return);
    });
    EXPECT_FLOAT_EQ(shortHeight, 95);
    EXPECT_GT(longHeight, 95 + 40);
    EXPECT_FLOAT_EQ(longWidth, 463);
}

// Whatever the message and the buttons, the box stays inside the work area and every button can be
// reached: a very long message scrolls, many buttons wrap into rows.
TEST_F(MessageDlgTest, TheBoxStaysInsideTheWorkAreaWithEveryButtonReachable) {
    // The loop appends the 31-character sentence 194 times, giving 6,014 characters.
    std::string huge;
    while (huge.size() < 6000)
        huge += "The profile could not be read. ";
    // All twelve buttons are asked for, but each case expects 11, since Help gets no button.
    const TMsgDlgButtons all = {TMsgDlgBtn::mbYes,      TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,
                                TMsgDlgBtn::mbCancel,   TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                TMsgDlgBtn::mbIgnore,   TMsgDlgBtn::mbAll,   TMsgDlgBtn::mbNoToAll,
                                TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp,  TMsgDlgBtn::mbClose};
    struct TCase {
        const char* Name;
        std::string Message;
        TMsgDlgButtons Buttons;
        size_t Count;
    };
    const TCase cases[] = {
        {"a 6,000-character message", huge, {TMsgDlgBtn::mbOK}, 1},
        {"every button", "Replace the profile?", all, 11},
        {"both at once", huge, all, 11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Show(c.Message, TMsgDlgType::mtWarning, c.Buttons, mrOk, [&](TForm_MessageDlg& dialog) {
            // The work area is the one of the display holding the box's centre.
            const TRectF area = TScreen::DisplayFromPoint(dialog.BoundsF().CenterPoint()).WorkArea;
            const TRectF box = dialog.BoundsF();
            EXPECT_TRUE(area.Contains(box)) << box.Left << "," << box.Top << " " << box.Width() << "x"
                                            << box.Height() << " in " << area.Width() << "x" << area.Height();
            const std::vector<TvxButton*> buttons = Buttons(dialog);
            ASSERT_EQ(buttons.size(), c.Count);
            // Every button must lie inside the client area and overlap none of the buttons before
            // it, which checks each pair once.
            const TRectF client(0, 0, dialog.ClientWidth(), dialog.ClientHeight());
            for (size_t i = 0; i < buttons.size(); ++i) {
                const TRectF r = buttons[i]->AbsoluteRect();
                EXPECT_TRUE(client.Contains(r)) << buttons[i]->Text() << " at " << r.Left << "," << r.Top;
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(r.IntersectsWith(buttons[j]->AbsoluteRect()))
                        << buttons[i]->Text() << " over " << buttons[j]->Text();
            }
            // The rows of buttons take their room from the form, never from the message and its icon.
            const TRectF icon = dialog.Icon->AbsoluteRect();
            const TRectF iconRoom = dialog.Icon->ParentControl()->AbsoluteRect();
            EXPECT_TRUE(iconRoom.Contains(icon)) << "icon " << icon.Top << "-" << icon.Bottom << " in "
                                                 << iconRoom.Top << "-" << iconRoom.Bottom;
            const TRectF label = dialog.Label_Msg->AbsoluteRect();
            // Only when the label reaches below the top of the bar must a scroll box hold it. That
            // box must end above the bar, and its content must be taller than the box.
            if (label.Bottom > dialog.Panel_Buttons->AbsoluteRect().Top) {
                ASSERT_NE(dialog.Scroll_Msg, nullptr) << "the message runs under the buttons";
                EXPECT_LE(dialog.Scroll_Msg->AbsoluteRect().Bottom, dialog.Panel_Buttons->AbsoluteRect().Top);
                EXPECT_GT(dialog.Scroll_Msg->ContentBounds().Bottom, dialog.Scroll_Msg->Height())
                    << "the whole message can be scrolled to";
            }
            // Only the 11-button cases save a picture, named long or short by their message.
            if (c.Count == 11) {
                const std::filesystem::path folder = VX_TEST_OUTPUT_DIR;
                std::filesystem::create_directories(folder);
                TBitmap shot;
                dialog.PaintTo(shot);
                shot.SaveToFile((folder / (std::string("MessageDlgAllButtons-") +
                                           (c.Message == huge ? "long" : "short") + ".png"))
                                    .string());
            }
            // Clicking the leftmost button ends each case's box.
            ClickOn(dialog, *buttons.front());
        });
    }
}

// A mnemonic marker is not drawn: "Yes to &All" shows "Yes to All", "&&" one "&".
TEST_F(MessageDlgTest, AMnemonicMarkerIsNotDrawnAsText) {
    // The box is found here, not through Show, because this call passes its own captions and
    // results. The queued call reads the captions and ends the box with mrCancel.
    std::vector<std::string> captions;
    TThread::ForceQueue(nullptr, [&] {
        for (TCommonCustomForm* form : TScreen::Forms())
            if (auto* dialog = dynamic_cast<TForm_MessageDlg*>(form)) {
                captions = Captions(*dialog);
                dialog->SetModalResult(mrCancel);
            }
    });
    // No standard buttons are given. The list alternates each caption with its result, and the
    // last argument gives no default.
    TvxMessageDlg::vxMessageDlgEx(
        "T", "Go on?", TMsgDlgType::mtConfirmation, {},
        {std::string("Yes to &All"), mrYesToAll, std::string("Fish && &Chips"), mrNo}, 0, mrNone);
    EXPECT_EQ(captions, (std::vector<std::string>{"Yes to All", "Fish & Chips"}));
}

// With no factory, or with one that returns null, the call answers its default at once and adds no
// form.
TEST_F(MessageDlgTest, WithoutAWindowFactoryEveryCallAnswersItsDefaultAtOnce) {
    TvxMessageDlg::RegisterDefaultCreateMethod(nullptr);
    const size_t forms = TScreen::Forms().size();
    EXPECT_EQ(TvxMessageDlg::vxMessageDlg("Hidden", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0, mrIgnore),
              mrIgnore);
    EXPECT_EQ(TScreen::Forms().size(), forms);
    TvxMessageDlg::RegisterDefaultCreateMethod([]() -> IvxMessageDlgPtr { return nullptr; });
    EXPECT_EQ(TvxMessageDlg::vxMessageDlgEx("T", "Hidden", TMsgDlgType::mtError, {}, {"OK", 1}, 0, mrRetry),
              mrRetry);
}

// The set given is out of order, yet the list comes out as caption–result pairs: OK, Yes to All,
// Abort, Close. Help adds no entry.
TEST_F(MessageDlgTest, ButtonListsFollowTheFixedOrderWhateverTheSet) {
    const TConstArray list =
        TvxMessageDlg::ButtonsToVarArray({TMsgDlgBtn::mbClose, TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbYesToAll,
                                          TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbOK});
    const TConstArray expected = {std::string("OK"),    mrOk,    std::string("Yes to &All"), mrYesToAll,
                                  std::string("Abort"), mrAbort, std::string("Close"),       mrClose};
    EXPECT_EQ(list, expected);
}

// Drawn for a person to look at, into the build's output folder: the dark look of a three-button box.
TEST_F(MessageDlgTest, RendersInTheDarkLook) {
    // The box is painted at scale 2, then saved and read back, so the file on disk holds the whole
    // picture.
    Show("Profiles of Vesperan 8 are in use. Close Vesperan, then try again.", TMsgDlgType::mtWarning,
         {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, mrYes, [&](TForm_MessageDlg& dialog) {
             TBitmap shot;
             dialog.PaintTo(shot, 2);
             const std::filesystem::path folder = VX_TEST_OUTPUT_DIR;
             std::filesystem::create_directories(folder);
             const std::string path = (folder / "MessageDlgDark.png").string();
             shot.SaveToFile(path);
             TBitmap saved;
             saved.LoadFromFile(path);
             EXPECT_EQ(saved.Width(), shot.Width());
             EXPECT_EQ(saved.Height(), shot.Height());
             // At twice the size: the message panel, then the button bar.
             EXPECT_TRUE(Near(shot.Pixel(200, 30), 0xFF2C2C2C)) << std::hex << shot.Pixel(200, 30);
             EXPECT_TRUE(Near(shot.Pixel(200, 150), 0xFF363636)) << std::hex << shot.Pixel(200, 150);
             // Each caption is drawn in the text colour (once it collapsed to no height at all).
             for (TvxButton* button : Buttons(dialog)) {
                 const TRectF r = button->AbsoluteRect();
                 int text = 0;
                 // Each button's rectangle is doubled to match the scale-2 picture, and more than
                 // 20 pixels within 24 of the text colour must fall inside it.
                 for (int y = int(r.Top * 2); y < int(r.Bottom * 2); ++y)
                     for (int x = int(r.Left * 2); x < int(r.Right * 2); ++x)
                         text += Near(shot.Pixel(x, y), 0xFFB9B9B9, 24);
                 EXPECT_GT(text, 20) << button->Text();
             }
             Key(dialog, vk::Escape);
         });
}

} // namespace
} // namespace vx
