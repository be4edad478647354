// Entries queued while deflate threads compress them: the writer takes them in the order they were
// added, appending each deflated file chunk by chunk as the workers hand the chunks back.

#include "archive/System.Zip2.Internal.h"
#include "archive/System.Zip2.ParallelDeflate.h"

#include <sched.h>
#include <thread>

namespace vx {

using namespace zipdetail;

namespace {

int UsableProcessors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

void TZipFile::SetDeflateThreads(int Threads) {
    Flush();
    AbandonQueue();
    FDeflateThreads = Threads > 0 ? Threads : UsableProcessors();
}

TZipParallelDeflate& TZipFile::Deflater() {
    if (!FDeflater) FDeflater = std::make_unique<TZipParallelDeflate>(FDeflateThreads, FCancel);
    return *FDeflater;
}

void TZipFile::Queue(TQueuedEntry Entry) {
    if (FFiles.size() + FQueue.size() >= kMaxEntries)
        throw EZipException("The number of files has been exceeded");
    if (Entry.ByDeflater) Deflater().Queue(Entry.Source->Handle(), static_cast<int64_t>(Entry.Size));
    FQueue.push_back(std::move(Entry));
    // Enough entries wait for every worker to find a batch of small files, and few enough files are
    // held open.
    const auto limit = static_cast<size_t>(std::min(16 * FDeflateThreads + 16, 256));
    while (FQueue.size() > limit && !Cancelled()) {
        TQueuedEntry head = std::move(FQueue.front());
        FQueue.pop_front();
        WriteQueued(head);
    }
    if (Cancelled()) AbandonQueue();
}

void TZipFile::Flush() {
    while (!FQueue.empty() && !Cancelled()) {
        TQueuedEntry head = std::move(FQueue.front());
        FQueue.pop_front();
        WriteQueued(head);
    }
    if (Cancelled()) AbandonQueue();
    FlushPendingEntries();
}

void TZipFile::WriteQueued(TQueuedEntry& Entry) {
    FCurrentFile = Entry.FileName;
    TClearCurrent clear(FCurrentFile, FCurrentHeader);
    try {
        if (!Entry.ByDeflater) {
            WriteEntry(Entry.Source ? static_cast<TStream&>(*Entry.Source) : *Entry.Folder,
                       std::move(Entry.Header), nullptr);
            return;
        }
        if (!WriteDeflatedEntry(Entry)) {
            // The workers may still be reading the entry's file, which goes with the entry.
            AbandonQueue();
            CutUnfinishedEntry();
        }
    } catch (...) {
        AbandonQueue();
        throw;
    }
}

// Most files are one chunk: such an entry is appended whole. Larger ones are written chunk by chunk
// and get their final header at the end.
bool TZipFile::WriteDeflatedEntry(TQueuedEntry& Entry) {
    TZipParallelDeflate& deflater = Deflater();
    TZipParallelDeflate::TChunk chunk;
    if (Cancelled() || !deflater.Take(chunk)) return false;
    if (chunk.Last) {
        if (static_cast<uint64_t>(chunk.InputLength) != Entry.Size) throw EReadError("Stream read error");
        AppendWholeEntry(std::move(Entry.Header), chunk.Data, chunk.Length, Entry.Size, chunk.CRC);
        NotifyProgress(chunk.InputLength);
        return true;
    }
    TZipHeader header = std::move(Entry.Header);
    const TEntryStart start = BeginEntry(header, nullptr, Entry.Size);
    uint64_t done = 0;
    uint32_t crc = 0;
    for (;;) {
        crc = JoinCrc32(crc, chunk.CRC, chunk.InputLength);
        done += static_cast<uint64_t>(chunk.InputLength);
        FStream->WriteBuffer(chunk.Data, chunk.Length);
        NotifyProgress(static_cast<int64_t>(done));
        if (chunk.Last) break;
        if (Cancelled() || !deflater.Take(chunk)) return false;
    }
    if (done != Entry.Size) throw EReadError("Stream read error");
    FinishEntry(std::move(header), nullptr, start, crc);
    return true;
}

void TZipFile::AbandonQueue() {
    if (FDeflater) {
        FDeflater->Stop();
        FPeakChunksInFlight = std::max(FPeakChunksInFlight, FDeflater->PeakInFlight());
        FDeflater.reset();
    }
    FQueue.clear();
}

int TZipFile::PeakDeflateChunksInFlight() const {
    return FDeflater ? std::max(FPeakChunksInFlight, FDeflater->PeakInFlight()) : FPeakChunksInFlight;
}

void TZipFile::CutUnfinishedEntry() {
    FlushPendingEntries();
    FCurrentHeader = TZipHeader{};
    FStream->SetSize(FEndFileData);
    FStream->SetPosition(FEndFileData);
}

} // namespace vx
