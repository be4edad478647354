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

TZipHeader TZipFile::NewLocalHeader(const std::string& ArchiveFileName, TZipCompression Compression,
                                    uint32_t PosixMode, uint32_t DosTime) const {
    TZipHeader header;
    header.MadeByVersion = kMadeByUnix;
    header.Flag = FUTF8Support ? kFlagUtf8 : 0;
    header.CompressionMethod = Compression;
    header.ExternalAttributes = PosixMode << 16;
    header.ModifiedDateTime = DosTime;
    header.FileName = HeaderEncoding(header).GetBytes(ArchiveFileName);
    header.FileNameLength = Clamp16(header.FileName.size());
    return header;
}

void TZipFile::Add(const std::string& FileName, const std::string& ArchiveFileName,
                   TZipCompression Compression) {
    struct stat info {};
    const bool found = ::stat(FileName.c_str(), &info) == 0;
    AddFile(FileName, ArchiveFileName, Compression, found ? &info : nullptr);
}

void TZipFile::Add(const std::string& FileName, const std::string& ArchiveFileName, TZipCompression Compression,
                   const struct stat& Info) {
    AddFile(FileName, ArchiveFileName, Compression, &Info);
}

void TZipFile::AddFile(const std::string& FileName, const std::string& ArchiveFileName,
                       TZipCompression Compression, const struct stat* Info) {
    CheckFileName(FileName);
    RequireWriting();
    RequireCompressionHandler(Compression);
    FCurrentFile = FileName;
    TClearCurrent clear(FCurrentFile, FCurrentHeader);

    if (Cancelled()) return;

    struct stat info {};
    if (Info) info = *Info;
    TZipWriteQueue::TEntry entry;
    entry.FileName = FileName;
    if (Info && S_ISDIR(info.st_mode))
        entry.Folder = std::make_unique<TMemoryStream>();
    else
        entry.Source = std::make_unique<TFileStreamProgress>(*this, FileName, fmOpenRead);
    entry.ByDeflater = FWriteQueue->Parallel() && Info && S_ISREG(info.st_mode) && Compression == zcDeflate;
    entry.Size = static_cast<uint64_t>(std::max<int64_t>(0, info.st_size));
    const std::string name =
        ArchiveFileName.empty() ? ExtractFileName(ExcludeTrailingPathDelimiter(FileName)) : ArchiveFileName;
    entry.Header = NewLocalHeader(name, Compression, info.st_mode, DosDateTimeOf(info.st_mtime));
    if (FWriteQueue->Parallel()) {
        FWriteQueue->Add(std::move(entry));
        return;
    }
    TStream& source = entry.Source ? static_cast<TStream&>(*entry.Source) : *entry.Folder;
    WriteEntry(source, std::move(entry.Header), nullptr);
}

void TZipFile::Add(const TBytes& Data, const std::string& ArchiveFileName, TZipCompression Compression) {
    TBytesView source(Data);
    Add(source, ArchiveFileName, Compression, 0);
}

void TZipFile::Add(TStream& Data, const std::string& ArchiveFileName, TZipCompression Compression,
                   uint32_t PosixMode) {
    CheckFileName(ArchiveFileName);
    RequireWriting();
    RequireCompressionHandler(Compression);
    Add(Data, NewLocalHeader(ArchiveFileName, Compression, PosixMode, DosDateTimeOf(::time(nullptr))),
        nullptr);
}

void TZipFile::Add(TStream& Data, TZipHeader LocalHeader, TZipHeader* CentralHeader) {
    RequireWriting();
    Flush();
    if (!Cancelled()) WriteEntry(Data, std::move(LocalHeader), CentralHeader);
}

void TZipFile::WriteEntry(TStream& Data, TZipHeader LocalHeader, TZipHeader* CentralHeader) {
    if (FFiles.size() >= kMaxEntries) throw EZipException("The number of files has been exceeded");
    const TCompressionHandler handler =
        RequireCompressionHandler(static_cast<TZipCompression>(LocalHeader.CompressionMethod));

    auto* fileSource = dynamic_cast<TFileStreamProgress*>(&Data);
    const int64_t sourceStart = Data.Position();
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(0, Data.Size() - sourceStart));
    const TEntryStart start = BeginEntry(LocalHeader, CentralHeader, size);
    {
        std::unique_ptr<TStream> compressor = handler.Compress(*FStream, *this, LocalHeader);
        auto* deflater = dynamic_cast<TZCompressionStream*>(compressor.get());
        if (deflater) deflater->OnProgress = [this](int64_t position) { NotifyProgress(position); };
        CopyEntryData(Data, *compressor, size, BlockPool());
        if (!fileSource && OnProgress) NotifyProgress(compressor->Position());
        if (deflater) deflater->Finish();
    }
    FinishEntry(std::move(LocalHeader), CentralHeader, start,
                fileSource ? fileSource->CRC32() : CrcOfRange(Data, sourceStart, size));
}

TZipFile::TEntryStart TZipFile::PrepareEntry(TZipHeader& LocalHeader, TZipHeader* CentralHeader,
                                             uint64_t Size) const {
    LocalHeader.SetUncompressedSize64(Size);
    LocalHeader.SetLocalHeaderOffset64(static_cast<uint64_t>(FEndFileData));
    if (MayNeedZip64Sizes(LocalHeader.CompressionMethod, Size)) LocalHeader.ReserveZip64Sizes();
    RaiseVersions(LocalHeader);
    SetRecordLengths(LocalHeader);
    if (CentralHeader) SetRecordLengths(*CentralHeader);
    TEntryStart start{LocalHeaderBytes(LocalHeader), 0};
    start.DataStart = FEndFileData + static_cast<int64_t>(start.FirstHeader.size());
    return start;
}

