/*
 * Loads the FFmpeg libraries at run time with dlopen from one absolute folder, resolves six scaler
 * and utility functions into a table, and publishes the table through an atomic pointer. One
 * process-wide TLoaded holds the handles, the table and the optional SoundTouch handle. LoadFrom,
 * Unload and SoundTouchLoaded work under its mutex, while Functions and Loaded only read the
 * atomic pointer. Each LoadFrom first closes whatever was loaded before, and it publishes the
 * table only after every function resolved and logging was set quiet.
 */
#include "graphics/VX.FFmpeg.Dependecies.h"

#include "foundation/VX.FPUFix.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace vx {

namespace {

constexpr const char* FolderName = "FFmpeg6";
constexpr int AV_LOG_QUIET = -8;

// Each library of the set by its FFmpeg 6 file name, then the FFmpeg 5.1 one of Debian 12; the
// scaling calls and pixel-format numbers used are the same in both. avutil first: the others need it.
struct TLibraryNames {
    const char* ffmpeg6;
    const char* ffmpeg51;
};
// Opened in this order and closed in reverse; AvUtil and SwScale index this array and, in step,
// Handles.
constexpr TLibraryNames FirstSet[] = {
    {"libavutil.so.58", "libavutil.so.57"},       {"libswscale.so.7", "libswscale.so.6"},
    {"libswresample.so.4", "libswresample.so.4"}, {"libavcodec.so.60", "libavcodec.so.59"},
    {"libavformat.so.60", "libavformat.so.59"},   {"libavfilter.so.9", "libavfilter.so.8"},
    {"libavdevice.so.60", "libavdevice.so.59"},
};
constexpr const char* SoundTouchName = "libSoundTouchDll.so.1";
constexpr size_t AvUtil = 0, SwScale = 1;

struct TLoaded {
    std::mutex Lock;
    std::vector<void*> Handles;
    void* SoundTouch = nullptr;
    TvxFFmpegFunctions Table{};
    std::atomic<const TvxFFmpegFunctions*> Published{nullptr};
};

// Built on first use, whatever the order in which other statics are initialised.
TLoaded& State() {
    static TLoaded state;
    return state;
}

void* OpenLibrary(const std::string& path) {
    // RTLD_NOW makes dlopen fail at once if a dependency's symbols cannot be bound; RTLD_LOCAL
    // keeps the symbols out of the global scope, so each lookup names its handle.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* OpenFromFolder(const std::string& folder, const TLibraryNames& names) {
    void* handle = OpenLibrary(folder + names.ffmpeg6);
    return handle ? handle : OpenLibrary(folder + names.ffmpeg51);
}

template <typename F> bool Resolve(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

bool ResolveTable(const std::vector<void*>& handles, TvxFFmpegFunctions& t) {
    void* util = handles[AvUtil];
    void* scale = handles[SwScale];
    // The chain stops at the first missing symbol and leaves the later fields unset; LoadFrom then
    // closes everything.
    return Resolve(scale, "sws_getContext", t.sws_getContext) && Resolve(scale, "sws_scale", t.sws_scale) &&
           Resolve(scale, "sws_freeContext", t.sws_freeContext) &&
           Resolve(util, "av_image_get_linesize", t.av_image_get_linesize) &&
           Resolve(util, "av_get_pix_fmt_name", t.av_get_pix_fmt_name) &&
           Resolve(util, "av_log_set_level", t.av_log_set_level);
}

void CloseAll(TLoaded& s) {
    // Cleared before any handle is closed, so Functions returns nullptr from here on.
    s.Published.store(nullptr);
    for (auto it = s.Handles.rbegin(); it != s.Handles.rend(); ++it)
        dlclose(*it);
    s.Handles.clear();
    if (s.SoundTouch) dlclose(s.SoundTouch);
    s.SoundTouch = nullptr;
    s.Table = {};
}

bool LoadFirstSet(TLoaded& s, const std::string& folder) {
    for (const TLibraryNames& names : FirstSet) {
        void* handle = OpenFromFolder(folder, names);
        if (!handle) return false;
        s.Handles.push_back(handle);
    }
    return ResolveTable(s.Handles, s.Table);
}

} // namespace

bool TvxFFmpegDependecies::LoadFrom(const std::string& folder) {
    TLoaded& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    CloseAll(s);
    // A relative folder would load whatever lies where the program happens to be started.
    if (!folder.starts_with('/')) return false;
    try {
        if (!LoadFirstSet(s, folder)) {
            CloseAll(s); // no partial set stays in use
            return false;
        }
    } catch (...) {
        CloseAll(s);
        throw;
    }
    s.Table.av_log_set_level(AV_LOG_QUIET);
    // Published last, after the log level call, so no reader of the atomic pointer sees the table
    // before it is complete.
    s.Published.store(&s.Table);
    s.SoundTouch = OpenLibrary(folder + SoundTouchName); // loaded for the audio code; its absence is fine
    return true;
}

void TvxFFmpegDependecies::Unload() {
    TLoaded& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    CloseAll(s);
}

std::string TvxFFmpegDependecies::LibraryFolder() {
    const std::string appFolder = GetAppFolder();
    // An empty result makes LoadFrom return false, since it does not start with '/'.
    return appFolder.empty() ? "" : appFolder + FolderName + "/";
}

void TvxFFmpegDependecies::Initialize() {
    LoadFrom(LibraryFolder());
}

void TvxFFmpegDependecies::Finalize() {
    Unload();
}

bool TvxFFmpegDependecies::Loaded() {
    return Functions() != nullptr;
}

bool TvxFFmpegDependecies::SoundTouchLoaded() {
    TLoaded& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    return s.SoundTouch != nullptr;
}

const TvxFFmpegFunctions* TvxFFmpegDependecies::Functions() {
    return State().Published.load();
}

} // namespace vx
