#include "archive/System.Zip2.Internal.h"
#include "archive/System.Zip2.Queue.h"

#include "runtime/Paths.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unistd.h>

namespace vx {

using namespace zipdetail;

namespace {

struct TMethodRegistry {
    std::shared_mutex Lock;
    std::map<TZipCompression, TCompressionHandler> Handlers;
};

TMethodRegistry& MethodRegistry() {
    static TMethodRegistry registry;
    return registry;
}

} // namespace

namespace zipdetail {

[[noreturn]] void RaiseReadError() {
    throw EZipException("Error reading zip file");
}

void ReadExact(TStream& stream, void* buffer, int64_t count) {
    if (count > 0 && stream.Read(buffer, count) != count) RaiseReadError();
}

bool FindHandler(TZipCompression compression, TCompressionHandler& handler) {
    TMethodRegistry& registry = MethodRegistry();
    std::shared_lock lock(registry.Lock);
    const auto found = registry.Handlers.find(compression);
    if (found == registry.Handlers.end()) return false;
    handler = found->second;
    return true;
}

TCompressionHandler RequireCompressionHandler(TZipCompression compression) {
    TCompressionHandler handler;
    if (!FindHandler(compression, handler))
        throw EZipException(Format("Support for compression method not registered: %s",
                                   ZipCompressionName(compression).c_str()));
    return handler;
}

} // namespace zipdetail

// ---- unit start and end

void InitializeSystemZip2() {
    TZipFile::RegisterCompressionHandler(
        zcStored, [](TStream& s, TZipFile&, const TZipHeader&) { return std::make_unique<TStoredStream>(s); },
        [](TStream& s, TZipFile&, const TZipHeader&) { return std::make_unique<TStoredStream>(s); });
    TZipFile::RegisterCompressionHandler(
        zcDeflate,
        [](TStream& s, TZipFile& z, const TZipHeader&) {
            return std::make_unique<TZCompressionStream>(s, z);
        },
        [](TStream& s, TZipFile& z, const TZipHeader&) {
            return std::make_unique<TZDecompressionStream>(s, z);
        });
}

void FinalizeSystemZip2() {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Handlers.clear();
}

std::string ZipCompressionName(TZipCompression compression) {
    switch (compression) {
    case 0:
        return "Stored";
    case 1:
        return "Shrunk";
    case 2:
        return "Reduced1";
    case 3:
        return "Reduced2";
    case 4:
        return "Reduced3";
    case 5:
        return "Reduced4";
    case 6:
        return "Imploded";
    case 7:
        return "Tokenized";
    case 8:
        return "Deflated";
    case 9:
        return "Deflated64";
    case 10:
        return "Imploded(TERSE)";
    case 12:
        return "BZIP2";
    case 14:
        return "LZMA";
    case 18:
        return "TERSE";
    case 19:
        return "LZ77";
    case 97:
        return "WavPack";
    case 98:
        return "PPMd version I, Rev 1";
    default:
        return "Unknown";
    }
}

// ---- TZipFile: registry

void TZipFile::RegisterCompressionHandler(TZipCompression Compression, TStreamConstructor CompressStream,
                                          TStreamConstructor DecompressStream) {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Handlers[Compression] = {std::move(CompressStream), std::move(DecompressStream)};
}

void TZipFile::UnregisterCompressionHandler(TZipCompression Compression) {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Handlers.erase(Compression);
}

// ---- TZipFile: life cycle

TZipFile::TZipFile() : FWriteQueue(std::make_unique<TZipWriteQueue>(*this)) {}

TZipFile::~TZipFile() {
    try {
        FWriteQueue->Abandon();
        Close();
    } catch (const std::exception&) {
        // Close has already released the archive; a destructor cannot report the failure.
    }
}

void TZipFile::Open(const std::string& ZipFileName, TZipMode OpenMode) {
    Close();
    if (OpenMode == zmClosed) throw EZipException("Invalid argument");
    const uint32_t mode = OpenMode == zmRead        ? fmOpenRead | fmShareDenyWrite
                          : OpenMode == zmReadWrite ? fmOpenReadWrite
                                                    : fmCreate;
    auto file = std::make_unique<TFileStream>(ZipFileName, mode);
    Open(*file, OpenMode);
    FFileStream = std::move(file);
}

void TZipFile::Open(TStream& ZipFileStream, TZipMode OpenMode) {
    Close();
    if (OpenMode == zmClosed) throw EZipException("Invalid argument");
    if (OpenMode == zmRead && ZipFileStream.Size() == 0) throw EZipException("Stream read error");
    FStream = &ZipFileStream;
    if (OpenMode == zmRead || OpenMode == zmReadWrite) {
        try {
            ReadCentralHeader();
        } catch (...) {
            FStream = nullptr;
            FReadBuffer.reset();
            FFiles.clear();
            FLocalEntries.clear();
            throw;
        }
    }
    FMode = OpenMode;
}

void TZipFile::Close() {
    try {
        if (FMode == zmWrite || FMode == zmReadWrite) {
            FWriteQueue->Flush();
            WriteCentralDirectory();
        }
    } catch (...) {
        ResetToClosed();
        throw;
    }
    ResetToClosed();
}

void TZipFile::ResetToClosed() {
    FWriteQueue->Abandon();
    FWriteQueue->DropBatch();
    FMode = zmClosed;
    FFiles.clear();
    FLocalEntries.clear();
    FStream = nullptr;
    FFileStream.reset();
    FBlockPool.reset();
    FReadBuffer.reset();
    FLastFolder.clear();
    FLastModified.reset();
}

TZipReadBuffer& TZipFile::ReadBuffer() {
    if (!FReadBuffer) FReadBuffer = std::make_unique<TZipReadBuffer>(*FStream);
    return *FReadBuffer;
}

TZipBlockPool& TZipFile::BlockPool() {
    if (!FBlockPool) FBlockPool = std::make_unique<TZipBlockPool>();
    return *FBlockPool;
}

void TZipFile::RequireWriting() const {
    if (FMode != zmWrite && FMode != zmReadWrite) throw EZipException("File must be open for writing");
}

void TZipFile::RequireReading() const {
    if (FMode != zmRead && FMode != zmReadWrite) throw EZipException("File must be open for reading");
}

void TZipFile::RequireOpen() const {
    if (FMode == zmClosed) throw EZipException("File must be open");
}

void TZipFile::WriteChecked(const TBytes& Bytes) {
    const auto count = static_cast<int64_t>(Bytes.size());
    if (count > 0 && FStream->Write(Bytes.data(), count) != count)
        throw EZipException("Error writing zip file");
}

// A file archive is written there without moving its position (the next entry follows the last).
void TZipFile::WriteCheckedAt(int64_t Offset, const TBytes& Bytes) {
    auto* handle = dynamic_cast<THandleStream*>(FStream);
    if (!handle) {
        FStream->SetPosition(Offset);
        WriteChecked(Bytes);
        return;
    }
    for (size_t done = 0; done < Bytes.size();) {
        const ssize_t n = ::pwrite(handle->Handle(), Bytes.data() + done, Bytes.size() - done,
                                   Offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EZipException("Error writing zip file");
        done += static_cast<size_t>(n);
    }
}

// ---- TZipFile: properties

int TZipFile::FileCount() const {
    RequireOpen();
    return static_cast<int>(FFiles.size());
}

std::vector<std::string> TZipFile::FileNames() const {
    RequireOpen();
    std::vector<std::string> names;
    for (int i = 0; i < static_cast<int>(FFiles.size()); ++i)
        names.push_back(GetFileName(i));
    return names;
}

std::vector<TZipHeader> TZipFile::FileInfos() const {
    RequireOpen();
    return FFiles;
}

const TZipHeader& TZipFile::Entry(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FFiles.size()))
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FFiles[static_cast<size_t>(Index)];
}

