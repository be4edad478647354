#include "archive/System.Zip2.ParallelDeflate.h"

#include "archive/System.Zip2.Internal.h"

#include <algorithm>

namespace vx {

using namespace zipdetail;

namespace {

// Far above deflate's worst expansion of a chunk (stored blocks, the flush marker).
constexpr int64_t kOutputCapacity =
    TZipParallelDeflate::kChunkSize + TZipParallelDeflate::kChunkSize / 8 + 1024;

// One deflate state per worker, reset for every chunk.
class TChunkDeflater {
  public:
    TChunkDeflater()
        : FInput(NewBlock(TZipParallelDeflate::kDictionarySize + TZipParallelDeflate::kChunkSize)) {
        const int result = deflateInit2(&FZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (result != Z_OK) throw EZCompressionError(zError(result));
    }
    ~TChunkDeflater() { deflateEnd(&FZ); }
    TChunkDeflater(const TChunkDeflater&) = delete;
    TChunkDeflater& operator=(const TChunkDeflater&) = delete;

    void Compress(int handle, int64_t offset, TZipParallelDeflate::TChunk& chunk) {
        const int64_t dictionary = std::min(offset, TZipParallelDeflate::kDictionarySize);
        // A file that became shorter since it was queued raises: its header was sized for more.
        ReadFileAt(handle, FInput.get(), dictionary + chunk.InputLength, offset - dictionary);
        uint8_t* input = FInput.get() + dictionary;
        chunk.CRC = Crc32(0, input, chunk.InputLength);
        Check(deflateReset(&FZ));
        if (dictionary > 0) Check(deflateSetDictionary(&FZ, FInput.get(), static_cast<uInt>(dictionary)));
        FZ.next_in = input;
        FZ.avail_in = static_cast<uInt>(chunk.InputLength);
        FZ.next_out = chunk.Data.get();
        FZ.avail_out = static_cast<uInt>(kOutputCapacity);
        const int flush = chunk.Last ? Z_FINISH : Z_SYNC_FLUSH;
        const int result = deflate(&FZ, flush);
        // With room for all output, the finish ends the stream and the sync flush takes all input.
        const bool complete = chunk.Last ? result == Z_STREAM_END : result == Z_OK && FZ.avail_in == 0;
        if (!complete || FZ.avail_out == 0)
            throw EZCompressionError(zError(result == Z_OK ? Z_BUF_ERROR : result));
        chunk.Length = kOutputCapacity - FZ.avail_out;
    }

  private:
    static void Check(int result) {
        if (result != Z_OK) throw EZCompressionError(zError(result));
    }

    z_stream FZ{};
    std::unique_ptr<uint8_t[]> FInput;
};

} // namespace

TZipParallelDeflate::TZipParallelDeflate(int Threads, const std::atomic<bool>* Cancel)
    : FCancel(Cancel), FMaxInFlight(2 * std::max(Threads, 1) + 2) {
    for (int i = 0; i < std::max(Threads, 1); ++i)
        FWorkers.emplace_back([this] { Work(); });
}

TZipParallelDeflate::~TZipParallelDeflate() {
    Stop();
}

void TZipParallelDeflate::Queue(int Handle, int64_t Size) {
    const int64_t chunks = std::max<int64_t>(1, (Size + kChunkSize - 1) / kChunkSize);
    std::lock_guard lock(FLock);
    FFiles.push_back({Handle, Size, chunks});
    FChanged.notify_all();
}

bool TZipParallelDeflate::Take(TChunk& Chunk) {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] {
        return FStopping || Cancelled() || (!FSlots.empty() && FSlots.front()->Done) ||
               (FSlots.empty() && FFiles.empty());
    });
    if (FStopping || Cancelled() || FSlots.empty()) return false;
    const std::shared_ptr<TSlot> slot = FSlots.front();
    FSlots.pop_front();
    if (slot->Error) {
        --FInFlight;
        FChanged.notify_all();
        std::rethrow_exception(slot->Error);
    }
    Chunk = std::move(slot->Chunk);
    return true;
}

void TZipParallelDeflate::Release(TChunk Chunk) {
    std::lock_guard lock(FLock);
    if (Chunk.Data) FFreeBuffers.push_back(std::move(Chunk.Data));
    --FInFlight;
    FChanged.notify_all();
}

void TZipParallelDeflate::Stop() {
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FChanged.notify_all();
    }
    for (std::thread& worker : FWorkers)
        worker.join();
    FWorkers.clear();
    std::lock_guard lock(FLock);
    FFiles.clear();
    FSlots.clear();
}

int TZipParallelDeflate::PeakInFlight() const {
    std::lock_guard lock(FLock);
    return FPeakInFlight;
}

std::unique_ptr<uint8_t[]> TZipParallelDeflate::TakeOutputBuffer() {
    if (FFreeBuffers.empty()) return NewBlock(kOutputCapacity);
    std::unique_ptr<uint8_t[]> buffer = std::move(FFreeBuffers.back());
    FFreeBuffers.pop_back();
    return buffer;
}

std::shared_ptr<TZipParallelDeflate::TSlot>
TZipParallelDeflate::NextSlot(std::unique_lock<std::mutex>& lock) {
    FChanged.wait(lock,
                  [&] { return FStopping || Cancelled() || (!FFiles.empty() && FInFlight < FMaxInFlight); });
    if (FStopping || Cancelled()) return nullptr;
    TFile& file = FFiles.front();
    auto slot = std::make_shared<TSlot>();
    slot->Handle = file.Handle;
    slot->Offset = file.Next * kChunkSize;
    slot->Chunk.InputLength = std::min(kChunkSize, file.Size - slot->Offset);
    slot->Chunk.Last = ++file.Next == file.Chunks;
    slot->Chunk.Data = TakeOutputBuffer();
    if (slot->Chunk.Last) FFiles.pop_front();
    FSlots.push_back(slot);
    FPeakInFlight = std::max(FPeakInFlight, ++FInFlight);
    return slot;
}

void TZipParallelDeflate::Work() {
    std::unique_ptr<TChunkDeflater> deflater;
    std::exception_ptr startError;
    try {
        deflater = std::make_unique<TChunkDeflater>();
    } catch (...) {
        startError = std::current_exception();
    }
    std::unique_lock lock(FLock);
    while (const std::shared_ptr<TSlot> slot = NextSlot(lock)) {
        lock.unlock();
        try {
            if (startError) std::rethrow_exception(startError);
            deflater->Compress(slot->Handle, slot->Offset, slot->Chunk);
        } catch (...) {
            slot->Error = std::current_exception();
        }
        lock.lock();
        slot->Done = true;
        FChanged.notify_all();
    }
}

} // namespace vx
