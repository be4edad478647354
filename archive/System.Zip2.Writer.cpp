// Entries written one after another: the local header first, the data through the method's stream,
// then the local header again with the sizes and the checksum; at the end the central directory.

#include "archive/System.Zip2.Writer.h"

#include "archive/System.Zip2.ParallelDeflate.h"

#include <cerrno>
#include <unistd.h>

namespace vx {

using namespace zipdetail;

namespace {

// False when stop answered true before a block: the copy ended there.
bool CopyBlocks(TStream& source, TStream& target, uint64_t size, TZipBlockPool& pool,
                const std::function<bool()>& stop) {
    // The buffer asks the pool for no more than the entry needs, so a small entry does not take a
    // whole block. A zero-byte entry never enters the loop, so stop is never called and the copy
    // reports true.
    const auto needed = static_cast<int64_t>(std::min<uint64_t>(size, kCopyBlockSize));
    const TZipBlockPool::TBlock buffer = pool.Take(needed);
    for (uint64_t left = size; left > 0;) {
        // Cancellation is checked only between blocks, so a block already started is always read
        // and written whole.
        if (stop()) return false;
        const auto n = static_cast<int64_t>(std::min<uint64_t>(left, kCopyBlockSize));
        source.ReadBuffer(buffer.get(), n);
        target.WriteBuffer(buffer.get(), n);
        left -= static_cast<uint64_t>(n);
    }
    return true;
}

// A stored file entry from some size on is read, checksummed and written by threads at once. Any other
// entry goes block by block. False when cancelled before the entry's data was whole.
bool CopyEntryData(TStream& source, TFileStreamProgress* file, TStream& compressor, const TZipMethod& method,
                   uint64_t size, TZipFile& zip) {
    // Only a file source whose method writes through, and which is at least kPipelineMinimum bytes
    // long, takes the file's own CopyTo. That path checksums each piece as it reads it. Every
    // other case goes block by block and gets its checksum elsewhere.
    if (file && method.WritesThrough && size >= kPipelineMinimum)
        return file->CopyTo(compressor, static_cast<int64_t>(size));
    return CopyBlocks(source, compressor, size, zip.Shared().Pool(), [&zip] { return zip.Cancelled(); });
}

// Sources other than files are read a second time for their checksum.
uint32_t CrcOfRange(TStream& source, int64_t start, uint64_t size) {
    // The copy left the source at the end of the entry's data, so the source must be seekable back
    // to sourceStart for this second pass.
    source.SetPosition(start);
    const auto buffer = NewBlock(kCrcBlockSize);
    uint32_t crc = 0;
    for (uint64_t left = size; left > 0;) {
        const auto n = static_cast<int64_t>(std::min<uint64_t>(left, kCrcBlockSize));
        source.ReadBuffer(buffer.get(), n);
        crc = Crc32(crc, buffer.get(), n);
        left -= static_cast<uint64_t>(n);
    }
    return crc;
}

// The local header as a reader of the archive finds it: without the fields of the central header.
TZipHeader AsReadFromDisk(TZipHeader local) {
    local.MadeByVersion = 0;
    local.FileComment.clear();
    local.FileCommentLength = 0;
    local.DiskNumberStart = 0;
    local.InternalAttributes = 0;
    local.ExternalAttributes = 0;
    local.LocalHeaderOffset = 0;
    return local;
}

} // namespace

// The handle is taken once. A negative one makes WriteCheckedAt seek and write through the stream
// instead of writing at an offset.
TZipWriter::TZipWriter(const TTarget& target, int threads)
    : FTarget(target), FArchiveHandle(target.Archive.FileHandle()), FThreads(threads) {}

TZipWriter::~TZipWriter() {
    // Queued entries are dropped here, not written; only Add, Close or Flush write them.
    Abandon();
}

void TZipWriter::Add(TStream& data, TFileStreamProgress* file, TZipHeader localHeader,
                     TZipHeader* centralHeader) {
    // Queued entries go first so the archive keeps the order entries were added. A cancel during
    // that flush also skips this entry.
    Flush();
    if (!FTarget.Zip.Cancelled()) WriteEntry(data, file, std::move(localHeader), centralHeader);
}

void TZipWriter::Close(const TBytes& comment) {
    Flush();
    WriteCentralDirectory(comment);
}

void TZipWriter::WriteCentralDirectory(const TBytes& comment) {
    // Batched whole entries are already counted in EndFileData and Files, so their bytes must be
    // on disk before the directory is placed after them.
    FlushBatch();
    TStream& archive = FTarget.Archive;
    const int64_t endFileData = FTarget.Shared.EndFileData;
    archive.SetPosition(endFileData);
    TBytes directory;
    bool zip64 = false;
    for (const TZipHeader& header : FTarget.Shared.Files) {
        AppendCentralHeader(directory, header);
        zip64 = zip64 || header.IsZip64();
    }
    WriteChecked(directory);
    const uint64_t start = static_cast<uint64_t>(endFileData);
    const uint64_t end = start + directory.size();
    // The Zip64 records are needed when any entry needs them, or when the directory ends beyond
    // what the 32-bit fields can hold.
    zip64 = zip64 || end > kMarker32;
    const uint64_t count = FTarget.Shared.Files.size();

    TBytes tail;
    if (zip64) {
        Put32(tail, SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORY);
        // The size field excludes the 4-byte signature and the 8-byte size itself, hence the 12.
        Put64(tail, kZip64EndRecordSize - 12);
        Put16(tail, 20);
        Put16(tail, 20);
        Put32(tail, 0);
        Put32(tail, 0);
        Put64(tail, count);
        Put64(tail, count);
        Put64(tail, directory.size());
        Put64(tail, start);
        Put32(tail, SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORYLOCATOR);
        Put32(tail, 0);
        // The Zip64 end record starts right where the directory ends, so the locator points to
        // end. The trailing 1 is the total number of disks.
        Put64(tail, end);
        Put32(tail, 1);
    }
    // The comment is cut so its length fits the end record's 16-bit field.
    const size_t commentLength = std::min(comment.size(), kMaxRecordBytes);
    Put32(tail, SIGNATURE_ZIPENDOFHEADER);
    Put16(tail, 0);
    Put16(tail, 0);
    Put16(tail, static_cast<uint16_t>(count));
    Put16(tail, static_cast<uint16_t>(count));
    Put32(tail, static_cast<uint32_t>(directory.size()));
    // An offset of 4 GiB or more is written as the marker, and a reader then takes the offset from
    // the Zip64 record.
    Put32(tail, start >= (uint64_t{1} << 32) ? kMarker32 : static_cast<uint32_t>(start));
    Put16(tail, static_cast<uint16_t>(commentLength));
    tail.insert(tail.end(), comment.begin(), comment.begin() + static_cast<ptrdiff_t>(commentLength));
    WriteChecked(tail);
    // An archive rewritten in place may have been longer; what followed its old end record goes.
    const int64_t archiveEnd = archive.Position();
    if (archive.Size() > archiveEnd) archive.SetSize(archiveEnd);
}

void TZipWriter::WriteEntry(TStream& data, TFileStreamProgress* file, TZipHeader localHeader,
                            TZipHeader* centralHeader) {
    // This limit counts only entries already written; Queue also counts the waiting ones.
    if (FTarget.Shared.Files.size() >= kMaxEntries)
        throw EZipException("The number of files has been exceeded");
    const TMethodRef method = RequireMethod(static_cast<TZipCompression>(localHeader.CompressionMethod));

    const int64_t sourceStart = data.Position();
    // The entry takes what lies between the current position and the end. A position past the end
    // gives 0 instead of a negative size.
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(0, data.Size() - sourceStart));
    const TEntryStart start = BeginEntry(localHeader, centralHeader, size, *method);
    {
        // The compressor lives only in this block so that all it writes is in the archive before
        // FinishEntry reads the archive's position as the data's end.
        std::unique_ptr<TStream> compressor = method->Compress(FTarget.Archive, FTarget.Zip, localHeader);
        if (method->WatchCompression)
            method->WatchCompression(*compressor, [this](int64_t position) { NotifyProgress(position); });
        if (!CopyEntryData(data, file, *compressor, *method, size, FTarget.Zip)) {
            // The compressor is released before the cut, so nothing it still holds is written past
            // the truncated end.
            compressor.reset();
            CutUnfinishedEntry();
            return;
        }
        // A file stream reports its own progress. Other sources get one report after the copy, at
        // the compressor's position.
        if (!file && FTarget.Zip.OnProgress) NotifyProgress(compressor->Position());
        if (method->FinishCompression) method->FinishCompression(*compressor);
    }
    FinishEntry(std::move(localHeader), centralHeader, start,
                file ? file->CRC32() : CrcOfRange(data, sourceStart, size));
}

