/*
 * Holds the process-wide registry of compression methods, the Stored and Deflate entries placed in
 * it at start-up, and TZipFile's life cycle and properties. Open sets the stream, reads the
 * central directory in the reading modes, and only then sets the mode and, when writing, starts a
 * writer lent the zip file, its stream and the shared state. Close lets the writer finish the
 * archive, then resets every field to the closed state whether finishing succeeded or raised.
 * Accessors check the mode before reading the entries, which live in the shared state.
 */
#include "archive/System.Zip2.Internal.h"
#include "archive/System.Zip2.Writer.h"

#include "runtime/Paths.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace vx {

using namespace zipdetail;

namespace {

// Lookups take the lock shared; registering, unregistering and finalizing take it exclusively.
struct TMethodRegistry {
    std::shared_mutex Lock;
    std::map<TZipCompression, TMethodRef> Methods;
};

// A function-local static, so the registry is built on first use whatever the order of start-up.
TMethodRegistry& MethodRegistry() {
    static TMethodRegistry registry;
    return registry;
}

} // namespace

namespace zipdetail {

[[noreturn]] void RaiseReadError() {
    throw EZipException("Error reading zip file");
}

// A count of zero or less reads nothing and never raises; a short read raises.
void ReadExact(TStream& stream, void* buffer, int64_t count) {
    if (count > 0 && stream.Read(buffer, count) != count) RaiseReadError();
}

// The shared lock is held only for the search; a number with nothing registered answers null.
TMethodRef FindMethod(TZipCompression compression) {
    TMethodRegistry& registry = MethodRegistry();
    std::shared_lock lock(registry.Lock);
    const auto found = registry.Methods.find(compression);
    return found == registry.Methods.end() ? nullptr : found->second;
}

// The method is wrapped before the lock is taken, so the exclusive lock covers only the
// assignment; a second registration under the same number replaces the first.
void RegisterMethod(TZipCompression compression, TZipMethod method) {
    auto shared = std::make_shared<const TZipMethod>(std::move(method));
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Methods[compression] = std::move(shared);
}

void RaiseUnregisteredMethod(TZipCompression compression) {
    throw EZipException(
        Format("Support for compression method not registered: %s", ZipCompressionName(compression).c_str()));
}

// The form for callers that cannot go on without the method: it raises instead of answering null.
TMethodRef RequireMethod(TZipCompression compression) {
    TMethodRef method = FindMethod(compression);
    if (!method) RaiseUnregisteredMethod(compression);
    return method;
}

} // namespace zipdetail

// ---- unit start and end

void InitializeSystemZip2() {
    // Stored uses one constructor for both directions and a worst case equal to the size.
    TZipMethod stored;
    stored.Compress = [](TStream& s, TZipFile&, const TZipHeader&) {
        return std::make_unique<TStoredStream>(s);
    };
    stored.Decompress = stored.Compress;
    stored.WorstCaseSize = [](uint64_t size) { return size; };
    // Stored data has no end of its own, so a reader does not require that its stream ends at the
    // compressed size.
    stored.EndsByItself = false;
    // Its bytes are the archive's: they are reported where they go.
    stored.WatchDecompression = [](TStream&, const std::function<void(int64_t)>&) {};
    // Lets a large stored file entry be copied into the archive by the pipeline of threads.
    stored.WritesThrough = true;
    RegisterMethod(zcStored, std::move(stored));

    TZipMethod deflate;
    // No WorstCaseSize is given, so the descriptor's default, deflate's bound, applies.
    deflate.Compress = [](TStream& s, TZipFile& z, const TZipHeader&) {
        return std::make_unique<TZCompressionStream>(s, z);
    };
    deflate.Decompress = [](TStream& s, TZipFile& z, const TZipHeader&) {
        return std::make_unique<TZDecompressionStream>(s, z);
    };
    // The streams are the two this method's constructors make.
    deflate.EndedWithNothingLeft = [](TStream& decompressor) {
        // The cast holds only because the stream was made by Decompress above; ended with no
        // unused input means the data stopped exactly where the input the stream took ended.
        const auto& inflater = static_cast<const TZDecompressionStream&>(decompressor);
        return inflater.Ended() && inflater.UnusedInput() == 0;
    };
    deflate.WatchCompression = [](TStream& stream, std::function<void(int64_t)> report) {
        // Progress reaches the caller through the compression stream's own OnProgress callback.
        static_cast<TZCompressionStream&>(stream).OnProgress = std::move(report);
    };
    deflate.WatchDecompression = [](TStream& stream, std::function<void(int64_t)> report) {
        static_cast<TZDecompressionStream&>(stream).OnProgress = std::move(report);
    };
    deflate.FinishCompression = [](TStream& stream) { static_cast<TZCompressionStream&>(stream).Finish(); };
    // Marks the data as raw deflate, which the deflate threads may produce in place of this
    // stream.
    deflate.RawDeflate = true;
    RegisterMethod(zcDeflate, std::move(deflate));
}

