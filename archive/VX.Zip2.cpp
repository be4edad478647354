#include "archive/VX.Zip2.h"

#include "runtime/Paths.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx {

namespace {

// Whole-number percentage, halves rounded to the even neighbour; nothing to do counts as all done.
int32_t PercentOf(uint64_t Done, uint64_t Total) {
    if (Total == 0) return 100;
    const double exact = std::min(static_cast<double>(Done) / static_cast<double>(Total) * 100.0, 100.0);
    double whole = std::floor(exact);
    const double fraction = exact - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int32_t>(whole);
}

bool IsFolder(const TvxFileListObject& Item) {
    return (Item.SearchRec.Attr & faDirectory) != 0;
}

uint64_t ListBytes(const TvxFileList& List) {
    uint64_t total = 0;
    for (int i = 0; i < List.Count(); ++i) {
        const TvxFileListObject& item = List.Items(i);
        if (!IsFolder(item)) total += static_cast<uint64_t>(std::max<int64_t>(item.SearchRec.Size, 0));
    }
    return total;
}

} // namespace

TvxZip2::~TvxZip2() {
    Close();
}

bool TvxZip2::OpenLow(TStream& Stream) {
    if (Stream.Size() != 0 && !TZipFile::IsValid(Stream)) return false;
    FStream = &Stream;
    RenewZipFile();
    return true;
}

void TvxZip2::CloseLow() {
    FZipFile.reset();
    FStream = nullptr;
}

void TvxZip2::PrepareFolder(const std::string& Folder) {
    if (FZipFile && !Folder.empty()) ForceDirectories(Folder);
}

// A folder opens as a file here but cannot be read, which the zip file would report as a damaged
// archive rather than as no archive.
bool TvxZip2::IsValidLow(const std::string& FileName) {
    return !DirectoryExists(FileName) && TZipFile::IsValid(FileName);
}

void TvxZip2::RenewZipFile() {
    FZipFile = std::make_unique<TZipFile>();
    FZipFile->OnProgress = [this](void*, const std::string& FileName, const TZipHeader&, int64_t Position) {
        ZipProgress(FileName, Position);
    };
}

void TvxZip2::ResetProgress(uint64_t Total) {
    FAbort = false;
    FLastPercent = 0;
    FProgress = 0;
    FLastProgress = 0;
    FMaxProgress = Total;
}

// The zip file reports positions from the file stream and from the (de)compressor, which may step back
// a little against each other; only a percentage above the last one is reported, so none repeats.
void TvxZip2::ZipProgress(const std::string& FileName, int64_t Position) {
    FLastProgress = FProgress + static_cast<uint64_t>(std::max<int64_t>(Position, 0));
    const int32_t percent = PercentOf(FLastProgress, FMaxProgress);
    if (percent <= FLastPercent) return;
    DoProgress(FileName, percent, FAbort);
    FLastPercent = percent;
}

void TvxZip2::EntryDone(const std::string& FileName, uint64_t Size) {
    FProgress += Size;
    ZipProgress(FileName, 0);
}

// ---- extraction

void TvxZip2::ExtractLow(const TvxFileMaskList& Masks) {
    if (!FZipFile) return;
    RenewZipFile();
    FZipFile->Open(*FStream, zmRead);
    try {
        const std::vector<TZipHeader> headers = FZipFile->FileInfos();
        std::vector<int> matching;
        uint64_t total = 0;
        for (int i = 0; i < static_cast<int>(headers.size()); ++i) {
            if (!Masks.Matches(FZipFile->GetFileName(i))) continue;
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

void TvxZip2::ExtractEntry(int Index, const TZipHeader& Header) {
    // The zip file refuses a name that would leave the base folder with an error: an archive that
    // tries it is not one to install from.
    const std::string name = FZipFile->GetFileName(Index);
    FZipFile->Extract(Index, BaseDir(), true);
    EntryDone(CombinePath(BaseDir(), name), Header.UncompressedSize64());
}

// ---- compression

void TvxZip2::AddFilesLow(const std::string& FileMask, bool Recursive, bool StoreOnly) {
    TvxFileList& list = StoreOnly ? FFilesToStore : FFilesToAdd;
    list.AddSource(IncludeTrailingPathDelimiter(BaseDir()) + FileMask, faAnyFile, Recursive);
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

void TvxZip2::CompressList(TvxFileList& List, bool StoreAll) {
    while (List.Count() > 0 && !FAbort) {
        AddEntry(List.Items(0), StoreAll);
        List.Delete(0);
    }
}

// Folders become folder entries (a name ending in "/"), which every reader takes for a folder.
void TvxZip2::AddEntry(const TvxFileListObject& Item, bool StoreAll) {
    const bool folder = IsFolder(Item);
    const std::string name = folder ? ArchiveNameOf(Item) + "/" : ArchiveNameOf(Item);
    const bool store = folder || StoreAll || InStoreDir(Item.FullName);
    FZipFile->Add(Item.FullName, name, store ? zcStored : zcDeflate);
    EntryDone(Item.FullName, folder ? 0 : static_cast<uint64_t>(std::max<int64_t>(Item.SearchRec.Size, 0)));
}

// The path below the base folder; a file collected before the base folder changed keeps its path
// below the folder it was found in, so that no entry name is absolute.
std::string TvxZip2::ArchiveNameOf(const TvxFileListObject& Item) const {
    const std::string base = IncludeTrailingPathDelimiter(BaseDir());
    if (StartsWith(Item.FullName, base)) return Item.FullName.substr(base.size());
    return Item.RelativeName();
}

bool TvxZip2::InStoreDir(const std::string& Path) const {
    for (const std::string& folder : StoreDirNames())
        if (Path.find("/" + folder + "/") != std::string::npos) return true;
    return false;
}

} // namespace vx
