#include "archive/VX.TransferTemporaries.h"

#include "archive/VX.ProfileTransferUtils.h"
#include "foundation/VX.PartFile.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#include <cctype>
#include <cerrno>
#include <string_view>
#include <utility>

namespace vx {

namespace {

constexpr std::string_view kExportHead = "VSProfileExport_";
constexpr std::string_view kExportTail = ".vsprofile";
constexpr std::string_view kImportHead = "VSProfileImport_";
constexpr size_t kStampLength = 14;

std::string LocalStamp() {
    return FormatDateTime("yyyymmddhhnnss", Now());
}

// The n-th name of a second: the stamp, then stamp_1, stamp_2 ...
std::string StampNumbered(const std::string& stamp, int n) {
    return n == 0 ? stamp : stamp + "_" + std::to_string(n);
}

bool AllDigits(std::string_view text) {
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return !text.empty();
}

// A stamp, optionally followed by "_" and a number.
bool IsNumberedStamp(std::string_view text) {
    if (text.size() < kStampLength || !AllDigits(text.substr(0, kStampLength))) return false;
    const std::string_view rest = text.substr(kStampLength);
    return rest.empty() || (rest.front() == '_' && AllDigits(rest.substr(1)));
}

} // namespace

std::string ExportTempName(const std::string& stamp) {
    return std::string(kExportHead) + stamp + std::string(kExportTail);
}

std::string ImportTempName(const std::string& stamp) {
    return std::string(kImportHead) + stamp;
}

bool IsExportTempName(const std::string& name) {
    const std::string_view view(name);
    return view.size() > kExportHead.size() + kExportTail.size() && view.starts_with(kExportHead) &&
           view.ends_with(kExportTail) &&
           IsNumberedStamp(
               view.substr(kExportHead.size(), view.size() - kExportHead.size() - kExportTail.size()));
}

bool IsImportTempName(const std::string& name) {
    const std::string_view view(name);
    return view.starts_with(kImportHead) && IsNumberedStamp(view.substr(kImportHead.size()));
}

TvxExportTemp::TvxExportTemp(std::string path, std::unique_ptr<TFileStream> stream, TvxFileClaim claim)
    : FPath(std::move(path)), FStream(std::move(stream)), FClaim(std::move(claim)) {}

TvxExportTemp::~TvxExportTemp() {
    FStream.reset();
    DeleteFile(FPath);
}

TvxImportTemp::TvxImportTemp(std::string path, TvxFileClaim claim)
    : FPath(std::move(path)), FClaim(std::move(claim)) {}

TvxImportTemp::~TvxImportTemp() {
    DeleteDirectoryTree(FPath);
}

// Made exclusively, so that two exports started in the same second each get their own file; a file
// that a sweep took for abandoned before the claim held is left to it, and the next name is tried.
TvxExportTemp CreateExportTemp() {
    const std::string stamp = LocalStamp();
    const std::string folder = GetTempDirectory();
    for (int n = 0;; ++n) {
        std::string path = folder + ExportTempName(StampNumbered(stamp, n));
        std::unique_ptr<TFileStream> stream;
        try {
            stream = std::make_unique<TFileStream>(path, fmCreate | fmExclusive, 0600);
        } catch (const EFCreateError&) {
            if (!PathExists(path, false) || n >= 1000) throw;
            continue;
        }
        TvxFileClaim claim;
        if (claim.Claim(stream->Handle(), path))
            return TvxExportTemp(std::move(path), std::move(stream), std::move(claim));
    }
}

TvxImportTemp CreateImportTemp() {
    const std::string stamp = LocalStamp();
    const std::string folder = GetTempDirectory();
    ForceDirectories(folder);
    for (int n = 0;; ++n) {
        std::string path = folder + ImportTempName(StampNumbered(stamp, n));
        TvxFileClaim claim;
        if (CreateClaimedFolder(path, 0700, claim)) return TvxImportTemp(std::move(path), std::move(claim));
        if (errno != EEXIST || n >= 1000)
            throw EInOutError(
                Format("Cannot create folder \"%s\". %s", path.c_str(), SysErrorMessage(errno).c_str()));
    }
}

int RemoveAbandonedTransferTemps() {
    int removed = RemoveUnclaimed(GetTempDirectory(), [](const std::string& name, bool isFolder) {
        return isFolder ? IsImportTempName(name) : IsExportTempName(name);
    });
    removed += TvxPartFolder::RemoveStaleParts(TvxProfilesMgr::ImportedDataRoot());
    for (int32_t version = 0; version < VSVersionCount; ++version)
        removed += TvxPartFile::RemoveStalePartsIn(TvxProfilesMgr::DirectoryForVersionIndex(version));
    return removed;
}

} // namespace vx
