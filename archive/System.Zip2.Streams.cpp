#include "archive/System.Zip2.Internal.h"
#include "runtime/Exceptions.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace vx {

using namespace zipdetail;

void zipdetail::ReadFileAt(int handle, void* buffer, int64_t count, int64_t offset) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int64_t done = 0; done < count;) {
        const ssize_t n = ::pread(handle, bytes + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EReadError("Stream read error");
        done += n;
    }
}

// ---- streams

TFileStreamProgress::TFileStreamProgress(TZipFile& zipFile, const std::string& aFileName, uint32_t mode)
    : TFileStream(aFileName, mode), FZipFile(zipFile) {}

int64_t TFileStreamProgress::Read(void* buffer, int64_t count) {
    const int64_t n = TFileStream::Read(buffer, count);
    if (n > 0) {
        FCRC32 = Crc32(FCRC32, buffer, n);
        DoProgress(n);
    }
    return n;
}

int64_t TFileStreamProgress::Write(const void* buffer, int64_t count) {
    const int64_t n = TFileStream::Write(buffer, count);
    if (n > 0) DoProgress(n);
    return n;
}

namespace {

// Stored file data goes through user space in pieces small enough to stay in a core's cache from the
// read through the checksum to the write: each byte then costs two copies from cache and one checksum
// pass, less than a copy inside the kernel and a second read of the archive for the checksum.
constexpr int64_t kStoredPiece = 256 << 10;
// Progress keeps the granularity of the other copies.
constexpr int64_t kProgressStep = kCopyBlockSize;

bool SeveralCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return ::sched_getaffinity(0, sizeof(cpus), &cpus) != 0 || CPU_COUNT(&cpus) > 1;
}

// Writes pieces of a ring in order on a thread of its own while the calling thread reads and checksums
// the next ones. A failure of the writer is raised on the calling thread at its next piece, or when the
// copy ends; a failure of the calling thread stops the writer at its next piece before it leaves.
class TPieceWriter {
  public:
    static constexpr int64_t kRingSize = 8;

    TPieceWriter(TStream& dest, TZipBlockPool& pool) : FDest(dest) {
        constexpr int64_t perBlock = kCopyBlockSize / kStoredPiece;
        FBlocks.reserve(kRingSize / perBlock);
        for (int64_t i = 0; i < kRingSize; ++i) {
            if (i % perBlock == 0) FBlocks.push_back(pool.Take());
            FSlots[i] = FBlocks.back().get() + i % perBlock * kStoredPiece;
        }
        FThread = std::make_unique<TWorkerThread>([this] { Write(); });
    }
    ~TPieceWriter() {
        {
            std::lock_guard lock(FLock);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.reset();
    }
    TPieceWriter(const TPieceWriter&) = delete;
    TPieceWriter& operator=(const TPieceWriter&) = delete;

    // The slot for the next piece, once the writer has written what it held.
    uint8_t* NextSlot() {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FError || FFilled - FWritten < kRingSize; });
        RaiseFailure();
        return FSlots[FFilled % kRingSize];
    }
    // Hands the slot NextSlot answered to the writer.
    void Filled(int64_t length) {
        {
            std::lock_guard lock(FLock);
            FLengths[FFilled % kRingSize] = length;
            ++FFilled;
        }
        FChanged.notify_all();
    }
    // Waits until every piece handed over is written.
    void Finish() {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FError || FWritten == FFilled; });
        RaiseFailure();
    }

  private:
    void RaiseFailure() {
        if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
    }

    void Write() {
        try {
            for (int64_t i = 0;; ++i) {
                int64_t length;
                {
                    std::unique_lock lock(FLock);
                    FChanged.wait(lock, [&] { return FStop || i < FFilled; });
                    if (FStop) return;
                    length = FLengths[i % kRingSize];
                }
                FDest.WriteBuffer(FSlots[i % kRingSize], length);
                {
                    std::lock_guard lock(FLock);
                    FWritten = i + 1;
                }
                FChanged.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(FLock);
            FError = std::current_exception();
            FChanged.notify_all();
        }
    }

    TStream& FDest;
    std::vector<TZipBlockPool::TBlock> FBlocks;
    uint8_t* FSlots[kRingSize];
    std::mutex FLock;
    std::condition_variable FChanged;
    // Guarded by FLock.
    int64_t FLengths[kRingSize] = {};
    int64_t FFilled = 0;
    int64_t FWritten = 0;
    bool FStop = false;
    std::exception_ptr FError;
    std::unique_ptr<TWorkerThread> FThread; // last: it uses the members above
};

} // namespace