// Clears Stored and Deflate too: afterwards RequireMethod raises for every number until methods
// are registered again.
void FinalizeSystemZip2() {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Methods.clear();
}

// Numbers without a case, such as 11 or 13, fall to "Unknown".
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

void TZipFile::RegisterCompressionHandler(TZipCompression compression, TStreamConstructor compressStream,
                                          TStreamConstructor decompressStream) {
    // Only the two streams are set; every other field keeps the TZipMethod default, such as
    // NeededVersion 20 and EndsByItself true.
    TZipMethod method;
    method.Compress = std::move(compressStream);
    method.Decompress = std::move(decompressStream);
    RegisterMethod(compression, std::move(method));
}

void TZipFile::RegisterCompressionMethod(TZipCompression compression, TZipMethod method) {
    RegisterMethod(compression, std::move(method));
}

// Erasing a number that is not registered does nothing.
void TZipFile::UnregisterCompressionHandler(TZipCompression compression) {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Methods.erase(compression);
}

// ---- TZipFile: life cycle

TZipFile::TZipFile() : FShared(std::make_unique<TZipShared>()) {}

// Abandon first drops the queue, so the Close that follows writes only entries already written;
// any exception is swallowed.
TZipFile::~TZipFile() {
    try {
        if (FWriter) FWriter->Abandon();
        Close();
    } catch (const std::exception&) {
        // Close has already released the archive; a destructor cannot report the failure.
    }
}

void TZipFile::Open(const std::string& zipFileName, TZipMode openMode) {
    Close();
    if (openMode == zmClosed) throw EZipException("Invalid argument");
    // Read shares the file only with readers; zmWrite creates the file anew.
    const uint32_t mode = openMode == zmRead        ? fmOpenRead | fmShareDenyWrite
                          : openMode == zmReadWrite ? fmOpenReadWrite
                                                    : fmCreate;
    auto file = std::make_unique<TFileStream>(zipFileName, mode);
    Open(*file, openMode);
    // Stored only after the inner Open succeeds: that Open calls Close, which would release a file
    // stream already held. On failure the local pointer releases the file.
    FFileStream = std::move(file);
}

void TZipFile::Open(TStream& zipFileStream, TZipMode openMode) {
    Close();
    if (openMode == zmClosed) throw EZipException("Invalid argument");
    // An empty stream is refused only for reading; read-write goes on to the central directory
    // read.
    if (openMode == zmRead && zipFileStream.Size() == 0) throw EZipException("Stream read error");
    FStream = &zipFileStream;
    if (openMode == zmRead || openMode == zmReadWrite) {
        try {
            ReadCentralHeader();
        } catch (...) {
            FStream = nullptr;
            FShared->ReadBuffer.reset();
            FShared->Files.clear();
            FShared->LocalEntries.clear();
            throw;
        }
    }
    // Set only after the read succeeded, so a failed Open never leaves a mode behind.
    FMode = openMode;
    if (openMode != zmRead) StartWriter();
}

void TZipFile::StartWriter() {
    // The writer reads entries at once rather than in batches when the archive is also read
    // (zmReadWrite).
    FWriter = std::make_unique<TZipWriter>(
        TZipWriter::TTarget{*this, *FStream, *FShared, FMode == zmReadWrite}, FDeflateThreads);
}

// ResetToClosed runs on both paths, so a failure while finishing still leaves the zip file closed
// before it is rethrown.
void TZipFile::Close() {
    try {
        if (FWriter) FWriter->Close(FComment);
    } catch (...) {
        ResetToClosed();
        throw;
    }
    ResetToClosed();
}

void TZipFile::ResetToClosed() {
    if (FWriter) {
        // Abandon runs before the peak is read and the writer released; the peak kept is the
        // largest over every writer.
        FWriter->Abandon();
        FPeakDeflateChunksInFlight = std::max(FPeakDeflateChunksInFlight, FWriter->PeakChunksInFlight());
        FWriter.reset();
    }
    FMode = zmClosed;
    FShared->Files.clear();
    FShared->LocalEntries.clear();
    FStream = nullptr;
    FFileStream.reset();
    FShared->Blocks.reset();
    FShared->ReadBuffer.reset();
    FLastFolder.clear();
    FLastModified.reset();
}