TZipWriter::TEntryStart TZipWriter::PrepareEntry(TZipHeader& localHeader, TZipHeader* centralHeader,
                                                 uint64_t size, const TZipMethod& method) const {
    localHeader.SetUncompressedSize64(size);
    localHeader.SetLocalHeaderOffset64(static_cast<uint64_t>(FTarget.Shared.EndFileData));
    // Zip64 size fields are reserved up front when the method may need them, because the header is
    // later rewritten in place at the same length. For example, EndFileData 1000 and a 60-byte
    // header give DataStart 1060.
    if (MayNeedZip64Sizes(method, size)) localHeader.ReserveZip64Sizes();
    RaiseVersions(localHeader, &method);
    SetRecordLengths(localHeader);
    if (centralHeader) SetRecordLengths(*centralHeader);
    TEntryStart start{LocalHeaderBytes(localHeader), 0};
    start.DataStart = FTarget.Shared.EndFileData + static_cast<int64_t>(start.FirstHeader.size());
    return start;
}

void TZipWriter::BeginProgress(const TZipHeader& header) {
    // ReportedPosition restarts at 0 for each entry.
    FTarget.Shared.CurrentHeader = header;
    FTarget.Shared.ReportedPosition = 0;
}

TZipWriter::TEntryStart TZipWriter::BeginEntry(TZipHeader& localHeader, TZipHeader* centralHeader,
                                               uint64_t size, const TZipMethod& method) {
    // The batch writes at its own start offset, so it is flushed before this entry moves the
    // archive to EndFileData.
    FlushBatch();
    // Cached reads of the archive would be stale once these bytes change.
    if (FTarget.Shared.ReadBuffer) FTarget.Shared.ReadBuffer->Invalidate();
    FTarget.Archive.SetPosition(FTarget.Shared.EndFileData);
    TEntryStart start = PrepareEntry(localHeader, centralHeader, size, method);
    WriteChecked(start.FirstHeader);
    BeginProgress(localHeader);
    return start;
}

