#include "archive/System.Zip2.Internal.h"
#include "archive/VX.FileRangeCopy.h"

#include <condition_variable>
#include <mutex>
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

TFileStreamProgress::TFileStreamProgress(TZipFile& ZipFile, const std::string& AFileName, uint32_t Mode)
    : TFileStream(AFileName, Mode), FZipFile(ZipFile) {}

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

// Copies a run of a file into a stream through a ring of 1 MiB blocks: three reader threads take turns
// to read and checksum the blocks, a writer thread writes them in order, and the calling thread folds
// the block checksums together and reports each block as read, in order. The first exception of any
// thread stops the others and is raised on the calling thread once all are joined.
class TParallelCopy {
  public:
    TParallelCopy(int source, int64_t offset, int64_t count, TStream& dest, TZipBlockPool& pool)
        : FSource(source), FOffset(offset), FCount(count),
          FBlocks((count + kCopyBlockSize - 1) / kCopyBlockSize), FDest(dest) {
        FRing.reserve(kRingSize);
        for (int64_t i = 0; i < kRingSize; ++i) {
            FRing.push_back(pool.Take());
            FSlots[i].Data = FRing.back().get();
        }
    }

    // Answers the CRC-32 of the run.
    uint32_t Run(const std::function<void(int64_t)>& progress) {
        std::thread readers[kReaders];
        for (int r = 0; r < kReaders; ++r)
            readers[r] = std::thread([this, r] { Guarded([&] { Read(r); }); });
        std::thread writer([this] { Guarded([&] { Write(); }); });
        uint32_t crc = 0;
        Guarded([&] {
            for (int64_t i = 0; i < FBlocks; ++i) {
                TSlot& slot = FSlots[i % kRingSize];
                if (!WaitFor([&] { return slot.Block == i; })) return;
                crc = static_cast<uint32_t>(crc32_combine(crc, slot.CRC, BlockLength(i)));
                progress(BlockLength(i));
                std::lock_guard lock(FLock);
                FInspected = i + 1;
                FChanged.notify_all();
            }
        });
        for (std::thread& reader : readers)
            reader.join();
        writer.join();
        if (FError) std::rethrow_exception(FError);
        return crc;
    }

  private:
    static constexpr int kReaders = 3;
    static constexpr int64_t kRingSize = 8;

    struct TSlot {
        uint8_t* Data = nullptr;
        int64_t Block = -1; // the block whose bytes and CRC the slot holds
        uint32_t CRC = 0;
    };

    int64_t BlockLength(int64_t block) const {
        return std::min(kCopyBlockSize, FCount - block * kCopyBlockSize);
    }

    void Read(int reader) {
        for (int64_t i = reader; i < FBlocks; i += kReaders) {
            if (!WaitFor([&] { return i - FWritten < kRingSize; })) return;
            TSlot& slot = FSlots[i % kRingSize];
            const int64_t length = BlockLength(i);
            ReadFileAt(FSource, slot.Data, length, FOffset + i * kCopyBlockSize);
            const uint32_t crc = Crc32(0, slot.Data, length);
            std::lock_guard lock(FLock);
            slot.CRC = crc;
            slot.Block = i;
            FChanged.notify_all();
        }
    }

    void Write() {
        for (int64_t i = 0; i < FBlocks; ++i) {
            if (!WaitFor([&] { return i < FInspected; })) return;
            FDest.WriteBuffer(FSlots[i % kRingSize].Data, BlockLength(i));
            std::lock_guard lock(FLock);
            FWritten = i + 1;
            FChanged.notify_all();
        }
    }

    // False when another thread failed meanwhile.
    template <typename Ready> bool WaitFor(Ready ready) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FError || ready(); });
        return !FError;
    }

    template <typename Work> void Guarded(Work work) {
        try {
            work();
        } catch (...) {
            std::lock_guard lock(FLock);
            if (!FError) FError = std::current_exception();
            FChanged.notify_all();
        }
    }

    const int FSource;
    const int64_t FOffset;
    const int64_t FCount;
    const int64_t FBlocks;
    TStream& FDest;
    std::vector<TZipBlockPool::TBlock> FRing;
    TSlot FSlots[kRingSize];
    std::mutex FLock;
    std::condition_variable FChanged;
    // Guarded by FLock, as are the slots' Block and CRC.
    int64_t FInspected = 0;
    int64_t FWritten = 0;
    std::exception_ptr FError;
};

