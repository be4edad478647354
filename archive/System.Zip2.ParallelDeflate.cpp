#include "archive/System.Zip2.ParallelDeflate.h"

#include "archive/System.Zip2.Internal.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

#ifdef VX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace vx {

using namespace zipdetail;

namespace {

// Far above deflate's worst expansion of a piece (stored blocks, the flush marker).
constexpr int64_t PieceBound(int64_t input) {
    return input + input / 8 + 256;
}

constexpr int64_t kOutputCapacity = PieceBound(TZipParallelDeflate::kChunkSize);

#ifdef VX_HAVE_LIBDEFLATE
// The level that matches zlib's default.
constexpr int kWholeFileLevel = 6;
#endif

// What a worker maps: its stack, its deflater's input, zlib's and libdeflate's states and its two jobs.
constexpr size_t kWorkerAddressSpace = 2 << 20;

// How much more address space the process may map, or SIZE_MAX when it has no limit.
size_t AddressSpaceLeft() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const size_t mapped = static_cast<size_t>(pages) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > mapped ? static_cast<size_t>(limit.rlim_cur) - mapped : 0;
}

// As many of the workers asked for as leave the writer its own room under an address-space limit; none
// when even one would not.
size_t AffordableWorkers(size_t wanted) {
    const size_t left = AddressSpaceLeft();
    if (left == SIZE_MAX) return wanted;
    const size_t room = TZipParallelDeflate::kWriterRoom;
    return left > room ? std::min(wanted, (left - room) / kWorkerAddressSpace) : 0;
}

} // namespace

