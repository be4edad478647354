// Entries queued while deflate threads compress them: the writer takes them in the order they were
// added, appending each deflated file chunk by chunk as the workers hand the chunks back, and small
// whole entries in batches.

#include "archive/System.Zip2.Queue.h"

#include "archive/System.Zip2.Internal.h"
#include "archive/System.Zip2.ParallelDeflate.h"

#include <sched.h>
#include <thread>

namespace vx {

using namespace zipdetail;

namespace {

// Counts the processors the affinity mask allows. If sched_getaffinity fails it falls back to
// hardware_concurrency, and both paths give at least 1, because hardware_concurrency may report 0.
int UsableProcessors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

// The new count takes effect once the queue has been written and the current deflater dropped.
void TZipFile::SetDeflateThreads(int threads) {
    FWriteQueue->SetThreads(threads);
}

void TZipFile::Flush() {
    FWriteQueue->Flush();
}

int TZipFile::PeakDeflateChunksInFlight() const {
    return FWriteQueue->PeakChunksInFlight();
}

// ---- TZipWriteQueue

TZipWriteQueue::TZipWriteQueue(TZipFile& zip) : FZip(zip) {}

TZipWriteQueue::~TZipWriteQueue() = default;

void TZipWriteQueue::SetThreads(int threads) {
    // Entries queued under the old count are written with the deflater that took them. Abandon
    // then drops that deflater, so the next Deflater() call makes one with the new count.
    Flush();
    Abandon();
    // A count of 0 or less means one thread per usable processor.
    FThreads = threads > 0 ? threads : UsableProcessors();
}

TZipParallelDeflate& TZipWriteQueue::Deflater() {
    // The deflater is made on the first use and made again after Abandon has dropped it.
    if (!FDeflater) FDeflater = std::make_unique<TZipParallelDeflate>(FThreads, FZip.FCancel);
    return *FDeflater;
}

void TZipWriteQueue::Add(TEntry entry) {
    // Queued entries count toward the limit together with those already written.
    if (FZip.FFiles.size() + FQueue.size() >= kMaxEntries)
        throw EZipException("The number of files has been exceeded");
    // The file is queued with the deflater in the same order as FQueue. WriteDeflated relies on
    // this: each Take returns the chunks of the entry at the head.
    if (entry.ByDeflater) Deflater().Queue(entry.Source->Handle(), static_cast<int64_t>(entry.Size));
    FQueue.push_back(std::move(entry));
    // Enough entries wait for every worker to find a batch of small files, and few enough files are
    // held open.
    const auto limit = static_cast<size_t>(std::min(16 * FThreads + 16, 256));
    // With FThreads 4 the limit is 16*4+16 = 80 entries; from 15 threads on it is 256. The oldest
    // entries are written until the queue is back at the limit.
    while (FQueue.size() > limit && !FZip.Cancelled()) {
        TEntry head = std::move(FQueue.front());
        FQueue.pop_front();
        WriteQueued(head);
    }
    if (FZip.Cancelled()) Abandon();
}

void TZipWriteQueue::Flush() {
    while (!FQueue.empty() && !FZip.Cancelled()) {
        TEntry head = std::move(FQueue.front());
        FQueue.pop_front();
        WriteQueued(head);
    }
    if (FZip.Cancelled()) Abandon();
    FlushBatch();
}

void TZipWriteQueue::WriteQueued(TEntry& entry) {
    FZip.FCurrentFile = entry.FileName;
    TClearCurrent clear(FZip.FCurrentFile, FZip.FCurrentHeader);
    try {
        // Entries not given to the deflater are written on this thread from their stream, or from
        // Folder when there is no Source.
        if (!entry.ByDeflater) {
            FZip.WriteEntry(entry.Source ? static_cast<TStream&>(*entry.Source) : *entry.Folder,
                            std::move(entry.Header), nullptr);
            return;
        }
        if (!WriteDeflated(entry)) {
            // The workers may still be reading the entry's file, which goes with the entry.
            Abandon();
            // Truncates the archive so that no part of the unfinished entry remains.
            CutUnfinishedEntry();
        }
    } catch (...) {
        // After any error the deflater's remaining chunks would no longer line up with the queued
        // entries, so both are dropped.
        Abandon();
        throw;
    }
}

// Most files are one chunk: such an entry is appended whole. Larger ones are written chunk by chunk
// and get their final header at the end.
bool TZipWriteQueue::WriteDeflated(TEntry& entry) {
    TZipParallelDeflate& deflater = Deflater();
    TZipParallelDeflate::TChunk chunk;
    // The first chunk is taken before anything is written, so a one-chunk file needs no header
    // rewrite.
    if (FZip.Cancelled() || !deflater.Take(chunk)) return false;
    if (chunk.Last) {
        if (static_cast<uint64_t>(chunk.InputLength) != entry.Size) throw EReadError("Stream read error");
        FZip.AppendWholeEntry(std::move(entry.Header), chunk.Data, chunk.Length, entry.Size, chunk.CRC);
        FZip.NotifyProgress(chunk.InputLength);
        return true;
    }
    TZipHeader header = std::move(entry.Header);
    const TZipFile::TEntryStart start = FZip.BeginEntry(header, nullptr, entry.Size);
    uint64_t done = 0;
    uint32_t crc = 0;
    for (;;) {
        // The file's CRC is built by joining each chunk's CRC over its input length, so the file
        // is never read again.
        crc = JoinCrc32(crc, chunk.CRC, chunk.InputLength);
        done += static_cast<uint64_t>(chunk.InputLength);
        // Chunks arrive in order and, being sync-flushed pieces, join into one deflate stream.
        FZip.FStream->WriteBuffer(chunk.Data, chunk.Length);
        FZip.NotifyProgress(static_cast<int64_t>(done));
        if (chunk.Last) break;
        if (FZip.Cancelled() || !deflater.Take(chunk)) return false;
    }
    if (done != entry.Size) throw EReadError("Stream read error");
    FZip.FinishEntry(std::move(header), nullptr, start, crc);
    return true;
}

void TZipWriteQueue::Abandon() {
    if (FDeflater) {
        FDeflater->Stop();
        // The peak is kept before the deflater goes, so PeakChunksInFlight reports the highest
        // over every deflater used.
        FPeakChunksInFlight = std::max(FPeakChunksInFlight, FDeflater->PeakInFlight());
        FDeflater.reset();
    }
    FQueue.clear();
}

int TZipWriteQueue::PeakChunksInFlight() const {
    return FDeflater ? std::max(FPeakChunksInFlight, FDeflater->PeakInFlight()) : FPeakChunksInFlight;
}

void TZipWriteQueue::CutUnfinishedEntry() {
    // The batch goes out before the stream is cut, because nothing else may touch the archive
    // stream while it is pending.
    FlushBatch();
    FZip.FCurrentHeader = TZipHeader{};
    FZip.FStream->SetSize(FZip.FEndFileData);
    FZip.FStream->SetPosition(FZip.FEndFileData);
}

void TZipWriteQueue::Batch(int64_t start, const TBytes& header, const uint8_t* data, int64_t length) {
    // Only the first entry sets the start; later entries must follow it directly in the archive.
    if (FBatch.empty()) FBatchStart = start;
    PutBytes(FBatch, header);
    FBatch.insert(FBatch.end(), data, data + length);
    ++FBatchEntries;
    // For example, once the batch reaches kCopyBlockSize bytes it is written in a single call.
    if (FBatch.size() >= static_cast<size_t>(kCopyBlockSize)) FlushBatch();
}

void TZipWriteQueue::FlushBatch() {
    if (FBatch.empty()) return;
    // The count is taken and reset before writing; on failure exactly those entries are removed
    // from the zip file's list.
    const size_t entries = std::exchange(FBatchEntries, 0);
    try {
        FZip.FStream->SetPosition(FBatchStart);
        FZip.FStream->WriteBuffer(FBatch.data(), static_cast<int64_t>(FBatch.size()));
        FBatch.clear();
    } catch (...) {
        FBatch.clear();
        FZip.ForgetLastEntries(entries, FBatchStart);
        throw;
    }
}

void TZipWriteQueue::DropBatch() {
    FBatch.clear();
    FBatchEntries = 0;
}

} // namespace vx