TBytes TZipWriter::SealEntry(TZipHeader& localHeader, TZipHeader* centralHeader, const TEntryStart& start,
                             int64_t dataEnd, uint32_t crc) const {
    // With DataStart 1060 and dataEnd 1560, the compressed size is 500.
    localHeader.SetCompressedSize64(static_cast<uint64_t>(dataEnd - start.DataStart));
    localHeader.CRC32 = crc;
    if (centralHeader) {
        centralHeader->SetUncompressedSize64(localHeader.UncompressedSize64());
        centralHeader->SetCompressedSize64(localHeader.CompressedSize64());
        centralHeader->CRC32 = localHeader.CRC32;
        // The central header's versions are raised for its own method, looked up by its method
        // field rather than the local header's.
        RaiseVersions(*centralHeader,
                      FindMethod(static_cast<TZipCompression>(centralHeader->CompressionMethod)).get());
        SetRecordLengths(*centralHeader);
    }
    // The header is rewritten in place, so it must keep its length; only a method that expands far
    // beyond deflate's worst case could change it.
    TBytes finalHeader = LocalHeaderBytes(localHeader);
    if (finalHeader.size() != start.FirstHeader.size()) throw EZipException("Error writing zip file");
    return finalHeader;
}

void TZipWriter::RecordEntry(TZipHeader localHeader, TZipHeader* centralHeader, int64_t dataStart) {
    // Both lists grow together, one item per entry, which ForgetLastEntries relies on when it
    // removes the same count from each.
    FTarget.Shared.LocalEntries.push_back({AsReadFromDisk(localHeader), dataStart});
    FTarget.Shared.Files.push_back(centralHeader ? *centralHeader : std::move(localHeader));
}

