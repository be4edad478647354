#pragma once
// What a zip file being written holds back: the entries queued while deflate threads compress them,
// the deflater itself, and the batch of whole entries not yet written to the archive stream.

#include "archive/System.Zip2.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace vx {

class TZipParallelDeflate;

class TZipWriteQueue {
  public:
    // An entry queued while deflate threads work. The deflater reads a deflated file's stream through
    // its handle; other entries are written from their stream when their turn comes.
    struct TEntry {
        std::string FileName;
        TZipHeader Header;
        std::unique_ptr<TFileStreamProgress> Source;
        std::unique_ptr<TStream> Folder; // the empty data of a folder entry, in place of Source
        bool ByDeflater = false;
        uint64_t Size = 0; // as the file was examined; the deflater reads that much
    };

    explicit TZipWriteQueue(TZipFile& zip);
    ~TZipWriteQueue();
    TZipWriteQueue(const TZipWriteQueue&) = delete;
    TZipWriteQueue& operator=(const TZipWriteQueue&) = delete;

    // As TZipFile::SetDeflateThreads.
    void SetThreads(int threads);
    // Whether file entries wait here instead of being written at once.
    bool Parallel() const { return FThreads != 1; }
    void Add(TEntry entry);
    // Writes every queued entry, then the batch.
    void Flush();
    // Drops the queue and stops the deflater; the batch stays.
    void Abandon();
    int PeakChunksInFlight() const;

    // Keeps a whole entry, its final header and its data, that begins at start in the archive, to go
    // into the archive stream in one write with those after it.
    void Batch(int64_t start, const TBytes& header, const uint8_t* data, int64_t length);
    // Writes the batch; before anything else touches the archive stream. Entries that do not reach
    // the archive are dropped from the zip file.
    void FlushBatch();
    void DropBatch();

  private:
    void WriteQueued(TEntry& entry);
    // False when cancelled before the entry is whole.
    bool WriteDeflated(TEntry& entry);
    // The archive ends again after the last whole entry.
    void CutUnfinishedEntry();
    TZipParallelDeflate& Deflater();

    TZipFile& FZip;
    int FThreads = 1;
    std::deque<TEntry> FQueue;
    std::unique_ptr<TZipParallelDeflate> FDeflater;
    int FPeakChunksInFlight = 0;
    // Whole entries not yet written, which begin at FBatchStart; the last FBatchEntries of the zip file's.
    TBytes FBatch;
    int64_t FBatchStart = 0;
    size_t FBatchEntries = 0;
};

} // namespace vx
