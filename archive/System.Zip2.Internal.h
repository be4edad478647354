#pragma once
// Pieces shared by the parts of the zip unit: reusable work blocks, record sizes and markers, little-endian
// byte access, the method registry lookup and the record writers.

#include "archive/System.Zip2.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace vx {

// 1 MiB work blocks kept for reuse while an archive is open: fresh memory costs a page fault for every
// page, and copies take a block per entry (two at once for large stored files). Copies of less take a
// block of their own size, so that an archive of small entries never maps a whole block.
class TZipBlockPool {
  public:
    static constexpr int64_t kBlockSize = 1 << 20;

    // A block that goes back to its pool when released, if it is a whole one.
    class TBlock {
      public:
        TBlock(TZipBlockPool& pool, std::unique_ptr<uint8_t[]> data, bool whole)
            : FPool(pool), FData(std::move(data)), FWhole(whole) {}
        TBlock(TBlock&& other) noexcept = default;
        TBlock& operator=(TBlock&&) = delete;
        ~TBlock() {
            if (FData && FWhole) FPool.FFree.push_back(std::move(FData));
        }
        uint8_t* get() const { return FData.get(); }

      private:
        TZipBlockPool& FPool;
        std::unique_ptr<uint8_t[]> FData;
        bool FWhole;
    };

    // At least min(needed, kBlockSize) bytes, not cleared.
    TBlock Take(int64_t needed = kBlockSize) {
        if (!FFree.empty()) {
            TBlock block(*this, std::move(FFree.back()), true);
            FFree.pop_back();
            return block;
        }
        if (needed < kBlockSize)
            return TBlock(*this, std::make_unique_for_overwrite<uint8_t[]>(std::max<int64_t>(needed, 1)),
                          false);
        return TBlock(*this, std::make_unique_for_overwrite<uint8_t[]>(kBlockSize), true);
    }

    // A zlib state with its 64 KiB buffer, kept from a finished entry for the next one: a new deflate
    // state takes about 270 KiB of fresh memory.
    struct TZState {
        std::unique_ptr<z_stream> Stream;
        std::unique_ptr<uint8_t[]> Buffer;
    };

    TZipBlockPool() = default;
    TZipBlockPool(const TZipBlockPool&) = delete;
    TZipBlockPool& operator=(const TZipBlockPool&) = delete;
    ~TZipBlockPool() {
        if (FDeflater.Stream) deflateEnd(FDeflater.Stream.get());
        if (FInflater.Stream) inflateEnd(FInflater.Stream.get());
    }

    // Empty when none is kept.
    TZState TakeDeflater() { return std::exchange(FDeflater, {}); }
    TZState TakeInflater() { return std::exchange(FInflater, {}); }
    void KeepDeflater(TZState state) { Keep(FDeflater, std::move(state), deflateReset, deflateEnd); }
    void KeepInflater(TZState state) { Keep(FInflater, std::move(state), inflateReset, inflateEnd); }

  private:
    // The reset keeps what the caller set up; input left over from the entry must not reach the next.
    static void Keep(TZState& slot, TZState state, int (*reset)(z_streamp), int (*end)(z_streamp)) {
        state.Stream->next_in = nullptr;
        state.Stream->avail_in = 0;
        if (slot.Stream || reset(state.Stream.get()) != Z_OK)
            end(state.Stream.get());
        else
            slot = std::move(state);
    }

    std::vector<std::unique_ptr<uint8_t[]>> FFree;
    TZState FDeflater;
    TZState FInflater;
};

// Reads an archive at given offsets through one window, so that the headers and data of small entries
// that lie next to each other arrive in a few large reads; reads of a window's size or more go
// straight to the archive.
class TZipReadBuffer {
  public:
    explicit TZipReadBuffer(TStream& archive);
    // Up to count bytes from offset; fewer only where the archive ends or cannot be read.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
    // After the archive was written.
    void Invalidate() { FLength = 0; }

  private:
    static constexpr int64_t kWindowSize = 256 << 10;
    int64_t ReadArchive(int64_t offset, uint8_t* buffer, int64_t count);

    TStream& FArchive;
    int FHandle;         // of a handle stream, read without seeking; else -1
    int64_t FWindowSize; // no larger than the archive was when it was opened
    std::unique_ptr<uint8_t[]> FWindow;
    int64_t FStart = 0;
    int64_t FLength = 0;
};

// A joinable thread with a small stack, for the unit's workers: their work needs little, and the
// default stack for one worker for each processor is more address space than a process under a limit
// may have. A thread that cannot start raises EThread. Released, it waits for the body to end.
class TWorkerThread {
  public:
    static constexpr size_t kStackSize = 256 << 10;

    explicit TWorkerThread(std::function<void()> body);
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

  private:
    static void* Run(void* self);

    std::function<void()> FBody;
    pthread_t FThread{};
};

