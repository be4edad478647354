/*
 * Matches entry names against wildcard masks and implements the archive object over abstract Low
 * methods, which the zip implementation made by Create supplies. Every Open closes first and goes
 * through OpenStream, which sets the stream pointer only when OpenLow accepts the stream, so
 * Active() is true only after a successful open. Extract, add and compress calls do nothing while
 * no archive is open.
 */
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
    // For text "ab.c" and pattern "*.c": the "*" records its position, "a" and "b" fail against
    // "." and each restarts one character later, then "." and "c" match and the pattern is used
    // up, so the result is true.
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
    // Stars left at the end of the pattern match the empty rest of the text.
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

bool ZipWildcardMatch(std::string_view text, std::string_view pattern) {
    // Tested before the "*" shortcut, so "*" does not match an empty text.
    if (text.empty()) return pattern.empty();
    if (pattern == "*" || pattern == "*.*") return true;
    // Compared as UTF-32 so that "?" takes one code point, not one byte of a multi-byte character.
    return MatchRuns(Utf8ToUtf32(text), Utf8ToUtf32(pattern));
}

bool ZipEntryMatchesMask(std::string_view entryName, std::string_view mask) {
    // A folder entry such as "A/B/" loses its last "/" so that it splits into folder "A/" and name
    // "B".
    if (EndsWith(entryName, "/")) entryName.remove_suffix(1);
    const std::string name = AsciiUpper(entryName);
    const std::string upperMask = AsciiUpper(mask);
    const auto [nameFolder, nameFile] = SplitFolder(name);
    const auto [maskFolder, maskFile] = SplitFolder(upperMask);
    // A mask without a folder part matches the name part at any depth.
    if (!maskFolder.empty() && !ZipWildcardMatch(nameFolder, maskFolder)) return false;
    return ZipWildcardMatch(nameFile, maskFile);
}

TvxFileMaskList::TvxFileMaskList(std::string_view fileMask) {
    size_t start = 0;
    while (start < fileMask.size()) {
        // find returns npos for the last part, so min caps the end at the text size; start then
        // passes the size and the loop ends, which is why a trailing ":" adds no empty mask.
        const size_t colon = std::min(fileMask.find(':', start), fileMask.size());
        Add(AsciiLower(Trim(fileMask.substr(start, colon - start))));
        start = colon + 1;
    }
}

bool TvxFileMaskList::Matches(std::string_view entryName) const {
    for (const std::string& mask : *this)
        if (ZipEntryMatchesMask(entryName, mask)) return true;
    return false;
}

// ---- TvxZip

std::shared_ptr<TvxZip> TvxZip::Create() {
    return std::make_shared<TvxZip2>();
}

bool TvxZip::IsValid(const std::string& fileName) {
    // IsValidLow is protected, so it is called through a TvxZip reference, which this class's own
    // members may use.
    TvxZip2 zip;
    TvxZip& base = zip;
    return base.IsValidLow(fileName);
}

// The implementation closes itself while it still exists; what is left here is the owned stream.
TvxZip::~TvxZip() = default;

void TvxZip::SetBaseDir(const std::string& folder) {
    FBaseDir = folder;
    PrepareFolder(folder);
}

bool TvxZip::Open(const std::string& fileName, uint32_t mode) {
    // Stored first because Open(mode) opens FFileName.
    FFileName = fileName;
    return Open(mode);
}

bool TvxZip::Open(uint32_t mode) {
    // Releases any earlier archive, owned stream and gathered extract masks before the new open.
    Close();
    try {
        FOwnedStream = std::make_unique<TFileStream>(FFileName, mode);
    } catch (const std::exception&) {
        return false;
    }
    return OpenStream(*FOwnedStream);
}

bool TvxZip::Open(TStream& stream) {
    // A stream open has no file name, so none from an earlier open stays.
    FFileName.clear();
    Close();
    return OpenStream(stream);
}

bool TvxZip::OpenStream(TStream& stream) {
    bool opened = false;
    try {
        // An exception from OpenLow counts as a failed open.
        opened = OpenLow(stream);
    } catch (const std::exception&) {
        opened = false;
    }
    if (opened) {
        FStream = &stream;
    } else {
        // On failure Close releases the stream opened from the file name, leaving the object
        // closed.
        Close();
    }
    return opened;
}

void TvxZip::Close() {
    FExtractFileMask.clear();
    // The implementation lets go of the stream before the stream it may use is destroyed.
    CloseLow();
    FStream = nullptr;
    FOwnedStream.reset();
}

void TvxZip::AddExtractFileMask(const std::string& fileMask) {
    if (!FExtractFileMask.empty()) FExtractFileMask += ':';
    FExtractFileMask += fileMask;
}

void TvxZip::ExtractFiles() {
    // Moved out and then cleared, since a moved-from string's content is unspecified; the gathered
    // masks are dropped even when extraction throws.
    const std::string masks = std::move(FExtractFileMask);
    FExtractFileMask.clear();
    ExtractFiles(masks);
}

void TvxZip::ExtractFiles(const std::string& fileMask) {
    if (!Active()) return;
    ExtractLow(TvxFileMaskList(fileMask));
}

void TvxZip::AddFiles(const std::string& fileMask, bool storeOnly) {
    if (Active()) AddFilesLow(fileMask, false, storeOnly);
}

void TvxZip::AddFilesRecursive(const std::string& fileMask, bool storeOnly) {
    if (Active()) AddFilesLow(fileMask, true, storeOnly);
}

void TvxZip::CompressFiles() {
    if (Active()) CompressLow();
}

void TvxZip::DoProgress(const std::string& fileName, int32_t percent, bool& abort) {
    // Both receivers get the same abort flag, so either one can stop the operation.
    if (FOnFileProgress) FOnFileProgress(this, fileName, percent, abort);
    if (FOnProgress) FOnProgress(this, percent, abort);
}

} // namespace vx