std::string TZipFile::GetFileName(int Index) const {
    RequireOpen();
    const TZipHeader& header = Entry(Index);
    return HeaderEncoding(header).GetString(header.FileName);
}

TZipHeader TZipFile::GetFileInfo(int Index) const {
    RequireOpen();
    return Entry(Index);
}

std::string TZipFile::GetFileComment(int Index) const {
    RequireOpen();
    const TZipHeader& header = Entry(Index);
    return HeaderEncoding(header).GetString(header.FileComment);
}

void TZipFile::SetFileComment(int Index, const std::string& Value) {
    RequireWriting();
    TZipHeader& header = const_cast<TZipHeader&>(Entry(Index));
    header.Flag = FUTF8Support ? header.Flag | kFlagUtf8 : header.Flag & ~kFlagUtf8;
    header.FileComment = HeaderEncoding(header).GetBytes(Value);
    header.FileComment.resize(std::min(header.FileComment.size(), kMaxRecordBytes));
    header.FileCommentLength = static_cast<uint16_t>(header.FileComment.size());
}

std::string TZipFile::Comment() const {
    RequireOpen();
    return (FUTF8Support ? TZipEncoding::UTF8() : Encoding()).GetString(FComment);
}

void TZipFile::SetComment(const std::string& Value) {
    RequireWriting();
    FComment = (FUTF8Support ? TZipEncoding::UTF8() : Encoding()).GetBytes(Value);
    FComment.resize(std::min(FComment.size(), kMaxRecordBytes));
}

void TZipFile::SetUTF8Support(bool Value) {
    if (Value == FUTF8Support) return;
    RequireWriting();
    FUTF8Support = Value;
}

const TZipEncoding& TZipFile::Encoding() const {
    return FEncoding ? *FEncoding : TZipEncoding::CodePage437();
}

const TZipEncoding& TZipFile::HeaderEncoding(const TZipHeader& Header) const {
    return Header.Flag & kFlagUtf8 ? TZipEncoding::UTF8() : Encoding();
}

void TZipFile::CheckFileName(const std::string& ArchiveFileName) const {
    if (ArchiveFileName.empty()) throw EZipException("File name must not be empty");
}

void TZipFile::NotifyProgress(int64_t Position) {
    ReportProgress(this, Position);
}

void TZipFile::ReportProgress(void* Sender, int64_t Position) {
    if (!OnProgress || Position < FReportedPosition) return;
    FReportedPosition = Position;
    OnProgress(Sender, FCurrentFile, FCurrentHeader, Position);
}

} // namespace vx
