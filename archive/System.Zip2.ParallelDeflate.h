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
#include <thread>
#include <vector>

namespace vx {

class TZipParallelDeflate {
  public:
    // At least 64 KiB, so that the flushes stay within the Zip64 size reserve of a compressed entry.
    static constexpr int64_t kChunkSize = 256 << 10;
    static constexpr int64_t kDictionarySize = 32 << 10;

    // One compressed chunk, owned by the caller until it is given back with Release.
    struct TChunk {
        std::unique_ptr<uint8_t[]> Data;
        int64_t Length = 0;      // compressed bytes in Data
        int64_t InputLength = 0; // file bytes the chunk holds
        uint32_t CRC = 0;        // of those file bytes
        bool Last = false;       // the file's final chunk
    };

    // Workers stop taking chunks once Cancel is raised.
    TZipParallelDeflate(int Threads, const std::atomic<bool>* Cancel);
    ~TZipParallelDeflate();
    TZipParallelDeflate(const TZipParallelDeflate&) = delete;
    TZipParallelDeflate& operator=(const TZipParallelDeflate&) = delete;

    // Queues Size bytes of the open file from offset 0; the handle must stay open until the file's last
    // chunk has been taken or Stop has returned. An empty file gives one chunk.
    void Queue(int Handle, int64_t Size);
    // The next chunk in queue order; false when cancelled or stopped. A worker's error (a file that
    // became shorter, a zlib failure) is raised here, at the chunk it concerns.
    bool Take(TChunk& Chunk);
    void Release(TChunk Chunk);
    // Stops the workers after their current chunk, joins them and drops everything queued.
    void Stop();

    // Chunks taken by workers and not yet released, at most at any time: memory is bounded by it.
    int PeakInFlight() const;
    int MaxInFlight() const { return FMaxInFlight; }

  private:
    struct TSlot {
        int Handle = -1;
        int64_t Offset = 0;
        TChunk Chunk;
        bool Done = false;
        std::exception_ptr Error;
    };
    struct TFile {
        int Handle;
        int64_t Size;
        int64_t Chunks;
        int64_t Next = 0; // the first chunk not yet taken by a worker
    };

    void Work();
    // Under FLock: the next chunk to compress, or null when the worker is to end.
    std::shared_ptr<TSlot> NextSlot(std::unique_lock<std::mutex>& lock);
    bool Cancelled() const { return FCancel && FCancel->load(); }
    std::unique_ptr<uint8_t[]> TakeOutputBuffer();

    const std::atomic<bool>* FCancel;
    const int FMaxInFlight;
    std::vector<std::thread> FWorkers;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    // Guarded by FLock.
    std::deque<TFile> FFiles;                  // with chunks not yet taken by a worker
    std::deque<std::shared_ptr<TSlot>> FSlots; // taken by workers, in queue order
    std::vector<std::unique_ptr<uint8_t[]>> FFreeBuffers;
    int FInFlight = 0;
    int FPeakInFlight = 0;
    bool FStopping = false;
};

} // namespace vx
