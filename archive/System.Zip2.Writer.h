#pragma once
// The writing side of a zip file open for writing: entries go into the archive stream one after another,
// deflated files wait in a queue while deflate threads compress them, and small whole entries wait in a
// batch to reach the archive in one write. The zip file holds a writer while it is open for writing and
// lends it what the two share.

#include "archive/System.Zip2.Internal.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TZipParallelDeflate;

class TZipWriter {
  public:
    // What the zip file lends its writer; all of it outlives the writer.
    struct TTarget {
        TZipFile& Zip; // passed to the methods' stream constructors; its cancel flag and progress event
        TStream& Archive;
        // The entries, the archive's end, the work blocks, the read window and the entry being copied;
        // the cancel flag as it is when deflating starts.
        zipdetail::TZipShared& Shared;
        // An archive that is also read gets each entry at once, not in batches.
        bool AlsoRead;
    };

    // An entry that comes from a file. The deflater reads a deflated file's stream through its handle;
    // other entries are written from their stream.
    struct TFileEntry {
        std::string FileName;
        TZipHeader Header;
        std::unique_ptr<TFileStreamProgress> Source;
        std::unique_ptr<TStream> Folder; // the empty data of a folder entry, in place of Source
        zipdetail::TMethodRef Method;    // of the header
        bool ByDeflater = false;
        uint64_t Size = 0; // as the file was examined; the deflater reads that much
    };

    // threads as TZipFile::SetDeflateThreads; 0 is already resolved to a count.
    TZipWriter(const TTarget& target, int threads);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    void SetThreads(int threads);
    // Whether file entries wait in the queue instead of being written at once.
    bool Parallel() const { return FThreads != 1; }
    // Queues the entry while deflate threads work, else writes it.
    void AddFile(TFileEntry entry);
    // file is the source itself when it is a file stream made by the zip file, whose checksum and
    // copy serve the entry; null for any other stream. Writes what the queue holds first.
    void Add(TStream& data, TFileStreamProgress* file, TZipHeader localHeader, TZipHeader* centralHeader);
    // Writes every queued entry, then the batch.
    void Flush();
    // Writes the queued entries, the central directory and the end records.
    void Close(const TBytes& comment);
    // Drops the queue and stops the deflater; the batch stays. A writer released drops its batch.
    void Abandon();
    int PeakChunksInFlight() const;

  private:
    // What an entry keeps from writing its first local header to rewriting it.
    struct TEntryStart {
        TBytes FirstHeader;
        int64_t DataStart = 0;
    };

    // A cancel while the data is copied drops the entry: the archive ends again after the last whole one.
    void WriteEntry(TStream& data, TFileStreamProgress* file, TZipHeader localHeader,
                    TZipHeader* centralHeader);
    TEntryStart BeginEntry(TZipHeader& localHeader, TZipHeader* centralHeader, uint64_t size,
                           const TZipMethod& method);
    void FinishEntry(TZipHeader localHeader, TZipHeader* centralHeader, const TEntryStart& start,
                     uint32_t crc);
    // The header fields known before the data, for an entry at the end of the archive's data.
    TEntryStart PrepareEntry(TZipHeader& localHeader, TZipHeader* centralHeader, uint64_t size,
                             const TZipMethod& method) const;
    // The header fields known after the data; answers the final local header, as long as the first.
    TBytes SealEntry(TZipHeader& localHeader, TZipHeader* centralHeader, const TEntryStart& start,
                     int64_t dataEnd, uint32_t crc) const;
    void RecordEntry(TZipHeader localHeader, TZipHeader* centralHeader, int64_t dataStart);
    // A deflated entry whose data is all at hand: its header is final from the start, and header and
    // data wait in the batch with those of the entries after it to go into the archive in one write.
    void AppendWholeEntry(TZipHeader localHeader, const TZipMethod& method, const uint8_t* data,
                          int64_t length, uint64_t size, uint32_t crc);
    void WriteCentralDirectory(const TBytes& comment);
    void WriteChecked(const TBytes& bytes);
    void WriteCheckedAt(int64_t offset, const TBytes& bytes);
    void NotifyProgress(int64_t position);
    void BeginProgress(const TZipHeader& header);

    // ---- the queue (System.Zip2.Writer.Queue.cpp)
    void Queue(TFileEntry entry);
    void WriteQueued(TFileEntry& entry);
    // False when cancelled before the entry is whole.
    bool WriteDeflated(TFileEntry& entry);
    // The archive ends again after the last whole entry.
    void CutUnfinishedEntry();
    // Null when not even one deflate thread could start (for want of threads or memory): this
    // writer then deflates every entry on the calling thread.
    TZipParallelDeflate* Deflater();
    // Keeps a whole entry, its final header and its data, that begins at start in the archive, to go
    // into the archive stream in one write with those after it.
    void Batch(int64_t start, const TBytes& header, const uint8_t* data, int64_t length);
    // Writes the batch; before anything else touches the archive stream. Entries that do not reach
    // the archive are dropped from the zip file.
    void FlushBatch();
    // The last count entries, which began at start, did not reach the archive.
    void ForgetLastEntries(size_t count, int64_t start);

    TTarget FTarget;
    int FArchiveHandle; // of a file archive, which is written at offsets without seeking; else -1
    int FThreads;
    std::deque<TFileEntry> FQueue;
    std::unique_ptr<TZipParallelDeflate> FDeflater;
    bool FNoWorkers = false;
    int FPeakChunksInFlight = 0;
    // Whole entries not yet written, which begin at FBatchStart; the last FBatchEntries of the zip file's.
    TBytes FBatch;
    int64_t FBatchStart = 0;
    size_t FBatchEntries = 0;
};

} // namespace vx