TZipFile::TEntryStart TZipFile::BeginEntry(TZipHeader& LocalHeader, TZipHeader* CentralHeader,
                                           uint64_t Size) {
    FWriteQueue->FlushBatch();
    if (FReadBuffer) FReadBuffer->Invalidate();
    FStream->SetPosition(FEndFileData);
    TEntryStart start = PrepareEntry(LocalHeader, CentralHeader, Size);
    WriteChecked(start.FirstHeader);
    FCurrentHeader = LocalHeader;
    FReportedPosition = 0;
    return start;
}

TBytes TZipFile::SealEntry(TZipHeader& LocalHeader, TZipHeader* CentralHeader, const TEntryStart& Start,
                           int64_t DataEnd, uint32_t CRC) const {
    LocalHeader.SetCompressedSize64(static_cast<uint64_t>(DataEnd - Start.DataStart));
    LocalHeader.CRC32 = CRC;
    if (CentralHeader) {
        CentralHeader->SetUncompressedSize64(LocalHeader.UncompressedSize64());
        CentralHeader->SetCompressedSize64(LocalHeader.CompressedSize64());
        CentralHeader->CRC32 = LocalHeader.CRC32;
        RaiseVersions(*CentralHeader);
        SetRecordLengths(*CentralHeader);
    }
    // The header is rewritten in place, so it must keep its length; only a method that expands far
    // beyond deflate's worst case could change it.
    TBytes finalHeader = LocalHeaderBytes(LocalHeader);
    if (finalHeader.size() != Start.FirstHeader.size()) throw EZipException("Error writing zip file");
    return finalHeader;
}

void TZipFile::RecordEntry(TZipHeader LocalHeader, TZipHeader* CentralHeader, int64_t DataStart) {
    FLocalEntries.push_back({AsReadFromDisk(LocalHeader), DataStart});
    FFiles.push_back(CentralHeader ? *CentralHeader : std::move(LocalHeader));
}

void TZipFile::FinishEntry(TZipHeader LocalHeader, TZipHeader* CentralHeader, const TEntryStart& Start,
                           uint32_t CRC) {
    FCurrentHeader = TZipHeader{};
    const int64_t dataEnd = FStream->Position();
    const TBytes finalHeader = SealEntry(LocalHeader, CentralHeader, Start, dataEnd, CRC);
    FEndFileData = dataEnd;
    WriteCheckedAt(static_cast<int64_t>(LocalHeader.LocalHeaderOffset64()), finalHeader);
    RecordEntry(std::move(LocalHeader), CentralHeader, Start.DataStart);
}

void TZipFile::AppendWholeEntry(TZipHeader LocalHeader, const uint8_t* Data, int64_t Length, uint64_t Size,
                                uint32_t CRC) {
    if (FReadBuffer) FReadBuffer->Invalidate();
    const TEntryStart start = PrepareEntry(LocalHeader, nullptr, Size);
    // Progress sees the header as an entry written in two steps shows it.
    FCurrentHeader = LocalHeader;
    FReportedPosition = 0;
    const int64_t entryStart = FEndFileData;
    const int64_t dataEnd = start.DataStart + Length;
    const TBytes finalHeader = SealEntry(LocalHeader, nullptr, start, dataEnd, CRC);
    FEndFileData = dataEnd;
    RecordEntry(std::move(LocalHeader), nullptr, start.DataStart);
    FWriteQueue->Batch(entryStart, finalHeader, Data, Length);
    // An archive that is also read gets each entry at once.
    if (FMode != zmWrite) FWriteQueue->FlushBatch();
}

void TZipFile::ForgetLastEntries(size_t Count, int64_t Start) {
    FFiles.resize(FFiles.size() - Count);
    FLocalEntries.resize(FLocalEntries.size() - Count);
    FEndFileData = Start;
}

void TZipFile::ZipDirectoryContents(const std::string& ZipFileName, const std::string& Path,
                                    TZipCompression Compression, const TZipProgressEvent& ZipProgress) {
    ZipDirectoryContents(ZipFileName, Path, Compression, nullptr, ZipProgress);
}

void TZipFile::ZipDirectoryContents(const std::string& ZipFileName, const std::string& Path,
                                    TZipCompression Compression, const TZipEncoding* Encoding,
                                    const TZipProgressEvent& ZipProgress) {
    if (FileExists(ZipFileName)) DeleteFile(ZipFileName);
    const std::string folder = IncludeTrailingPathDelimiter(Path);
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) files.push_back(it->path().string());
    }
    if (error)
        throw EInOutError(Format("Cannot list folder \"%s\". %s", Path.c_str(), error.message().c_str()));

    TZipFile zip;
    zip.SetEncoding(Encoding);
    zip.OnProgress = ZipProgress;
    zip.Open(ZipFileName, zmWrite);
    zip.SetDeflateThreads(0);
    for (const std::string& file : files)
        zip.Add(file, file.substr(folder.size()), Compression);
    zip.Close();
}

} // namespace vx
