// The program: every unit's start in the order of their dependencies, the application object, the main
// window and the event loop; the units' shutdown in the reverse order once the loop has ended.

#include "app/MainWindow.h"
#include "archive/System.Zip2.h"
#include "archive/VX.TransferTemporaries.h"
#include "foundation/VX.MsgHandler.h"
#include "foundation/VX.Thread.h"
#include "foundation/VX.VersionInfo.h"
#include "graphics/VX.Bitmap.Agg.FMX.h"
#include "graphics/VX.FFmpeg.Dependecies.h"
#include "graphics/VX.Graphics.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.HandleVisibleProps.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "uikit/VX.UIKit.h"

#include <cstdio>
#include <exception>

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
        InitializeUnits();
        InitializeApplication();
        tk::Application().CreateForm<vx::TForm_Main>();
        tk::Application().Run();
        FinalizeAll();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Vesperan Profile Transfer could not start: %s\n", error.what());
        return 1;
    }
}
