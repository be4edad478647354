#pragma once
// What the main window's tests share: a generated profile store as HOME and a temporary folder as
// TMPDIR, staged disk answers and running check, the window made on demand (after the store), input
// through the form's own dispatch, answers to the file dialogs and the message box, and the main loop
// played until a condition holds.

#include "app/Frame.ProfileItem.h"
#include "app/MainWindow.h"
#include "app/ProfileSizeThread.h"
#include "foundation/VX.Thread.h"
#include "tests/app/TestDiskQuery.h"
#include "tests/app/TestStore.h"
#include "tests/support/TempDir.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Timers.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VXform.MessageDlg.FMX.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// Shown on screen: it and every control above it visible.
inline bool ShownOnScreen(const tk::TControl* control) {
    for (; control; control = control->ParentControl())
        if (!control->Visible()) return false;
    return true;
}

// Plays the main loop until every size thread has freed itself, so that none outlives the test.
inline bool LetSizeThreadsEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TvxProfileSizeJob::LiveThreads() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        tk::Application().HandleMessage();
    }
    return true;
}

class WindowFixture : public ::testing::Test {
  protected:
    WindowFixture()
        : FHome(FRoot.MakeDir("users/me")), FTemp(FRoot.MakeDir("tmp")), FHomeEnv("HOME", FHome),
          FTmpEnv("TMPDIR", FTemp) {
        // The toolkit's clock runs as the real one, plus the jumps that clicks make.
        tk::SetClock([this] {
            using namespace std::chrono;
            return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count() + ClockJumpMs;
        });
    }

    ~WindowFixture() override {
        tk::Application().SetMainForm(nullptr);
        Form.reset();
        EXPECT_TRUE(LetSizeThreadsEnd()) << "a size thread did not end";
        tk::SetFileDialogResponder(nullptr);
        tk::SetClock(nullptr);
        tk::TFmxObject::FreeReleasedObjects();
        SetInterfaceColor(TvxInterfaceColorType::icLight);
    }

    // Makes the window on the store as it stands and shows it as the program's main window, at its
    // designed size, laid out.
    TForm_Main& Open() {
        tk::Application().SetMainForm(nullptr);
        Form = std::make_unique<TForm_Main>(nullptr, Disk, [this] { return Running; });
        tk::Application().SetMainForm(Form.get());
        Form->SetClientSize({500, 452});
        Form->Show();
        Paint();
        return *Form;
    }

    // Lays the window out and paints it, as a frame on screen does.
    void Paint() const {
        tk::TBitmap shot;
        Form->PaintTo(shot);
    }

    // A click at the control's centre through the form's dispatch, as the user makes it.
    // A second apart, so that a button never takes a click for a bounce of the one before.
    void Click(tk::TControl& control) {
        ClockJumpMs += 1000;
        tk::TTimer::ProcessTimers();
        Paint();
        const tk::TPointF p = control.LocalToAbsolute({control.Width() / 2, control.Height() / 2});
        Form->MouseMove(0, p.X, p.Y);
        Form->MouseDown(tk::TMouseButton::mbLeft, tk::ssLeft, p.X, p.Y);
        Form->MouseUp(tk::TMouseButton::mbLeft, 0, p.X, p.Y);
    }

    // The file dialogs answer with the path (nothing: cancelled) and record what they were asked.
    void AnswerFileDialogs(std::optional<std::string> path) {
        tk::SetFileDialogResponder(
            [this, path](const tk::TFileDialogRequest& request, std::string& fileName) {
                FileDialogs.push_back(request);
                if (!path) return false;
                fileName = *path;
                return true;
            });
    }

    // The next message box is read and closed with Return; its title and text land in MessageBoxes.
    // Asked again from the queue until a box is up.
    void AnswerNextMessageBox() {
        TThread::ForceQueue(nullptr, [this] {
            for (tk::TCommonCustomForm* form : tk::TScreen::Forms())
                if (auto* dialog = dynamic_cast<TForm_MessageDlg*>(form); dialog && dialog->IsModal()) {
                    MessageBoxes.push_back(dialog->Caption() + ": " + dialog->Label_Msg->Text());
                    dialog->PaintWindow();
                    uint16_t key = tk::vk::Return;
                    char32_t ch = 0;
                    dialog->KeyDown(key, ch, 0);
                    return;
                }
            AnswerNextMessageBox();
        });
    }

    // Plays the main loop until done() holds; false when that took too long.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            tk::Application().HandleMessage();
        }
        return true;
    }

    // Until every profile's size is known and shown.
    bool WaitForSizes() {
        return RunUntil([this] {
            for (const auto& profile : Form->Commands().ExistingProfiles())
                if (profile->TotalSizeBytes() < 0) return false;
            tk::Application().ProcessMessages();
            return true;
        });
    }

    // Until a transfer's result is on screen.
    bool WaitForResult() {
        return RunUntil([this] { return !Form->Busy() && Form->Commands().WorkerThread() == nullptr; });
    }

    // The rows' captions as a reader takes them (without the marks that isolate the names).
    static std::vector<std::string> RowTexts(const TvxProfileItemList& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.Count(); ++i)
            texts.push_back(WithoutIsolates(list.GetItem(i)->Text()));
        return texts;
    }

    double ClockJumpMs = 0;
    TempDir FRoot;
    std::string FHome;
    std::string FTemp;
    ScopedEnv FHomeEnv;
    ScopedEnv FTmpEnv;
    std::shared_ptr<FakeDiskQuery> Disk = std::make_shared<FakeDiskQuery>();
    bool Running = false;
    std::unique_ptr<TForm_Main> Form;
    std::vector<tk::TFileDialogRequest> FileDialogs;
    std::vector<std::string> MessageBoxes;
};

} // namespace vx::test
