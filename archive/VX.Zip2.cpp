#include "archive/VX.Zip2.h"

#include "runtime/Paths.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx {

namespace {

// Whole-number percentage, halves rounded to the even neighbour; nothing to do counts as all done.
int32_t PercentOf(uint64_t done, uint64_t total) {
    if (total == 0) return 100;
    const double exact = std::min(static_cast<double>(done) / static_cast<double>(total) * 100.0, 100.0);
    double whole = std::floor(exact);
    const double fraction = exact - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int32_t>(whole);
}

bool IsFolder(const TvxFileListObject& item) {
    return (item.SearchRec.Attr & faDirectory) != 0;
}

uint64_t ListBytes(const TvxFileList& list) {
    uint64_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TvxFileListObject& item = list.Items(i);
        if (!IsFolder(item)) total += static_cast<uint64_t>(std::max<int64_t>(item.SearchRec.Size, 0));
    }
    return total;
}

} // namespace

TvxZip2::~TvxZip2() {
    Close();
}

bool TvxZip2::OpenLow(TStream& stream) {
    if (stream.Size() != 0 && !TZipFile::IsValid(stream)) return false;
    FStream = &stream;
    RenewZipFile();
    return true;
}

void TvxZip2::CloseLow() {
    FZipFile.reset();
    FStream = nullptr;
}

void TvxZip2::PrepareFolder(const std::string& folder) {
    if (FZipFile && !folder.empty()) ForceDirectories(folder);
}

// A folder opens as a file here but cannot be read, which the zip file would report as a damaged
// archive rather than as no archive.
bool TvxZip2::IsValidLow(const std::string& fileName) {
    return !DirectoryExists(fileName) && TZipFile::IsValid(fileName);
}

void TvxZip2::RenewZipFile() {
    FZipFile = std::make_unique<TZipFile>();
    FZipFile->OnProgress = [this](void*, const std::string& fileName, const TZipHeader&, int64_t position) {
        ZipProgress(fileName, position);
    };
}

void TvxZip2::ResetProgress(uint64_t total) {
    FAbort = false;
    FLastPercent = 0;
    FProgress = 0;
    FLastProgress = 0;
    FMaxProgress = total;
}

// The zip file reports positions from the file stream and from the (de)compressor, which may step back
// a little against each other; only a percentage above the last one is reported, so none repeats.
void TvxZip2::ZipProgress(const std::string& fileName, int64_t position) {
    FLastProgress = FProgress + static_cast<uint64_t>(std::max<int64_t>(position, 0));
    const int32_t percent = PercentOf(FLastProgress, FMaxProgress);
    if (percent <= FLastPercent) return;
    DoProgress(fileName, percent, FAbort);
    FLastPercent = percent;
}

void TvxZip2::EntryDone(const std::string& fileName, uint64_t size) {
    FProgress += size;
    ZipProgress(fileName, 0);
}

// ---- extraction

void TvxZip2::ExtractLow(const TvxFileMaskList& masks) {
    if (!FZipFile) return;
    RenewZipFile();
    FZipFile->Open(*FStream, zmRead);
    try {
        if (OnBeforeExtract()) OnBeforeExtract()(*FZipFile);
        const std::vector<TZipHeader> headers = FZipFile->FileInfos();
        std::vector<int> matching;
        uint64_t total = 0;
        for (int i = 0; i < static_cast<int>(headers.size()); ++i) {
            if (!masks.Matches(FZipFile->GetFileName(i))) continue;
            matching.push_back(i);
            total += headers[static_cast<size_t>(i)].UncompressedSize64();
        }
        ResetProgress(total);
        for (const int index : matching) {
            ExtractEntry(index, headers[static_cast<size_t>(index)]);
            if (FAbort) break;
        }
    } catch (...) {
        FZipFile->Close();
        throw;
    }
    FZipFile->Close();
}

void TvxZip2::ExtractEntry(int index, const TZipHeader& header) {
    // The zip file refuses a name that would leave the base folder with an error: an archive that
    // tries it is not one to install from.
    const std::string name = FZipFile->GetFileName(index);
    FZipFile->Extract(index, BaseDir(), true);
    EntryDone(CombinePath(BaseDir(), name), header.UncompressedSize64());
}

// ---- compression

void TvxZip2::AddFilesLow(const std::string& fileMask, bool recursive, bool storeOnly) {
    TvxFileList& list = storeOnly ? FFilesToStore : FFilesToAdd;
    list.AddSource(IncludeTrailingPathDelimiter(BaseDir()) + fileMask, faAnyFile, recursive);
}

void TvxZip2::CompressLow() {
    if (!FZipFile) return;
    RenewZipFile();
    const uint64_t total = ListBytes(FFilesToAdd) + ListBytes(FFilesToStore);
    FZipFile->Open(*FStream, zmWrite);
    ResetProgress(total);
    try {
        CompressList(FFilesToAdd, false);
        CompressList(FFilesToStore, true);
    } catch (...) {
        try {
            FZipFile->Close();
        } catch (const std::exception&) {
            // The first failure is the one to report.
        }
        throw;
    }
    FZipFile->Close();
}

void TvxZip2::CompressList(TvxFileList& list, bool storeAll) {
    while (list.Count() > 0 && !FAbort) {
        AddEntry(list.Items(0), storeAll);
        list.Delete(0);
    }
}

// Folders become folder entries (a name ending in "/"), which every reader takes for a folder.
void TvxZip2::AddEntry(const TvxFileListObject& item, bool storeAll) {
    const bool folder = IsFolder(item);
    const std::string name = folder ? ArchiveNameOf(item) + "/" : ArchiveNameOf(item);
    const bool store = folder || storeAll || InStoreDir(item.FullName);
    FZipFile->Add(item.FullName, name, store ? zcStored : zcDeflate);
    EntryDone(item.FullName, folder ? 0 : static_cast<uint64_t>(std::max<int64_t>(item.SearchRec.Size, 0)));
}

// The path below the base folder; a file collected before the base folder changed keeps its path
// below the folder it was found in, so that no entry name is absolute.
std::string TvxZip2::ArchiveNameOf(const TvxFileListObject& item) const {
    const std::string base = IncludeTrailingPathDelimiter(BaseDir());
    if (StartsWith(item.FullName, base)) return item.FullName.substr(base.size());
    return item.RelativeName();
}

bool TvxZip2::InStoreDir(const std::string& path) const {
    for (const std::string& folder : StoreDirNames())
        if (path.find("/" + folder + "/") != std::string::npos) return true;
    return false;
}

} // namespace vx
