// The program: every unit's start in the order of their dependencies, the application object, the main
// window and the event loop; the units' shutdown in the reverse order once the loop has ended. A request
// to end from outside (a log-out's SIGTERM, SIGHUP, Ctrl+C) closes the window as its close button does.

#include "app/MainWindow.h"
#include "archive/System.Zip2.h"
#include "archive/VX.TransferTemporaries.h"
#include "foundation/VX.EndSignals.h"
#include "foundation/VX.MsgHandler.h"
#include "foundation/VX.Thread.h"
#include "foundation/VX.VersionInfo.h"
#include "graphics/VX.Bitmap.Agg.FMX.h"
#include "graphics/VX.FFmpeg.Dependecies.h"
#include "graphics/VX.Graphics.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.HandleVisibleProps.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Forms.h"
#include "uikit/VX.UIKit.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

void InitializeUnits() {
    vx::InitializeThreadQueue();
    vx::InitializeVersionInfo();
    vx::InitializeSystemZip2();
    // Before the window's space checks count what a killed transfer left in the temporary folder.
    vx::RemoveAbandonedTransferTemps();
    tk::InitializeToolkit();
    // A missing FFmpeg6 folder is no error: conversions then change nothing.
    vx::TvxFFmpegDependecies::Initialize();
    vx::InitializeGraphics();
    vx::InitializeBitmapAgg();
    vx::InitializeShapePaintStyle();
    vx::InitializeHandleVisibleProperties();
}

// The kit's forms need the application's main thread and the message handler.
void InitializeApplication() {
    tk::Application().Initialize();
    vx::InitializeMsgHandler();
    vx::InitializeUIKit();
}

// On the main thread: the file dialogs and the boxes the window runs modal give way (as their cancel),
// then the window closes, which cancels a running transfer and waits until its temporaries are gone.
void CloseOnEndRequest() {
    tk::CancelFileDialogs();
    const std::vector<tk::TCommonCustomForm*> forms = tk::TScreen::Forms();
    for (tk::TCommonCustomForm* form : forms)
        if (form->IsModal()) form->Close();
    if (tk::TCommonCustomForm* main = tk::Application().MainForm())
        main->Close();
    else
        tk::Application().Terminate();
}

void FinalizeAll() {
    vx::FinalizeUIKit();
    vx::FinalizeMsgHandler();
    tk::Application().Finalize();
    vx::FinalizeHandleVisibleProperties();
    vx::FinalizeShapePaintStyle();
    vx::FinalizeGraphics();
    vx::TvxFFmpegDependecies::Finalize();
    tk::FinalizeToolkit();
    vx::FinalizeSystemZip2();
    vx::FinalizeThreadQueue();
}

} // namespace

int main() {
    try {
        // Before any thread starts, so that every thread leaves the signals to it.
        auto endSignals = vx::TvxEndSignals::TryWatch(
            [](int) { vx::TThread::Queue(nullptr, CloseOnEndRequest); },
            [](const std::string& why) {
                std::fprintf(stderr, "Vesperan Profile Transfer: a log-out ends the program at once: %s\n",
                             why.c_str());
            });
        InitializeUnits();
        InitializeApplication();
        tk::Application().CreateForm<vx::TForm_Main>();
        tk::Application().Run();
        // A request that comes from now on finds the signals blocked and changes nothing.
        endSignals.reset();
        FinalizeAll();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Vesperan Profile Transfer could not start: %s\n", error.what());
        return 1;
    }
}
