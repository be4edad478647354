#pragma once
// Pieces shared by the parts of the zip unit: reusable work blocks, record sizes and markers, little-endian
// byte access, the method registry lookup, the record writers, the state the zip file shares with its
// writer and its streams, and the method streams themselves.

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

// What an open archive's parts share: its entries and where its data ends, the work blocks, the read
// window and the entry being copied as progress events name it. The zip file owns it and lends it to
// its writer and to the unit's streams.
struct TZipShared {
    std::vector<TZipHeader> Files;
    std::vector<TZipLocalEntry> LocalEntries; // one for each of Files
    int64_t EndFileData = 0;
    // While reading; its window goes stale with every write.
    std::unique_ptr<TZipReadBuffer> ReadBuffer;
    std::unique_ptr<TZipBlockPool> Blocks; // made on first use, released with the archive
    std::string CurrentFile;
    TZipHeader CurrentHeader;
    int64_t ReportedPosition = 0; // of the current entry
    const std::atomic<bool>* Cancel = nullptr;

    TZipBlockPool& Pool() {
        if (!Blocks) Blocks = std::make_unique<TZipBlockPool>();
        return *Blocks;
    }
    TEntryProgress Progress() { return {CurrentFile, CurrentHeader, ReportedPosition}; }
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
// A file stream that reports progress through its zip file for every read and write, and keeps the
// CRC-32 of the bytes read.
class TFileStreamProgress : public TFileStream {
  public:
    TFileStreamProgress(TZipFile& zipFile, const std::string& aFileName, uint32_t mode);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;

    // Copies count bytes from the position into dest: this thread reads and checksums, a thread of its
    // own writes where the process may use more than one processor. The checksum is that of the bytes
    // written, even when the file changes meanwhile; the progress event of each 1 MiB fires here. False
    // when the zip file's cancel flag stopped the copy between two pieces.
    bool CopyTo(TStream& dest, int64_t count);

    uint32_t CRC32() const { return FCRC32; }
    int64_t Progress() const { return FProgress; }

  private:
    // Reads, checksums and hands on each piece of count bytes from start: slot answers the buffer for the
    // next piece, filled takes it once it holds the piece (to write or hand to the writer). False when
    // cancelled.
    bool CopyPieces(int64_t start, int64_t count, const std::function<uint8_t*()>& slot,
                    const std::function<void(int64_t)>& filled);
    void DoProgress(int64_t count);

    int64_t FProgress = 0;
    TZipFile& FZipFile;
    uint32_t FCRC32 = 0;
};

// Stored entries: the archive stream itself, positions counted from where the entry's data begins.
class TStoredStream : public TStream {
  public:
    explicit TStoredStream(TStream& stream);

    int64_t Read(void* buffer, int64_t count) override { return FStream.Read(buffer, count); }
    // A shortfall raises the wrapped stream's own error, which carries the reason (a full disk).
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FStream.Size() - FPos; }
    void SetSize(int64_t newSize) override { FStream.SetSize(FPos + newSize); }
    TStream& Archive() const { return FStream; }

  private:
    TStream& FStream;
    int64_t FPos;
};

// Raw deflate into a stream (zlib, window bits -15). Finish writes the last bytes; a stream released
// without Finish finishes quietly.
class TZCompressionStream : public TStream {
  public:
    explicit TZCompressionStream(TStream& dest, int level = -1);
    // At the default level, with the state that the zip file keeps from entry to entry.
    TZCompressionStream(TStream& dest, TZipFile& zipFile);
    ~TZCompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only the position (bytes taken in) can be asked.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;
    void Finish();

    // Called with the position after each block handed to the destination.
    std::function<void(int64_t position)> OnProgress;

  private:
    void FlushOutput();

    void Start(int level);

    TStream& FDest;
    TZipBlockPool* FPool = nullptr; // takes the state back
    std::unique_ptr<z_stream_s> FZ;
    std::unique_ptr<uint8_t[]> FBuffer;
    bool FFinished = false;
};

// Raw inflate from a stream (zlib, window bits -15). Reads deliver less than asked only at the end of
// the deflate data or of the source.
class TZDecompressionStream : public TStream {
  public:
    explicit TZDecompressionStream(TStream& source);
    // With the state that the zip file keeps from entry to entry.
    TZDecompressionStream(TStream& source, TZipFile& zipFile);
    ~TZDecompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only the position (bytes delivered) can be asked.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    // Called with the position each time more input has been read from the source.
    std::function<void(int64_t position)> OnProgress;

    // Whether the deflate data has ended, and how many bytes read from the source lie after its end.
    bool Ended() const { return FEnded; }
    int64_t UnusedInput() const;

  private:
    void Start();

    TStream& FSource;
    TZipBlockPool* FPool = nullptr; // takes the state back
    std::unique_ptr<z_stream_s> FZ;
    std::unique_ptr<uint8_t[]> FBuffer;
    bool FEnded = false;
};

} // namespace vx