bool TFileStreamProgress::CopyTo(TStream& dest, int64_t count) {
    const int64_t start = Position();
    std::optional<TPieceWriter> writer;
    // On a single processor a thread only adds its switches; without a thread to start this one writes.
    if (SeveralCpus()) {
        try {
            writer.emplace(dest, FZipFile.Shared().Pool());
        } catch (const EThread&) {
        }
    }
    bool whole;
    if (writer) {
        whole = CopyPieces(
            start, count, [&] { return writer->NextSlot(); },
            [&](int64_t length) { writer->Filled(length); });
        // A cancelled copy drops what the writer has not written yet: the entry goes anyway.
        if (whole) writer->Finish();
    } else {
        const TZipBlockPool::TBlock buffer = FZipFile.Shared().Pool().Take();
        whole = CopyPieces(
            start, count, [&] { return buffer.get(); },
            [&](int64_t length) { dest.WriteBuffer(buffer.get(), length); });
    }
    Seek(start + count, TSeekOrigin::soBeginning);
    return whole;
}

// The checksum is taken from the very buffer that is then written, so that it is the checksum of the
// archive's bytes even when the file changes meanwhile.
bool TFileStreamProgress::CopyPieces(int64_t start, int64_t count, const std::function<uint8_t*()>& slot,
                                     const std::function<void(int64_t)>& filled) {
    int64_t pending = 0;
    for (int64_t done = 0; done < count;) {
        if (FZipFile.Cancelled()) return false;
        const int64_t length = std::min(kStoredPiece, count - done);
        uint8_t* buffer = slot();
        ReadFileAt(FHandle, buffer, length, start + done);
        FCRC32 = Crc32(FCRC32, buffer, length);
        filled(length);
        done += length;
        pending += length;
        if (pending >= kProgressStep || done == count) DoProgress(std::exchange(pending, 0));
    }
    return true;
}

void TFileStreamProgress::DoProgress(int64_t count) {
    if (!FZipFile.OnProgress) return;
    FProgress += count;
    FZipFile.Shared().Progress().Report(FZipFile.OnProgress, this, FProgress);
}

TStoredStream::TStoredStream(TStream& stream) : FStream(stream), FPos(stream.Position()) {}

int64_t TStoredStream::Write(const void* buffer, int64_t count) {
    FStream.WriteBuffer(buffer, count);
    return count;
}

int64_t TStoredStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == TSeekOrigin::soBeginning) offset += FPos;
    return FStream.Seek(offset, origin) - FPos;
}

TZCompressionStream::TZCompressionStream(TStream& dest, int level) : FDest(dest) {
    Start(level);
}

TZCompressionStream::TZCompressionStream(TStream& dest, TZipFile& zipFile)
    : FDest(dest), FPool(&zipFile.Shared().Pool()) {
    TZipBlockPool::TZState kept = FPool->TakeDeflater();
    if (!kept.Stream) {
        Start(-1);
        return;
    }
    FZ = std::move(kept.Stream);
    FBuffer = std::move(kept.Buffer);
    FZ->next_out = FBuffer.get();
    FZ->avail_out = kZLibBufferSize;
}

void TZCompressionStream::Start(int level) {
    FZ = std::make_unique<z_stream>();
    FBuffer = NewBlock(kZLibBufferSize);
    const int result = deflateInit2(FZ.get(), level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) throw EZCompressionError(zError(result));
    FZ->next_out = FBuffer.get();
    FZ->avail_out = kZLibBufferSize;
}

TZCompressionStream::~TZCompressionStream() {
    try {
        Finish();
    } catch (const std::exception&) {
        // A stream released while its destination fails has nothing left to report to.
    }
    if (FPool)
        FPool->KeepDeflater({std::move(FZ), std::move(FBuffer)});
    else
        deflateEnd(FZ.get());
}

int64_t TZCompressionStream::Read(void*, int64_t) {
    throw EZCompressionError("Invalid stream operation");
}

int64_t TZCompressionStream::Write(const void* buffer, int64_t count) {
    auto* input = static_cast<Bytef*>(const_cast<void*>(buffer));
    for (int64_t left = count; left > 0;) {
        const uInt chunk = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
        FZ->next_in = input;
        FZ->avail_in = chunk;
        while (FZ->avail_in > 0) {
            const int result = deflate(FZ.get(), Z_NO_FLUSH);
            if (result != Z_OK && result != Z_BUF_ERROR) throw EZCompressionError(zError(result));
            if (FZ->avail_out == 0) FlushOutput();
        }
        input += chunk;
        left -= chunk;
    }
    return count;
}

