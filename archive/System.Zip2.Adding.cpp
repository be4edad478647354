// Entries added to a zip file open for writing: their headers as the zip file names them, handed to its
// writer.

#include "archive/System.Zip2.Internal.h"
#include "archive/System.Zip2.Writer.h"

#include "runtime/Paths.h"

#include <filesystem>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

namespace vx {

using namespace zipdetail;

namespace {

// A memory stream set to the given vector's data and size, so a TBytes can be added through the
// stream overload at 210.
class TBytesView : public TMemoryStream {
  public:
    explicit TBytesView(const TBytes& bytes) {
        SetPointer(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    }
};

// The count of processors this process may run on, at least 1. An affinity mask of 4 out of 16
// processors gives 4. If the mask cannot be read, hardware_concurrency is used instead, and its 0
// for "unknown" becomes 1.
int UsableProcessors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

// A count of 0 or less means one thread for each usable processor. When a writer exists, it gets
// the new count at once.
void TZipFile::SetDeflateThreads(int threads) {
    FDeflateThreads = threads > 0 ? threads : UsableProcessors();
    if (FWriter) FWriter->SetThreads(FDeflateThreads);
}

void TZipFile::Flush() {
    if (FWriter) FWriter->Flush();
}

// The higher of the peak kept in the zip file and the current writer's own peak; with no writer,
// only the kept one.
int TZipFile::PeakDeflateChunksInFlight() const {
    return FWriter ? std::max(FPeakDeflateChunksInFlight, FWriter->PeakChunksInFlight())
                   : FPeakDeflateChunksInFlight;
}

// ---- TZipFile: adding entries

TZipHeader TZipFile::NewLocalHeader(const std::string& archiveFileName, TZipCompression compression,
                                    uint32_t posixMode, uint32_t dosTime) const {
    TZipHeader header;
    header.MadeByVersion = kMadeByUnix;
    header.Flag = FUTF8Support ? kFlagUtf8 : 0;
    header.CompressionMethod = compression;
    // The Unix mode sits in the upper 16 bits, as made-by Unix expects: 0100644 (a regular file,
    // rw-r--r--) gives 0x81A40000.
    header.ExternalAttributes = posixMode << 16;
    header.ModifiedDateTime = dosTime;
    header.FileName = HeaderEncoding(header).GetBytes(archiveFileName);
    // The length field holds at most 65535.
    header.FileNameLength = Clamp16(header.FileName.size());
    return header;
}

// A path that stat cannot find gives a null info. AddFile then treats the path as a file, with
// mode, size and time all zero.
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
    // The checks run before CurrentFile is set. From there on, TClearCurrent empties the current
    // file and header on every exit, including the cancel below and exceptions.
    CheckFileName(fileName);
    RequireWriting();
    TMethodRef method = RequireMethod(compression);
    FShared->CurrentFile = fileName;
    TClearCurrent clear(FShared->CurrentFile, FShared->CurrentHeader);

    if (Cancelled()) return;

    struct stat examined {};
    if (info) examined = *info;
    TZipWriter::TFileEntry entry;
    entry.FileName = fileName;
    if (info && S_ISDIR(examined.st_mode))
        entry.Folder = std::make_unique<TMemoryStream>();
    else
        entry.Source = std::make_unique<TFileStreamProgress>(*this, fileName, fmOpenRead);
    // Deflation is handed to the deflater only with a parallel writer, a regular file known from
    // stat and a method with RawDeflate.
    entry.ByDeflater = FWriter->Parallel() && info && S_ISREG(examined.st_mode) && method->RawDeflate;
    entry.Method = std::move(method);
    // A negative st_size counts as 0.
    entry.Size = static_cast<uint64_t>(std::max<int64_t>(0, examined.st_size));
    // With no archive name, the last path component is used. Its trailing delimiter is removed
    // first, so "/a/photos/" gives "photos".
    const std::string name =
        archiveFileName.empty() ? ExtractFileName(ExcludeTrailingPathDelimiter(fileName)) : archiveFileName;
    entry.Header = NewLocalHeader(name, compression, examined.st_mode, DosDateTimeOf(examined.st_mtime));
    FWriter->AddFile(std::move(entry));
}

void TZipFile::Add(const TBytes& data, const std::string& archiveFileName, TZipCompression compression) {
    TBytesView source(data);
    Add(source, archiveFileName, compression, 0);
}

void TZipFile::Add(TStream& data, const std::string& archiveFileName, TZipCompression compression,
                   uint32_t posixMode) {
    // The checks run here because the header overload at 219 only requires writing.
    // RequireMethod's result is dropped; it is called only so that it raises for an unregistered
    // method.
    CheckFileName(archiveFileName);
    RequireWriting();
    RequireMethod(compression);
    // Stream entries take the current time as their modified time.
    Add(data, NewLocalHeader(archiveFileName, compression, posixMode, DosDateTimeOf(::time(nullptr))),
        nullptr);
}

void TZipFile::Add(TStream& data, TZipHeader localHeader, TZipHeader* centralHeader) {
    RequireWriting();
    FWriter->Add(data, nullptr, std::move(localHeader), centralHeader);
}

void TZipFile::ZipDirectoryContents(const std::string& zipFileName, const std::string& path,
                                    TZipCompression compression, const TZipProgressEvent& zipProgress) {
    ZipDirectoryContents(zipFileName, path, compression, nullptr, zipProgress);
}

void TZipFile::ZipDirectoryContents(const std::string& zipFileName, const std::string& path,
                                    TZipCompression compression, const TZipEncoding* encoding,
                                    const TZipProgressEvent& zipProgress) {
    // The old archive is deleted and the folder listed before the new archive is opened, so an
    // archive inside the folder is never listed into itself. Any listing error ends the loop and
    // raises EInOutError.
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