namespace zipdetail {

constexpr uint32_t kMarker32 = 0xFFFFFFFF;
constexpr uint16_t kMarker16 = 0xFFFF;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMadeByUnix = 0x0300;
constexpr int64_t kCopyBlockSize = TZipBlockPool::kBlockSize;
constexpr int64_t kCrcBlockSize = 16384;
// Stored file entries from this size on are copied by a pipeline of threads.
constexpr uint64_t kPipelineMinimum = 1 << 20;
constexpr size_t kZLibBufferSize = 64 * 1024;
constexpr size_t kMaxRecordBytes = 65535;
constexpr int kMaxEntries = 65535;

constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
constexpr int kEndRecordSize = 22;
constexpr int kZip64EndRecordSize = 56;

// Work buffers are not cleared first: they are always filled before they are read.
inline std::unique_ptr<uint8_t[]> NewBlock(size_t size) {
    return std::make_unique_for_overwrite<uint8_t[]>(size);
}

inline void Put16(TBytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(TBytes& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

inline void Put64(TBytes& out, uint64_t value) {
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}

inline void PutBytes(TBytes& out, const TBytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Get32(const uint8_t* p) {
    return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16;
}
inline uint64_t Get64(const uint8_t* p) {
    return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

inline uint16_t Clamp16(size_t length) {
    return static_cast<uint16_t>(std::min<size_t>(length, kMaxRecordBytes));
}

// CRC-32 of count bytes folded into crc, as zlib's crc32.
uint32_t Crc32(uint32_t crc, const void* data, int64_t count);

// The CRC of two runs of bytes joined. zlib's join costs microseconds, far more than the CRC of a small
// file; joined to nothing (a CRC of 0 is multiplied away), the second CRC is the answer as it is.
inline uint32_t JoinCrc32(uint32_t first, uint32_t second, int64_t secondLength) {
    if (first == 0) return second;
    return static_cast<uint32_t>(crc32_combine(first, second, secondLength));
}

[[noreturn]] void RaiseReadError();
void ReadExact(TStream& stream, void* buffer, int64_t count);
// Reads count bytes of a file at offset; a file that ends before raises EReadError.
void ReadFileAt(int handle, void* buffer, int64_t count, int64_t offset);

// The registry's descriptors are shared, so that a lookup copies no stream constructors.
using TMethodRef = std::shared_ptr<const TZipMethod>;

void RegisterMethod(TZipCompression compression, TZipMethod method);
// Null when the method is not registered.
TMethodRef FindMethod(TZipCompression compression);
// "Support for compression method not registered: <name>".
[[noreturn]] void RaiseUnregisteredMethod(TZipCompression compression);
// Raises RaiseUnregisteredMethod's error when the method is not registered.
TMethodRef RequireMethod(TZipCompression compression);

uint32_t DosDateTimeOf(time_t time);
// The local time a DOS date and time stand for; false when its fields do not form a calendar date.
bool TimeOfDosDateTime(uint32_t dosDateTime, time_t& time);
void SetModifiedTime(const std::string& path, time_t time);
void SetModifiedTime(int handle, time_t time);

// The fields that local and central headers share, in their order on disk: from the required version
// to the extra field's length, 26 bytes.
void PutSharedFields(TBytes& out, const TZipHeader& header);
void GetSharedFields(const uint8_t* p, TZipHeader& header);
TBytes LocalHeaderBytes(const TZipHeader& header);
void AppendCentralHeader(TBytes& out, const TZipHeader& header);
void SetRecordLengths(TZipHeader& header);
// Whether an entry's compressed size could reach the 32-bit marker by the method's worst case, so that
// it reserves the Zip64 sizes from the start.
bool MayNeedZip64Sizes(const TZipMethod& method, uint64_t uncompressedSize);
// The version the header needs with its method (null: not registered).
uint16_t NeededVersionOf(const TZipHeader& header, const TZipMethod* method);
// Raises the made-by and required versions to what the header needs with its method.
void RaiseVersions(TZipHeader& header, const TZipMethod* method);

// The entry being copied as progress events name it: fields of the zip file, lent to what copies it.
struct TEntryProgress {
    std::string& File;
    TZipHeader& Header;
    int64_t& Reported; // the last position passed on
    // The file stream counts what it has read and a deflater what it has compressed, which lags
    // behind; only positions that do not fall within what was passed on go to the event.
    void Report(const TZipProgressEvent& event, void* sender, int64_t position) const {
        if (!event || position < Reported) return;
        Reported = position;
        event(sender, File, Header, position);
    }
};

class TClearCurrent {
  public:
    TClearCurrent(std::string& file, TZipHeader& header) : FFile(file), FHeader(header) {}
    ~TClearCurrent() {
        FFile.clear();
        FHeader = TZipHeader{};
    }

  private:
    std::string& FFile;
    TZipHeader& FHeader;
};

} // namespace zipdetail
} // namespace vx