// One deflate state per worker, reset for every piece. A file of one chunk is compressed whole, by
// libdeflate where it is there: about twice as fast as zlib on small files, and no dictionary or
// flush is needed.
class TChunkDeflater {
  public:
    TChunkDeflater()
        : FInput(NewBlock(TZipParallelDeflate::kDictionarySize + TZipParallelDeflate::kChunkSize)) {
        const int result = deflateInit2(&FZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (result != Z_OK) throw EZCompressionError(zError(result));
#ifdef VX_HAVE_LIBDEFLATE
        FWhole = libdeflate_alloc_compressor(kWholeFileLevel);
        if (!FWhole) {
            deflateEnd(&FZ);
            throw EZCompressionError(zError(Z_MEM_ERROR));
        }
#endif
    }
    ~TChunkDeflater() {
        deflateEnd(&FZ);
#ifdef VX_HAVE_LIBDEFLATE
        libdeflate_free_compressor(FWhole);
#endif
    }
    TChunkDeflater(const TChunkDeflater&) = delete;
    TChunkDeflater& operator=(const TChunkDeflater&) = delete;

    // Compresses into output, which holds at least PieceBound of the chunk's input.
    void Compress(int handle, int64_t offset, TZipParallelDeflate::TChunk& chunk, uint8_t* output) {
        const int64_t dictionary = std::min(offset, TZipParallelDeflate::kDictionarySize);
        // A file that became shorter since it was queued raises: its header was sized for more.
        ReadFileAt(handle, FInput.get(), dictionary + chunk.InputLength, offset - dictionary);
        uint8_t* input = FInput.get() + dictionary;
        chunk.CRC = Crc32(0, input, chunk.InputLength);
        chunk.Data = output;
#ifdef VX_HAVE_LIBDEFLATE
        if (offset == 0 && chunk.Last) {
            chunk.Length = static_cast<int64_t>(
                libdeflate_deflate_compress(FWhole, input, static_cast<size_t>(chunk.InputLength), output,
                                            static_cast<size_t>(PieceBound(chunk.InputLength))));
            if (chunk.Length == 0) throw EZCompressionError(zError(Z_BUF_ERROR));
            return;
        }
#endif
        Check(deflateReset(&FZ));
        if (dictionary > 0) Check(deflateSetDictionary(&FZ, FInput.get(), static_cast<uInt>(dictionary)));
        const int64_t capacity = PieceBound(chunk.InputLength);
        FZ.next_in = input;
        FZ.avail_in = static_cast<uInt>(chunk.InputLength);
        FZ.next_out = output;
        FZ.avail_out = static_cast<uInt>(capacity);
        const int flush = chunk.Last ? Z_FINISH : Z_SYNC_FLUSH;
        const int result = deflate(&FZ, flush);
        // With room for all output, the finish ends the stream and the sync flush takes all input.
        const bool complete = chunk.Last ? result == Z_STREAM_END : result == Z_OK && FZ.avail_in == 0;
        if (!complete || FZ.avail_out == 0)
            throw EZCompressionError(zError(result == Z_OK ? Z_BUF_ERROR : result));
        chunk.Length = capacity - FZ.avail_out;
    }

  private:
    static void Check(int result) {
        if (result != Z_OK) throw EZCompressionError(zError(result));
    }

    z_stream FZ{};
#ifdef VX_HAVE_LIBDEFLATE
    libdeflate_compressor* FWhole = nullptr;
#endif
    std::unique_ptr<uint8_t[]> FInput;
};

TWorkerThread::TWorkerThread(std::function<void()> body) : FBody(std::move(body)) {
    pthread_attr_t attributes;
    int result = ::pthread_attr_init(&attributes);
    if (result == 0) {
        result = ::pthread_attr_setstacksize(&attributes, kStackSize);
        if (result == 0) result = ::pthread_create(&FThread, &attributes, &Run, this);
        ::pthread_attr_destroy(&attributes);
    }
    if (result != 0) throw EThread("Cannot start a thread: " + SysErrorMessage(result));
}

TWorkerThread::~TWorkerThread() {
    ::pthread_join(FThread, nullptr);
}

void* TWorkerThread::Run(void* self) {
    static_cast<TWorkerThread*>(self)->FBody();
    return nullptr;
}

TZipParallelDeflate::TZipParallelDeflate(int threads, const std::atomic<bool>* cancel) : FCancel(cancel) {
    // A process under an address-space limit gets the work done by as many workers as fit; with none,
    // the writer deflates on the calling thread.
    const size_t wanted = AffordableWorkers(static_cast<size_t>(std::max(threads, 1)));
    if (wanted == 0) throw std::bad_alloc();
    // The lock keeps the workers started from taking work before the limit of work buffers is set.
    std::unique_lock lock(FLock);
    FDeflaters.reserve(wanted);
    FWorkers.reserve(wanted);
    FSpareJobs.reserve(2 * wanted + 2);
    FJobs.reserve(2 * wanted + 2);
    // Two jobs beyond the workers' own keep the writer fed while they deflate.
    AddSpareJobs(2);
    // Each worker's memory (its deflater and its two jobs) is made here before it starts, not by the
    // worker: a thread's first allocation would map a heap of its own, and a system short of threads or
    // memory then gets the work done by the workers that could start, each with all it needs.
    try {
        while (FWorkers.size() < wanted) {
            auto deflater = std::make_unique<TChunkDeflater>();
            AddSpareJobs(2);
            FDeflaters.push_back(std::move(deflater));
            TChunkDeflater& made = *FDeflaters.back();
            FWorkers.push_back(std::make_unique<TWorkerThread>([this, &made] { Work(made); }));
        }
    } catch (...) {
        if (FWorkers.empty()) throw;
        FDeflaters.resize(FWorkers.size());
        FSpareJobs.resize(2 * FWorkers.size() + 2);
    }
    FMaxInFlight = static_cast<int>(FSpareJobs.size());
}

void TZipParallelDeflate::AddSpareJobs(int count) {
    for (int i = 0; i < count; ++i) {
        auto job = std::make_shared<TJob>();
        job->Pieces.reserve(kBatchFiles);
        job->Buffer = NewBlock(kOutputCapacity);
        FSpareJobs.push_back(std::move(job));
    }
}

TZipParallelDeflate::~TZipParallelDeflate() {
    Stop();
}

void TZipParallelDeflate::Queue(int handle, int64_t size) {
    const int64_t chunks = std::max<int64_t>(1, (size + kChunkSize - 1) / kChunkSize);
    std::lock_guard lock(FLock);
    FFiles.push_back({handle, size, chunks});
    // Once, as the waiting files reach a batch worth: the worker woken takes all that are there by then.
    if (FIdleWorkers > 0 && (FFiles.size() == kWakeFiles || chunks > 1)) FWorkAvailable.notify_one();
}

bool TZipParallelDeflate::Take(TChunk& chunk) {
    if (Cancelled()) return false;
    if (!FReading || FReading->Taken == FReading->Pieces.size()) {
        std::unique_lock lock(FLock);
        RecycleReading();
        if (FIdleWorkers > 0 && !FFiles.empty()) FWorkAvailable.notify_one();
        FWriterWaiting = true;
        FJobDone.wait(lock, [&] {
            return FStopping || FWorkerError || Cancelled() || (!FJobs.empty() && FJobs.front()->Done) ||
                   (FJobs.empty() && FFiles.empty());
        });
        FWriterWaiting = false;
        if (FWorkerError) std::rethrow_exception(FWorkerError);
        if (FStopping || Cancelled() || FJobs.empty()) return false;
        FReading = std::move(FJobs.front());
        FJobs.erase(FJobs.begin());
    }
    TPiece& piece = FReading->Pieces[FReading->Taken++];
    if (piece.Error) std::rethrow_exception(piece.Error);
    // A worker that saw the cancel left the rest of its job undone.
    if (!piece.Chunk.Data) return false;
    chunk = piece.Chunk;
    return true;
}

void TZipParallelDeflate::RecycleReading() {
    if (!FReading) return;
    FSpareJobs.push_back(std::move(FReading));
    --FInFlight;
    if (FIdleWorkers > 0 && FFiles.size() >= kWakeFiles) FWorkAvailable.notify_one();
}

void TZipParallelDeflate::Stop() {
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FWorkAvailable.notify_all();
        FJobDone.notify_all();
    }
    FWorkers.clear(); // joins them
    std::lock_guard lock(FLock);
    RecycleReading();
    FFiles.clear();
    FJobs.clear();
}