TZipReadBuffer& TZipFile::ReadBuffer() {
    // Made on first use over the current stream; ResetToClosed and a failed Open release it.
    if (!FShared->ReadBuffer) FShared->ReadBuffer = std::make_unique<TZipReadBuffer>(*FStream);
    return *FShared->ReadBuffer;
}

void TZipFile::SetCancel(const std::atomic<bool>* cancel) {
    FShared->Cancel = cancel;
}

bool TZipFile::Cancelled() const {
    // No flag set means never cancelled.
    return FShared->Cancel && FShared->Cancel->load();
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

// ---- TZipFile: properties

int TZipFile::FileCount() const {
    RequireOpen();
    return static_cast<int>(FShared->Files.size());
}

std::vector<std::string> TZipFile::FileNames() const {
    RequireOpen();
    std::vector<std::string> names;
    // Through the virtual GetFileName, so a subclass's decoding of names applies here too.
    for (int i = 0; i < static_cast<int>(FShared->Files.size()); ++i)
        names.push_back(GetFileName(i));
    return names;
}

std::vector<TZipHeader> TZipFile::FileInfos() const {
    RequireOpen();
    return FShared->Files;
}

// Checks only the index; callers check the mode.
const TZipHeader& TZipFile::Entry(int index) const {
    if (index < 0 || index >= static_cast<int>(FShared->Files.size()))
        throw EListError(Format("List index out of bounds (%d)", index));
    return FShared->Files[static_cast<size_t>(index)];
}

std::string TZipFile::GetFileName(int index) const {
    RequireOpen();
    const TZipHeader& header = Entry(index);
    return HeaderEncoding(header).GetString(header.FileName);
}

TZipHeader TZipFile::GetFileInfo(int index) const {
    RequireOpen();
    return Entry(index);
}

std::string TZipFile::GetFileComment(int index) const {
    RequireOpen();
    const TZipHeader& header = Entry(index);
    return HeaderEncoding(header).GetString(header.FileComment);
}

void TZipFile::SetFileComment(int index, const std::string& value) {
    RequireWriting();
    // Files is held by the shared state and may be changed; Entry only answers it read-only.
    TZipHeader& header = const_cast<TZipHeader&>(Entry(index));
    // The flag is set first because HeaderEncoding reads it to choose how the comment is encoded.
    header.Flag = FUTF8Support ? header.Flag | kFlagUtf8 : header.Flag & ~kFlagUtf8;
    header.FileComment = HeaderEncoding(header).GetBytes(value);
    // Cut to kMaxRecordBytes bytes, after encoding, so the 16-bit length field can hold the count.
    header.FileComment.resize(std::min(header.FileComment.size(), kMaxRecordBytes));
    header.FileCommentLength = static_cast<uint16_t>(header.FileComment.size());
}

std::string TZipFile::Comment() const {
    RequireOpen();
    return (FUTF8Support ? TZipEncoding::UTF8() : Encoding()).GetString(FComment);
}

void TZipFile::SetComment(const std::string& value) {
    RequireWriting();
    // The same choice of encoding as Comment, made by the current UTF-8 setting.
    FComment = (FUTF8Support ? TZipEncoding::UTF8() : Encoding()).GetBytes(value);
    FComment.resize(std::min(FComment.size(), kMaxRecordBytes));
}

void TZipFile::SetUTF8Support(bool value) {
    // Setting the value already held is allowed in any mode; only a change needs writing mode.
    if (value == FUTF8Support) return;
    RequireWriting();
    FUTF8Support = value;
}

const TZipEncoding& TZipFile::Encoding() const {
    return FEncoding ? *FEncoding : TZipEncoding::CodePage437();
}

const TZipEncoding& TZipFile::HeaderEncoding(const TZipHeader& header) const {
    return header.Flag & kFlagUtf8 ? TZipEncoding::UTF8() : Encoding();
}

void TZipFile::CheckFileName(const std::string& archiveFileName) const {
    // Only an empty name is refused here; the method is virtual, so a subclass can refuse more.
    if (archiveFileName.empty()) throw EZipException("File name must not be empty");
}

void TZipFile::NotifyProgress(int64_t position) {
    // Reported through the shared state's progress with this zip file as sender.
    FShared->Progress().Report(OnProgress, this, position);
}

} // namespace vx
