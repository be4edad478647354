#include "archive/System.Zip2.Internal.h"
#include "archive/System.Zip2.Queue.h"

#include "runtime/Paths.h"

#include <filesystem>
#include <sys/stat.h>

namespace vx {

using namespace zipdetail;

namespace {

class TBytesView : public TMemoryStream {
  public:
    explicit TBytesView(const TBytes& bytes) {
        SetPointer(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    }
};

void CopyBlocks(TStream& source, TStream& target, uint64_t size, TZipBlockPool& pool) {
    const auto needed = static_cast<int64_t>(std::min<uint64_t>(size, kCopyBlockSize));
    const TZipBlockPool::TBlock buffer = pool.Take(needed);
    for (uint64_t left = size; left > 0;) {
        const auto n = static_cast<int64_t>(std::min<uint64_t>(left, kCopyBlockSize));
        source.ReadBuffer(buffer.get(), n);
        target.WriteBuffer(buffer.get(), n);
        left -= static_cast<uint64_t>(n);
    }
}

// A stored file entry from some size on is read, checksummed and written by threads at once. Any other
// entry goes block by block.
void CopyEntryData(TStream& source, TStream& compressor, uint64_t size, TZipBlockPool& pool) {
    auto* file = dynamic_cast<TFileStreamProgress*>(&source);
    if (file && dynamic_cast<TStoredStream*>(&compressor) && size >= kPipelineMinimum)
        file->CopyTo(compressor, static_cast<int64_t>(size));
    else
        CopyBlocks(source, compressor, size, pool);
}

// Sources other than files are read a second time for their checksum.
uint32_t CrcOfRange(TStream& source, int64_t start, uint64_t size) {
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

void TZipFile::WriteCentralDirectory() {
    FWriteQueue->FlushBatch();
    FStream->SetPosition(FEndFileData);
    TBytes directory;
    bool zip64 = false;
    for (const TZipHeader& header : FFiles) {
        AppendCentralHeader(directory, header);
        zip64 = zip64 || header.IsZip64();
    }
    WriteChecked(directory);
    const uint64_t start = static_cast<uint64_t>(FEndFileData);
    const uint64_t end = start + directory.size();
    zip64 = zip64 || end > kMarker32;
    const uint64_t count = FFiles.size();

    TBytes tail;
    if (zip64) {
        Put32(tail, SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORY);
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
        Put64(tail, end);
        Put32(tail, 1);
    }
    const size_t commentLength = std::min(FComment.size(), kMaxRecordBytes);
    Put32(tail, SIGNATURE_ZIPENDOFHEADER);
    Put16(tail, 0);
    Put16(tail, 0);
    Put16(tail, static_cast<uint16_t>(count));
    Put16(tail, static_cast<uint16_t>(count));
    Put32(tail, static_cast<uint32_t>(directory.size()));
    Put32(tail, start >= (uint64_t{1} << 32) ? kMarker32 : static_cast<uint32_t>(start));
    Put16(tail, static_cast<uint16_t>(commentLength));
    tail.insert(tail.end(), FComment.begin(), FComment.begin() + static_cast<ptrdiff_t>(commentLength));
    WriteChecked(tail);
    // An archive rewritten in place may have been longer; what followed its old end record goes.
    const int64_t archiveEnd = FStream->Position();
    if (FStream->Size() > archiveEnd) FStream->SetSize(archiveEnd);
}

// ---- TZipFile: adding entries

TZipHeader TZipFile::NewLocalHeader(const std::string& archiveFileName, TZipCompression compression,
                                    uint32_t posixMode, uint32_t dosTime) const {
    TZipHeader header;
    header.MadeByVersion = kMadeByUnix;
    header.Flag = FUTF8Support ? kFlagUtf8 : 0;
    header.CompressionMethod = compression;
    header.ExternalAttributes = posixMode << 16;
    header.ModifiedDateTime = dosTime;
    header.FileName = HeaderEncoding(header).GetBytes(archiveFileName);
    header.FileNameLength = Clamp16(header.FileName.size());
    return header;
}

void TZipFile::Add(const std::string& fileName, const std::string& archiveFileName,
                   TZipCompression compression) {
    struct stat info {};
    const bool found = ::stat(fileName.c_str(), &info) == 0;
    AddFile(fileName, archiveFileName, compression, found ? &info : nullptr);
}

void TZipFile::Add(const std::string& fileName, const std::string& archiveFileName,
                   TZipCompression compression, const struct stat& info) {
    AddFile(fileName, archiveFileName, compression, &info);
}

void TZipFile::AddFile(const std::string& fileName, const std::string& archiveFileName,
                       TZipCompression compression, const struct stat* info) {
    CheckFileName(fileName);
    RequireWriting();
    RequireCompressionHandler(compression);
    FCurrentFile = fileName;
    TClearCurrent clear(FCurrentFile, FCurrentHeader);

    if (Cancelled()) return;

    struct stat examined {};
    if (info) examined = *info;
    TZipWriteQueue::TEntry entry;
    entry.FileName = fileName;
    if (info && S_ISDIR(examined.st_mode))
        entry.Folder = std::make_unique<TMemoryStream>();
    else
        entry.Source = std::make_unique<TFileStreamProgress>(*this, fileName, fmOpenRead);
    entry.ByDeflater =
        FWriteQueue->Parallel() && info && S_ISREG(examined.st_mode) && compression == zcDeflate;
    entry.Size = static_cast<uint64_t>(std::max<int64_t>(0, examined.st_size));
    const std::string name =
        archiveFileName.empty() ? ExtractFileName(ExcludeTrailingPathDelimiter(fileName)) : archiveFileName;
    entry.Header = NewLocalHeader(name, compression, examined.st_mode, DosDateTimeOf(examined.st_mtime));
    if (FWriteQueue->Parallel()) {
        FWriteQueue->Add(std::move(entry));
        return;
    }
    TStream& source = entry.Source ? static_cast<TStream&>(*entry.Source) : *entry.Folder;
    WriteEntry(source, std::move(entry.Header), nullptr);
}

void TZipFile::Add(const TBytes& data, const std::string& archiveFileName, TZipCompression compression) {
    TBytesView source(data);
    Add(source, archiveFileName, compression, 0);
}

void TZipFile::Add(TStream& data, const std::string& archiveFileName, TZipCompression compression,
                   uint32_t posixMode) {
    CheckFileName(archiveFileName);
    RequireWriting();
    RequireCompressionHandler(compression);
    Add(data, NewLocalHeader(archiveFileName, compression, posixMode, DosDateTimeOf(::time(nullptr))),
        nullptr);
}

void TZipFile::Add(TStream& data, TZipHeader localHeader, TZipHeader* centralHeader) {
    RequireWriting();
    Flush();
    if (!Cancelled()) WriteEntry(data, std::move(localHeader), centralHeader);
}

void TZipFile::WriteEntry(TStream& data, TZipHeader localHeader, TZipHeader* centralHeader) {
    if (FFiles.size() >= kMaxEntries) throw EZipException("The number of files has been exceeded");
    const TCompressionHandler handler =
        RequireCompressionHandler(static_cast<TZipCompression>(localHeader.CompressionMethod));

    auto* fileSource = dynamic_cast<TFileStreamProgress*>(&data);
    const int64_t sourceStart = data.Position();
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(0, data.Size() - sourceStart));
    const TEntryStart start = BeginEntry(localHeader, centralHeader, size);
    {
        std::unique_ptr<TStream> compressor = handler.Compress(*FStream, *this, localHeader);
        auto* deflater = dynamic_cast<TZCompressionStream*>(compressor.get());
        if (deflater) deflater->OnProgress = [this](int64_t position) { NotifyProgress(position); };
        CopyEntryData(data, *compressor, size, BlockPool());
        if (!fileSource && OnProgress) NotifyProgress(compressor->Position());
        if (deflater) deflater->Finish();
    }
    FinishEntry(std::move(localHeader), centralHeader, start,
                fileSource ? fileSource->CRC32() : CrcOfRange(data, sourceStart, size));
}

TZipFile::TEntryStart TZipFile::PrepareEntry(TZipHeader& localHeader, TZipHeader* centralHeader,
                                             uint64_t size) const {
    localHeader.SetUncompressedSize64(size);
    localHeader.SetLocalHeaderOffset64(static_cast<uint64_t>(FEndFileData));
    if (MayNeedZip64Sizes(localHeader.CompressionMethod, size)) localHeader.ReserveZip64Sizes();
    RaiseVersions(localHeader);
    SetRecordLengths(localHeader);
    if (centralHeader) SetRecordLengths(*centralHeader);
    TEntryStart start{LocalHeaderBytes(localHeader), 0};
    start.DataStart = FEndFileData + static_cast<int64_t>(start.FirstHeader.size());
    return start;
}

TZipFile::TEntryStart TZipFile::BeginEntry(TZipHeader& localHeader, TZipHeader* centralHeader,
                                           uint64_t size) {
    FWriteQueue->FlushBatch();
    if (FReadBuffer) FReadBuffer->Invalidate();
    FStream->SetPosition(FEndFileData);
    TEntryStart start = PrepareEntry(localHeader, centralHeader, size);
    WriteChecked(start.FirstHeader);
    FCurrentHeader = localHeader;
    FReportedPosition = 0;
    return start;
}

TBytes TZipFile::SealEntry(TZipHeader& localHeader, TZipHeader* centralHeader, const TEntryStart& start,
                           int64_t dataEnd, uint32_t crc) const {
    localHeader.SetCompressedSize64(static_cast<uint64_t>(dataEnd - start.DataStart));
    localHeader.CRC32 = crc;
    if (centralHeader) {
        centralHeader->SetUncompressedSize64(localHeader.UncompressedSize64());
        centralHeader->SetCompressedSize64(localHeader.CompressedSize64());
        centralHeader->CRC32 = localHeader.CRC32;
        RaiseVersions(*centralHeader);
        SetRecordLengths(*centralHeader);
    }
    // The header is rewritten in place, so it must keep its length; only a method that expands far
    // beyond deflate's worst case could change it.
    TBytes finalHeader = LocalHeaderBytes(localHeader);
    if (finalHeader.size() != start.FirstHeader.size()) throw EZipException("Error writing zip file");
    return finalHeader;
}

void TZipFile::RecordEntry(TZipHeader localHeader, TZipHeader* centralHeader, int64_t dataStart) {
    FLocalEntries.push_back({AsReadFromDisk(localHeader), dataStart});
    FFiles.push_back(centralHeader ? *centralHeader : std::move(localHeader));
}

void TZipFile::FinishEntry(TZipHeader localHeader, TZipHeader* centralHeader, const TEntryStart& start,
                           uint32_t crc) {
    FCurrentHeader = TZipHeader{};
    const int64_t dataEnd = FStream->Position();
    const TBytes finalHeader = SealEntry(localHeader, centralHeader, start, dataEnd, crc);
    FEndFileData = dataEnd;
    WriteCheckedAt(static_cast<int64_t>(localHeader.LocalHeaderOffset64()), finalHeader);
    RecordEntry(std::move(localHeader), centralHeader, start.DataStart);
}

void TZipFile::AppendWholeEntry(TZipHeader localHeader, const uint8_t* data, int64_t length, uint64_t size,
                                uint32_t crc) {
    if (FReadBuffer) FReadBuffer->Invalidate();
    const TEntryStart start = PrepareEntry(localHeader, nullptr, size);
    // Progress sees the header as an entry written in two steps shows it.
    FCurrentHeader = localHeader;
    FReportedPosition = 0;
    const int64_t entryStart = FEndFileData;
    const int64_t dataEnd = start.DataStart + length;
    const TBytes finalHeader = SealEntry(localHeader, nullptr, start, dataEnd, crc);
    FEndFileData = dataEnd;
    RecordEntry(std::move(localHeader), nullptr, start.DataStart);
    FWriteQueue->Batch(entryStart, finalHeader, data, length);
    // An archive that is also read gets each entry at once.
    if (FMode != zmWrite) FWriteQueue->FlushBatch();
}

void TZipFile::ForgetLastEntries(size_t count, int64_t start) {
    FFiles.resize(FFiles.size() - count);
    FLocalEntries.resize(FLocalEntries.size() - count);
    FEndFileData = start;
}

void TZipFile::ZipDirectoryContents(const std::string& zipFileName, const std::string& path,
                                    TZipCompression compression, const TZipProgressEvent& zipProgress) {
    ZipDirectoryContents(zipFileName, path, compression, nullptr, zipProgress);
}

void TZipFile::ZipDirectoryContents(const std::string& zipFileName, const std::string& path,
                                    TZipCompression compression, const TZipEncoding* encoding,
                                    const TZipProgressEvent& zipProgress) {
    if (FileExists(zipFileName)) DeleteFile(zipFileName);
    const std::string folder = IncludeTrailingPathDelimiter(path);
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) files.push_back(it->path().string());
    }
    if (error)
        throw EInOutError(Format("Cannot list folder \"%s\". %s", path.c_str(), error.message().c_str()));

    TZipFile zip;
    zip.SetEncoding(encoding);
    zip.OnProgress = zipProgress;
    zip.Open(zipFileName, zmWrite);
    zip.SetDeflateThreads(0);
    for (const std::string& file : files)
        zip.Add(file, file.substr(folder.size()), compression);
    zip.Close();
}

} // namespace vx