int TZipParallelDeflate::PeakInFlight() const {
    std::lock_guard lock(FLock);
    return FPeakInFlight;
}

// A chunk of a file of several goes alone; files of one chunk join while their output fits.
void TZipParallelDeflate::FillJob(TJob& job) {
    int64_t room = kOutputCapacity;
    while (!FFiles.empty() && job.Pieces.size() < static_cast<size_t>(kBatchFiles)) {
        TFile& file = FFiles.front();
        const int64_t offset = file.Next * kChunkSize;
        const int64_t length = std::min(kChunkSize, file.Size - offset);
        const bool alone = file.Chunks > 1;
        if (!job.Pieces.empty() && (alone || PieceBound(length) > room)) return;
        TPiece& piece = job.Pieces.emplace_back();
        piece.Handle = file.Handle;
        piece.Offset = offset;
        piece.Chunk.InputLength = length;
        piece.Chunk.Last = ++file.Next == file.Chunks;
        room -= PieceBound(length);
        if (piece.Chunk.Last) FFiles.pop_front();
        if (alone) return;
    }
}

std::shared_ptr<TZipParallelDeflate::TJob> TZipParallelDeflate::NextJob(std::unique_lock<std::mutex>& lock) {
    ++FIdleWorkers;
    FWorkAvailable.wait(lock, [&] {
        return FStopping || FWorkerError || Cancelled() || (!FFiles.empty() && FInFlight < FMaxInFlight);
    });
    --FIdleWorkers;
    if (FStopping || FWorkerError || Cancelled()) return nullptr;
    std::shared_ptr<TJob> job = std::move(FSpareJobs.back());
    FSpareJobs.pop_back();
    job->Pieces.clear();
    job->Taken = 0;
    job->Done = false;
    FJobs.push_back(job);
    FillJob(*job);
    FPeakInFlight = std::max(FPeakInFlight, ++FInFlight);
    // What is left goes to the next idle worker at once, not only when more is queued.
    if (FIdleWorkers > 0 && !FFiles.empty() && FInFlight < FMaxInFlight) FWorkAvailable.notify_one();
    return job;
}

void TZipParallelDeflate::Work(TChunkDeflater& deflater) {
    std::unique_lock lock(FLock);
    for (;;) {
        std::shared_ptr<TJob> job;
        try {
            job = NextJob(lock);
        } catch (...) {
            // No worker goes on: the writer would wait for the files that this one could not take.
            FWorkerError = std::current_exception();
            FWorkAvailable.notify_all();
            break;
        }
        if (!job) break;
        lock.unlock();
        uint8_t* output = job->Buffer.get();
        for (TPiece& piece : job->Pieces) {
            if (Cancelled()) break;
            try {
                deflater.Compress(piece.Handle, piece.Offset, piece.Chunk, output);
                output += piece.Chunk.Length;
            } catch (...) {
                piece.Error = std::current_exception();
            }
        }
        lock.lock();
        job->Done = true;
        if (FWriterWaiting && FJobs.front() == job) FJobDone.notify_one();
    }
    // A writer waiting for a job that will not come learns of the cancel.
    FJobDone.notify_all();
}

} // namespace vx