// The kernel copies the pieces on a thread of its own, while the caller reads back and checksums those
// already copied.
class TKernelCopy {
  public:
    TKernelCopy(int source, int64_t sourceOffset, int dest, int64_t destOffset, int64_t count)
        : FThread([=, this] {
              CopyFileRange(source, sourceOffset, dest, destOffset, count,
                            [this](int64_t done, int64_t length) {
                                std::lock_guard lock(FLock);
                                FCopied = done + length;
                                FChanged.notify_all();
                                return !FStop;
                            });
              std::lock_guard lock(FLock);
              FFinished = true;
              FChanged.notify_all();
          }) {}
    ~TKernelCopy() {
        {
            std::lock_guard lock(FLock);
            FStop = true;
        }
        FThread.join();
    }
    TKernelCopy(const TKernelCopy&) = delete;
    TKernelCopy& operator=(const TKernelCopy&) = delete;

    // The bytes copied once more than Done are, or once the copy has ended.
    int64_t WaitBeyond(int64_t done) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FFinished || FCopied > done; });
        return FCopied;
    }

  private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int64_t FCopied = 0; // guarded by FLock, as are the flags
    bool FFinished = false;
    bool FStop = false;
    std::thread FThread; // last: it uses the members above
};

} // namespace

void TFileStreamProgress::CopyTo(TStream& Dest, int64_t Count) {
    const int64_t start = Position();
    TParallelCopy copy(FHandle, start, Count, Dest, FZipFile.BlockPool());
    const uint32_t crc = copy.Run([this](int64_t count) { DoProgress(count); });
    FCRC32 = static_cast<uint32_t>(crc32_combine(FCRC32, crc, Count));
    Seek(start + Count, TSeekOrigin::soBeginning);
}

int64_t TFileStreamProgress::CopyInKernel(TStoredStream& Dest, int64_t Count) {
    auto* archive = dynamic_cast<TFileStream*>(&Dest.Archive());
    if (!archive || Count <= 0) return 0;
    const int64_t sourceStart = Position();
    const int64_t destStart = archive->Position();
    const TZipBlockPool::TBlock readBack = FZipFile.BlockPool().Take();
    const auto check = [&](int64_t done, int64_t length) {
        ReadFileAt(archive->Handle(), readBack.get(), length, destStart + done);
        FCRC32 = Crc32(FCRC32, readBack.get(), length);
        DoProgress(length);
    };
    int64_t copied = 0;
    if (Count <= kFileRangePiece) {
        copied = CopyFileRange(FHandle, sourceStart, archive->Handle(), destStart, Count,
                               [&](int64_t done, int64_t length) {
                                   check(done, length);
                                   return true;
                               });
    } else {
        TKernelCopy copy(FHandle, sourceStart, archive->Handle(), destStart, Count);
        for (int64_t ahead; (ahead = copy.WaitBeyond(copied)) > copied;) {
            for (; copied < ahead; copied += std::min(ahead - copied, kFileRangePiece))
                check(copied, std::min(ahead - copied, kFileRangePiece));
        }
    }
    Seek(sourceStart + copied, TSeekOrigin::soBeginning);
    archive->Seek(destStart + copied, TSeekOrigin::soBeginning);
    return copied;
}

void TFileStreamProgress::DoProgress(int64_t count) {
    if (!FZipFile.OnProgress) return;
    FProgress += count;
    FZipFile.ReportProgress(this, FProgress);
}

TStoredStream::TStoredStream(TStream& Stream) : FStream(Stream), FPos(Stream.Position()) {}

int64_t TStoredStream::Write(const void* buffer, int64_t count) {
    FStream.WriteBuffer(buffer, count);
    return count;
}

int64_t TStoredStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == TSeekOrigin::soBeginning) offset += FPos;
    return FStream.Seek(offset, origin) - FPos;
}

TZCompressionStream::TZCompressionStream(TStream& Dest, int Level) : FDest(Dest) {
    Start(Level);
}

TZCompressionStream::TZCompressionStream(TStream& Dest, TZipFile& ZipFile)
    : FDest(Dest), FPool(&ZipFile.BlockPool()) {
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

void TZCompressionStream::Start(int Level) {
    FZ = std::make_unique<z_stream>();
    FBuffer = NewBlock(kZLibBufferSize);
    const int result = deflateInit2(FZ.get(), Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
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

TZDecompressionStream::TZDecompressionStream(TStream& Source) : FSource(Source) {
    Start();
}

TZDecompressionStream::TZDecompressionStream(TStream& Source, TZipFile& ZipFile)
    : FSource(Source), FPool(&ZipFile.BlockPool()) {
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
