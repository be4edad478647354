#include "archive/VX.Zip.h"

#include "archive/VX.Zip2.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <utility>

namespace vx {

// ---- masks

namespace {

// Greedy match with one backtracking point: the last "*" seen takes one more character whenever the
// rest fails.
bool MatchRuns(std::u32string_view text, std::u32string_view pattern) {
    size_t t = 0;
    size_t p = 0;
    size_t star = std::u32string_view::npos;
    size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::u32string_view::npos) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

// The folder part up to and including the last "/", and the rest.
std::pair<std::string_view, std::string_view> SplitFolder(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {{}, path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

} // namespace

bool ZipWildcardMatch(std::string_view Text, std::string_view Pattern) {
    if (Text.empty()) return Pattern.empty();
    if (Pattern == "*" || Pattern == "*.*") return true;
    return MatchRuns(Utf8ToUtf32(Text), Utf8ToUtf32(Pattern));
}

bool ZipEntryMatchesMask(std::string_view EntryName, std::string_view Mask) {
    if (EndsWith(EntryName, "/")) EntryName.remove_suffix(1);
    const std::string name = AsciiUpper(EntryName);
    const std::string mask = AsciiUpper(Mask);
    const auto [nameFolder, nameFile] = SplitFolder(name);
    const auto [maskFolder, maskFile] = SplitFolder(mask);
    if (!maskFolder.empty() && !ZipWildcardMatch(nameFolder, maskFolder)) return false;
    return ZipWildcardMatch(nameFile, maskFile);
}

TvxFileMaskList::TvxFileMaskList(std::string_view FileMask) {
    size_t start = 0;
    while (start < FileMask.size()) {
        const size_t colon = std::min(FileMask.find(':', start), FileMask.size());
        Add(AsciiLower(Trim(FileMask.substr(start, colon - start))));
        start = colon + 1;
    }
}

bool TvxFileMaskList::Matches(std::string_view EntryName) const {
    for (const std::string& mask : *this)
        if (ZipEntryMatchesMask(EntryName, mask)) return true;
    return false;
}

// ---- TvxZip

std::shared_ptr<TvxZip> TvxZip::Create() {
    return std::make_shared<TvxZip2>();
}

bool TvxZip::IsValid(const std::string& FileName) {
    TvxZip2 zip;
    TvxZip& base = zip;
    return base.IsValidLow(FileName);
}

// The implementation closes itself while it still exists; what is left here is the owned stream.
TvxZip::~TvxZip() = default;

void TvxZip::SetBaseDir(const std::string& Folder) {
    FBaseDir = Folder;
    PrepareFolder(Folder);
}

bool TvxZip::Open(const std::string& FileName, uint32_t Mode) {
    FFileName = FileName;
    return Open(Mode);
}

bool TvxZip::Open(uint32_t Mode) {
    Close();
    try {
        FOwnedStream = std::make_unique<TFileStream>(FFileName, Mode);
    } catch (const std::exception&) {
        return false;
    }
    return OpenStream(*FOwnedStream);
}

bool TvxZip::Open(TStream& Stream) {
    FFileName.clear();
    Close();
    return OpenStream(Stream);
}

bool TvxZip::OpenStream(TStream& Stream) {
    bool opened = false;
    try {
        opened = OpenLow(Stream);
    } catch (const std::exception&) {
        opened = false;
    }
    if (opened) {
        FStream = &Stream;
    } else {
        Close();
    }
    return opened;
}

void TvxZip::Close() {
    FExtractFileMask.clear();
    CloseLow();
    FStream = nullptr;
    FOwnedStream.reset();
}

void TvxZip::AddExtractFileMask(const std::string& FileMask) {
    if (!FExtractFileMask.empty()) FExtractFileMask += ':';
    FExtractFileMask += FileMask;
}

void TvxZip::ExtractFiles() {
    const std::string masks = std::move(FExtractFileMask);
    FExtractFileMask.clear();
    ExtractFiles(masks);
}

void TvxZip::ExtractFiles(const std::string& FileMask) {
    if (!Active()) return;
    ExtractLow(TvxFileMaskList(FileMask));
}

void TvxZip::AddFiles(const std::string& FileMask, bool StoreOnly) {
    if (Active()) AddFilesLow(FileMask, false, StoreOnly);
}

void TvxZip::AddFilesRecursive(const std::string& FileMask, bool StoreOnly) {
    if (Active()) AddFilesLow(FileMask, true, StoreOnly);
}

void TvxZip::CompressFiles() {
    if (Active()) CompressLow();
}

void TvxZip::DoProgress(const std::string& FileName, int32_t Percent, bool& Abort) {
    if (FOnFileProgress) FOnFileProgress(this, FileName, Percent, Abort);
    if (FOnProgress) FOnProgress(this, Percent, Abort);
}

} // namespace vx
