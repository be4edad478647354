// Entries queued while deflate threads compress them: the writer takes them in the order they were
// added, appending each deflated file chunk by chunk as the workers hand the chunks back, and small
// whole entries in batches.

#include "archive/System.Zip2.Writer.h"

#include "archive/System.Zip2.ParallelDeflate.h"
#include "foundation/VX.Thread.h"

#include <new>

namespace vx {

using namespace zipdetail;

void TZipWriter::SetThreads(int threads) {
    Flush();
    Abandon();
    FThreads = threads;
    FNoWorkers = false;
}

TZipParallelDeflate* TZipWriter::Deflater() {
    if (FDeflater || FNoWorkers) return FDeflater.get();
    try {
        FDeflater = std::make_unique<TZipParallelDeflate>(FThreads, FTarget.Shared.Cancel);
    } catch (const EThread&) {
        FNoWorkers = true;
    } catch (const std::bad_alloc&) {
        FNoWorkers = true;
    } catch (const EZCompressionError&) {
        FNoWorkers = true;
    }
    return FDeflater.get();
}

void TZipWriter::AddFile(TFileEntry entry) {
    if (Parallel()) {
        Queue(std::move(entry));
        return;
    }
    TStream& source = entry.Source ? static_cast<TStream&>(*entry.Source) : *entry.Folder;
    WriteEntry(source, entry.Source.get(), std::move(entry.Header), nullptr);
}

void TZipWriter::Queue(TFileEntry entry) {
    if (FTarget.Shared.Files.size() + FQueue.size() >= kMaxEntries)
        throw EZipException("The number of files has been exceeded");
    if (entry.ByDeflater) {
        if (TZipParallelDeflate* deflater = Deflater())
            deflater->Queue(entry.Source->Handle(), static_cast<int64_t>(entry.Size));
        else
            entry.ByDeflater = false; // deflated on this thread when its turn comes
    }
    FQueue.push_back(std::move(entry));
    // Enough entries wait for every worker to find a batch of small files, and few enough files are
    // held open.
    const auto limit = static_cast<size_t>(std::min(16 * FThreads + 16, 256));
    while (FQueue.size() > limit && !FTarget.Zip.Cancelled()) {
        TFileEntry head = std::move(FQueue.front());
        FQueue.pop_front();
        WriteQueued(head);
    }
    if (FTarget.Zip.Cancelled()) Abandon();
}

void TZipWriter::Flush() {
    while (!FQueue.empty() && !FTarget.Zip.Cancelled()) {
        TFileEntry head = std::move(FQueue.front());
        FQueue.pop_front();
        WriteQueued(head);
    }
    if (FTarget.Zip.Cancelled()) Abandon();
    FlushBatch();
}

void TZipWriter::WriteQueued(TFileEntry& entry) {
    FTarget.Shared.CurrentFile = entry.FileName;
    TClearCurrent clear(FTarget.Shared.CurrentFile, FTarget.Shared.CurrentHeader);
    try {
        if (!entry.ByDeflater) {
            TStream& source = entry.Source ? static_cast<TStream&>(*entry.Source) : *entry.Folder;
            WriteEntry(source, entry.Source.get(), std::move(entry.Header), nullptr);
            return;
        }
        if (!WriteDeflated(entry)) {
            // The workers may still be reading the entry's file, which goes with the entry.
            Abandon();
            CutUnfinishedEntry();
        }
    } catch (...) {
        Abandon();
        throw;
    }
}

// Most files are one chunk: such an entry is appended whole. Larger ones are written chunk by chunk
// and get their final header at the end.
bool TZipWriter::WriteDeflated(TFileEntry& entry) {
    TZipParallelDeflate& deflater = *FDeflater;
    TZipParallelDeflate::TChunk chunk;
    if (FTarget.Zip.Cancelled() || !deflater.Take(chunk)) return false;
    if (chunk.Last) {
        if (static_cast<uint64_t>(chunk.InputLength) != entry.Size) throw EReadError("Stream read error");
        AppendWholeEntry(std::move(entry.Header), *entry.Method, chunk.Data, chunk.Length, entry.Size,
                         chunk.CRC);
        NotifyProgress(chunk.InputLength);
        return true;
    }
    TZipHeader header = std::move(entry.Header);
    const TEntryStart start = BeginEntry(header, nullptr, entry.Size, *entry.Method);
    uint64_t done = 0;
    uint32_t crc = 0;
    for (;;) {
        crc = JoinCrc32(crc, chunk.CRC, chunk.InputLength);
        done += static_cast<uint64_t>(chunk.InputLength);
        FTarget.Archive.WriteBuffer(chunk.Data, chunk.Length);
        NotifyProgress(static_cast<int64_t>(done));
        if (chunk.Last) break;
        if (FTarget.Zip.Cancelled() || !deflater.Take(chunk)) return false;
    }
    if (done != entry.Size) throw EReadError("Stream read error");
    FinishEntry(std::move(header), nullptr, start, crc);
    return true;
}

void TZipWriter::Abandon() {
    if (FDeflater) {
        FDeflater->Stop();
        FPeakChunksInFlight = std::max(FPeakChunksInFlight, FDeflater->PeakInFlight());
        FDeflater.reset();
    }
    FQueue.clear();
}

int TZipWriter::PeakChunksInFlight() const {
    return FDeflater ? std::max(FPeakChunksInFlight, FDeflater->PeakInFlight()) : FPeakChunksInFlight;
}

void TZipWriter::CutUnfinishedEntry() {
    FlushBatch();
    FTarget.Shared.CurrentHeader = TZipHeader{};
    FTarget.Archive.SetSize(FTarget.Shared.EndFileData);
    FTarget.Archive.SetPosition(FTarget.Shared.EndFileData);
}

void TZipWriter::Batch(int64_t start, const TBytes& header, const uint8_t* data, int64_t length) {
    if (FBatch.empty()) FBatchStart = start;
    PutBytes(FBatch, header);
    FBatch.insert(FBatch.end(), data, data + length);
    ++FBatchEntries;
    if (FBatch.size() >= static_cast<size_t>(kCopyBlockSize)) FlushBatch();
}

void TZipWriter::FlushBatch() {
    if (FBatch.empty()) return;
    const size_t entries = std::exchange(FBatchEntries, 0);
    try {
        FTarget.Archive.SetPosition(FBatchStart);
        FTarget.Archive.WriteBuffer(FBatch.data(), static_cast<int64_t>(FBatch.size()));
        FBatch.clear();
    } catch (...) {
        FBatch.clear();
        ForgetLastEntries(entries, FBatchStart);
        throw;
    }
}

} // namespace vx
