/*
 * Saves the INI content through a list whose stream save also flushes the file handle. Failed
 * saves are retried inside a time window.
 */
#include "foundation/VX.MemIniFile.h"

#include "foundation/VX.FileDirUtils.h"
#include "foundation/VX.HighResTickCount.h"
#include "runtime/Random.h"
#include "runtime/Streams.h"

namespace vx {

void TvxMemIniFileList::SaveToStream(TStream& stream, const TEncoding* encoding) {
    TStringList::SaveToStream(stream, encoding);
    // The flush happens only when the stream exposes a file handle, that is, one of 0 or more.
    if (const int handle = stream.FileHandle(); handle >= 0) FileFlush(handle);
}

namespace {
constexpr uint32_t kSaveRetryWindowMs = 4001;
}

void TvxMemIniFile::UpdateFile() {
    TvxMemIniFileList list;
    GetStrings(list);
    const uint32_t start = GetHighResTickCount();
    for (;;) {
        try {
            list.SaveToFile(FileName(), Encoding());
            return;
        } catch (const std::exception&) {
            Sleep(static_cast<uint32_t>(RandomRange(50, 500)));
            // The unsigned subtraction keeps the elapsed time right across a wrap of the tick
            // count.
            if (static_cast<uint32_t>(GetHighResTickCount() - start) >= kSaveRetryWindowMs) break;
        }
    }
    // This last attempt sits outside the try, so its exception reaches the caller.
    list.SaveToFile(FileName(), Encoding());
}

} // namespace vx
