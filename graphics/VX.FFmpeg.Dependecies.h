#pragma once
// The FFmpeg set, opened at start from the folder "FFmpeg6" beside the executable (never linked), and
// the few functions the pixel conversion calls. A missing folder or library is not an error: the
// program runs on without them, and conversions then change nothing.

#include <string>

namespace vx {

struct SwsContext;

// The functions used, resolved from the loaded set; FFmpeg's pixel formats are plain ints here.
struct TvxFFmpegFunctions {
    SwsContext* (*sws_getContext)(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat,
                                  int flags, void* srcFilter, void* dstFilter, const double* param);
    int (*sws_scale)(SwsContext* context, const unsigned char* const srcSlice[], const int srcStride[],
                     int srcSliceY, int srcSliceH, unsigned char* const dst[], const int dstStride[]);
    void (*sws_freeContext)(SwsContext* context);
    int (*av_image_get_linesize)(int pixelFormat, int width, int plane);
    const char* (*av_get_pix_fmt_name)(int pixelFormat);
    void (*av_log_set_level)(int level);
};

class TvxFFmpegDependecies {
  public:
    TvxFFmpegDependecies() = delete;

    // Start-up and shutdown: loads from GetAppFolder() + "FFmpeg6/" (nothing when the program's own path
    // is not known), and forgets the set again.
    static void Initialize();
    static void Finalize();

    // Loads the whole set from the folder (absolute, with a trailing "/"), then SoundTouch beside it;
    // true when every library of the set loaded. On false nothing of the set stays in use.
    static bool LoadFrom(const std::string& folder);
    // "Unloads": the libraries stay mapped (they are opened not to be deleted, since FFmpeg leaks on a
    // real unload), but no function of them is called any more.
    static void Unload();

    static bool Loaded();
    static bool SoundTouchLoaded();
    // The function table while the set is loaded, else nullptr.
    static const TvxFFmpegFunctions* Functions();

    // "" when the program's own path is not known.
    static std::string LibraryFolder();
};

} // namespace vx