void TZCompressionStream::Finish() {
    if (FFinished) return;
    FFinished = true;
    int result;
    do {
        result = deflate(FZ.get(), Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw EZCompressionError(zError(result));
        FlushOutput();
    } while (result != Z_STREAM_END);
}

void TZCompressionStream::FlushOutput() {
    const size_t count = kZLibBufferSize - FZ->avail_out;
    if (count == 0) return;
    FDest.WriteBuffer(FBuffer.get(), static_cast<int64_t>(count));
    FZ->next_out = FBuffer.get();
    FZ->avail_out = kZLibBufferSize;
    if (OnProgress) OnProgress(static_cast<int64_t>(FZ->total_in));
}

int64_t TZCompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset != 0 || origin != TSeekOrigin::soCurrent) throw EZCompressionError("Invalid stream operation");
    return static_cast<int64_t>(FZ->total_in);
}

int64_t TZCompressionStream::Size() {
    throw EZCompressionError("Invalid stream operation");
}
void TZCompressionStream::SetSize(int64_t) {
    throw EZCompressionError("Invalid stream operation");
}

TZDecompressionStream::TZDecompressionStream(TStream& source) : FSource(source) {
    Start();
}

TZDecompressionStream::TZDecompressionStream(TStream& source, TZipFile& zipFile)
    : FSource(source), FPool(&zipFile.Shared().Pool()) {
    TZipBlockPool::TZState kept = FPool->TakeInflater();
    if (!kept.Stream) {
        Start();
        return;
    }
    FZ = std::move(kept.Stream);
    FBuffer = std::move(kept.Buffer);
}

void TZDecompressionStream::Start() {
    FZ = std::make_unique<z_stream>();
    FBuffer = NewBlock(kZLibBufferSize);
    const int result = inflateInit2(FZ.get(), -15);
    if (result != Z_OK) throw EZDecompressionError(zError(result));
}

TZDecompressionStream::~TZDecompressionStream() {
    if (FPool)
        FPool->KeepInflater({std::move(FZ), std::move(FBuffer)});
    else
        inflateEnd(FZ.get());
}

int64_t TZDecompressionStream::Read(void* buffer, int64_t count) {
    if (FEnded || count <= 0) return 0;
    const uInt wanted = static_cast<uInt>(std::min<int64_t>(count, 1 << 30));
    FZ->next_out = static_cast<Bytef*>(buffer);
    FZ->avail_out = wanted;
    bool sourceDone = false;
    while (FZ->avail_out > 0) {
        if (FZ->avail_in == 0 && !sourceDone) {
            const int64_t n = FSource.Read(FBuffer.get(), kZLibBufferSize);
            if (n > 0) {
                FZ->next_in = FBuffer.get();
                FZ->avail_in = static_cast<uInt>(n);
                if (OnProgress) OnProgress(static_cast<int64_t>(FZ->total_out));
            } else {
                sourceDone = true;
            }
        }
        // With the input used up, zlib may still hold output from the last block: keep inflating
        // until it gives no more.
        const uInt outBefore = FZ->avail_out;
        const int result = inflate(FZ.get(), Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            FEnded = true;
            break;
        }
        if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && FZ->avail_in > 0))
            throw EZDecompressionError(zError(Z_DATA_ERROR));
        // zlib takes its window at the first block: memory it cannot get says nothing of the data.
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        // zlib says what it found where it says anything.
        if (result == Z_DATA_ERROR && FZ->msg) throw EZDecompressionError(FZ->msg);
        if (result != Z_OK && result != Z_BUF_ERROR) throw EZDecompressionError(zError(result));
        if (sourceDone && FZ->avail_in == 0 && FZ->avail_out == outBefore) break;
    }
    return wanted - FZ->avail_out;
}

int64_t TZDecompressionStream::UnusedInput() const {
    return FZ->avail_in;
}

int64_t TZDecompressionStream::Write(const void*, int64_t) {
    throw EZDecompressionError("Invalid stream operation");
}

int64_t TZDecompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset != 0 || origin != TSeekOrigin::soCurrent)
        throw EZDecompressionError("Invalid stream operation");
    return static_cast<int64_t>(FZ->total_out);
}

int64_t TZDecompressionStream::Size() {
    throw EZDecompressionError("Invalid stream operation");
}
void TZDecompressionStream::SetSize(int64_t) {
    throw EZDecompressionError("Invalid stream operation");
}

} // namespace vx