void TZipWriter::FinishEntry(TZipHeader localHeader, TZipHeader* centralHeader, const TEntryStart& start,
                             uint32_t crc) {
    FTarget.Shared.CurrentHeader = TZipHeader{};
    // SealEntry may throw before EndFileData moves, so a failed seal leaves the end where the
    // entry began.
    const int64_t dataEnd = FTarget.Archive.Position();
    const TBytes finalHeader = SealEntry(localHeader, centralHeader, start, dataEnd, crc);
    FTarget.Shared.EndFileData = dataEnd;
    // For file archives this is a positioned write, so the archive stays at the data's end for the
    // next entry.
    WriteCheckedAt(static_cast<int64_t>(localHeader.LocalHeaderOffset64()), finalHeader);
    RecordEntry(std::move(localHeader), centralHeader, start.DataStart);
}

void TZipWriter::AppendWholeEntry(TZipHeader localHeader, const TZipMethod& method, const uint8_t* data,
                                  int64_t length, uint64_t size, uint32_t crc) {
    if (FTarget.Shared.ReadBuffer) FTarget.Shared.ReadBuffer->Invalidate();
    // Nothing reaches the archive here. The header and data go into the batch at entryStart, while
    // EndFileData and the entry lists advance at once. If the batch later fails to write,
    // FlushBatch removes these entries again through ForgetLastEntries.
    const TEntryStart start = PrepareEntry(localHeader, nullptr, size, method);
    // Progress sees the header as an entry written in two steps shows it.
    BeginProgress(localHeader);
    const int64_t entryStart = FTarget.Shared.EndFileData;
    const int64_t dataEnd = start.DataStart + length;
    const TBytes finalHeader = SealEntry(localHeader, nullptr, start, dataEnd, crc);
    FTarget.Shared.EndFileData = dataEnd;
    RecordEntry(std::move(localHeader), nullptr, start.DataStart);
    Batch(entryStart, finalHeader, data, length);
    // When the archive is also being read, its bytes must be on disk as soon as the entry is
    // recorded.
    if (FTarget.AlsoRead) FlushBatch();
}

void TZipWriter::ForgetLastEntries(size_t count, int64_t start) {
    // The last count entries are the batch's own, appended in order by RecordEntry. The end
    // returns to the batch's start.
    FTarget.Shared.Files.resize(FTarget.Shared.Files.size() - count);
    FTarget.Shared.LocalEntries.resize(FTarget.Shared.LocalEntries.size() - count);
    FTarget.Shared.EndFileData = start;
}

void TZipWriter::WriteChecked(const TBytes& bytes) {
    const auto count = static_cast<int64_t>(bytes.size());
    // A short write counts as a failure. Empty bytes write nothing and never fail.
    if (count > 0 && FTarget.Archive.Write(bytes.data(), count) != count)
        throw EZipException("Error writing zip file");
}

// A file archive is written there without moving its position (the next entry follows the last).
void TZipWriter::WriteCheckedAt(int64_t offset, const TBytes& bytes) {
    if (FArchiveHandle < 0) {
        FTarget.Archive.SetPosition(offset);
        WriteChecked(bytes);
        return;
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(FArchiveHandle, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<int64_t>(done));
        // An interrupted call is retried. An error or a zero-byte write throws, so the loop cannot
        // spin without progress.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EZipException("Error writing zip file");
        done += static_cast<size_t>(n);
    }
}

void TZipWriter::NotifyProgress(int64_t position) {
    FTarget.Shared.Progress().Report(FTarget.Zip.OnProgress, &FTarget.Zip, position);
}

} // namespace vx
