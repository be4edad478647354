#pragma once
// Raw deflate of whole files on worker threads. A file is cut into chunks; each chunk is primed with
// the 32 KiB before it as dictionary and ends in a sync flush (the last one finishes), so the chunks
// joined in order form one deflate stream. Chunks come back in the order they were queued.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace vx {

class TChunkDeflater;
class TWorkerThread;

class TZipParallelDeflate {
  public:
    // At least 64 KiB, so that the flushes stay within the Zip64 size reserve of a compressed entry.
    static constexpr int64_t kChunkSize = 256 << 10;
    static constexpr int64_t kDictionarySize = 32 << 10;
    // Files of one chunk are handed to a worker several at a time (together at most a chunk's size), so
    // that small files cost a worker no more hand-overs than large ones.
    static constexpr int kBatchFiles = 32;
    // The address space the writer keeps for itself (its copy blocks, the stored data's ring, what the
    // heap wastes) when a limit leaves room for fewer workers than asked for.
    static constexpr size_t kWriterRoom = 8 << 20;
    // An idle worker is woken once this many files wait (or the writer waits), so that it finds a batch.
    static constexpr size_t kWakeFiles = 8;

    // One compressed chunk; Data stays valid until the next Take, Stop or the end of the deflater.
    struct TChunk {
        const uint8_t* Data = nullptr;
        int64_t Length = 0;      // compressed bytes at Data
        int64_t InputLength = 0; // file bytes the chunk holds
        uint32_t CRC = 0;        // of those file bytes
        bool Last = false;       // the file's final chunk
    };

    // Up to threads workers, as many as the system lets start and finds the memory for; the work
    // memory is sized to the workers there are. Workers stop taking chunks once cancel is raised.
    // Not even one worker raises why (EThread, or running out of memory).
    TZipParallelDeflate(int threads, const std::atomic<bool>* cancel);
    ~TZipParallelDeflate();
    TZipParallelDeflate(const TZipParallelDeflate&) = delete;
    TZipParallelDeflate& operator=(const TZipParallelDeflate&) = delete;

    // Queues size bytes of the open file from offset 0; the handle must stay open until the file's last
    // chunk has been taken or Stop has returned. An empty file gives one chunk.
    void Queue(int handle, int64_t size);
    // The next chunk in queue order; false when cancelled or stopped. A worker's error (a file that
    // became shorter, a zlib failure) is raised here, at the chunk it concerns; one that keeps a worker
    // from taking work, at once.
    bool Take(TChunk& chunk);
    // Stops the workers after their current chunk, joins them and drops everything queued.
    void Stop();

    // Work buffers (each a chunk's worth) taken by workers and not yet written, at most at any time:
    // memory is bounded by it.
    int PeakInFlight() const;
    int MaxInFlight() const { return FMaxInFlight; }

  private:
    struct TPiece {
        int Handle = -1;
        int64_t Offset = 0;
        TChunk Chunk;
        std::exception_ptr Error;
    };
    // What one worker compresses at once into one buffer: a chunk of a large file, or small files whole.
    struct TJob {
        std::vector<TPiece> Pieces;
        std::unique_ptr<uint8_t[]> Buffer;
        size_t Taken = 0; // pieces handed to the writer
        bool Done = false;
    };
    struct TFile {
        int Handle;
        int64_t Size;
        int64_t Chunks;
        int64_t Next = 0; // the first chunk not yet taken by a worker
    };

    void Work(TChunkDeflater& deflater);
    void AddSpareJobs(int count);
    // Under FLock: the next job to compress, or null when the worker is to end.
    std::shared_ptr<TJob> NextJob(std::unique_lock<std::mutex>& lock);
    void FillJob(TJob& job);
    // Under FLock: the writer is done with the job it read last.
    void RecycleReading();
    bool Cancelled() const { return FCancel && FCancel->load(); }

    const std::atomic<bool>* FCancel;
    int FMaxInFlight = 0; // set once the workers have started
    // Made before its thread, so that a worker that runs has what it needs.
    std::vector<std::unique_ptr<TChunkDeflater>> FDeflaters;
    std::vector<std::unique_ptr<TWorkerThread>> FWorkers;
    mutable std::mutex FLock;
    std::condition_variable FWorkAvailable; // workers wait on it
    std::condition_variable FJobDone;       // the writer waits on it
    // Guarded by FLock.
    std::deque<TFile> FFiles; // with chunks not yet taken by a worker
    // Taken by workers, in queue order; never more than reserved, so that a worker allocates nothing.
    std::vector<std::shared_ptr<TJob>> FJobs;
    std::vector<std::shared_ptr<TJob>> FSpareJobs; // FMaxInFlight of them with those in flight
    int FInFlight = 0;
    int FPeakInFlight = 0;
    int FIdleWorkers = 0;
    bool FStopping = false;
    bool FWriterWaiting = false;
    // A worker could not take a job (memory ran short); raised to the writer.
    std::exception_ptr FWorkerError;
    // The writer's own: the finished job whose pieces it is handing out.
    std::shared_ptr<TJob> FReading;
};

} // namespace vx
