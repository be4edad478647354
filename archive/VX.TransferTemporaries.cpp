/*
 * Names, makes and removes the export's temporary archive and the import's temporary folder. A
 * name is a fixed head, a 14-character local stamp and, when that name was taken, "_" and a
 * number; the IsExportTempName and IsImportTempName checks accept only that shape. Each Create
 * function walks stamp, stamp_1, stamp_2 and so on, names the path in a part record before making
 * it, and adds the made item's identity after. The temp objects remove their item when destroyed,
 * and RemoveAbandonedTransferTemps hands records left by earlier runs to SettleAbandonedRecords
 * with SettleInstallRecord.
 */
#include "archive/VX.TransferTemporaries.h"

#include "archive/VX.ProfileInstallCommit.h"
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#include <cctype>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace vx {

namespace {

constexpr std::string_view kExportHead = "VSProfileExport_";
constexpr std::string_view kExportTail = ".vsprofile";
constexpr std::string_view kImportHead = "VSProfileImport_";
// The length of the "yyyymmddhhnnss" output: 4 + 5 × 2 = 14 characters.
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
    // An empty text is not all digits, so a name ending in "_" with no number after it is refused.
    return !text.empty();
}

// A stamp, optionally followed by "_" and a number.
bool IsNumberedStamp(std::string_view text) {
    // For 14 digits followed by "_3", the first 14 characters are checked as digits and the rest
    // "_3" as "_" plus digits; 13 digits, or "_x" after the stamp, fail.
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
    // The size test comes first so that head and tail cannot overlap, which keeps the middle
    // length from wrapping below zero.
    return view.size() > kExportHead.size() + kExportTail.size() && view.starts_with(kExportHead) &&
           view.ends_with(kExportTail) &&
           IsNumberedStamp(
               view.substr(kExportHead.size(), view.size() - kExportHead.size() - kExportTail.size()));
}

bool IsImportTempName(const std::string& name) {
    const std::string_view view(name);
    return view.starts_with(kImportHead) && IsNumberedStamp(view.substr(kImportHead.size()));
}

TvxExportTemp::TvxExportTemp(std::string path, std::unique_ptr<TFileStream> stream, TvxPartRecord record)
    : FPath(std::move(path)), FStream(std::move(stream)), FRecord(std::move(record)) {}

TvxExportTemp::~TvxExportTemp() {
    // The stream is closed before the file is deleted.
    FStream.reset();
    DeleteFile(FPath);
}

TvxImportTemp::TvxImportTemp(std::string path, TvxPartRecord record)
    : FPath(std::move(path)), FRecord(std::move(record)) {}

// What the archive brought may hold read-only folders. A folder that stays keeps its record, so that a
// later run removes it.
TvxImportTemp::~TvxImportTemp() {
    if (!RemoveOwnFolderTree(FPath)) FRecord.LeaveForLaterRun();
}

// Made exclusively, so that two exports started in the same second each get their own file.
TvxExportTemp CreateExportTemp() {
    const std::string stamp = LocalStamp();
    const std::string folder = GetTempDirectory();
    TvxPartRecord record;
    for (int n = 0;; ++n) {
        std::string path = folder + ExportTempName(StampNumbered(stamp, n));
        // Taken names are skipped only up to n = 1000; from then on creation is tried anyway, so
        // it throws instead of looping forever.
        if (PathExists(path, false) && n < 1000) continue;
        // Named before creation so that a run killed right after making the file still leaves a
        // record of it.
        record.AddBeforeMaking(kRecordedFile, path);
        std::unique_ptr<TFileStream> stream;
        try {
            stream = std::make_unique<TFileStream>(path, fmCreate | fmExclusive, 0600);
        } catch (const EFCreateError&) {
            // A create error while the path now exists means another process took the name after
            // the check, so the next number is tried; with no file at the path the error is
            // something else and is passed on.
            if (!PathExists(path, false) || n >= 1000) throw;
            continue;
        }
        try {
            // The identity comes from the open handle, so the record names the very file made; if
            // recording fails, the file is deleted and the error passed on.
            record.Add(kRecordedFile, path, IdentityOfHandle(stream->Handle()));
        } catch (...) {
            DeleteFile(path);
            throw;
        }
        return TvxExportTemp(std::move(path), std::move(stream), std::move(record));
    }
}

TvxImportTemp CreateImportTemp() {
    const std::string stamp = LocalStamp();
    const std::string folder = GetTempDirectory();
    // mkdir needs the parent to exist, so the temporary folder and its missing parents are made
    // first.
    ForceDirectories(folder);
    TvxPartRecord record;
    for (int n = 0;; ++n) {
        std::string path = folder + ImportTempName(StampNumbered(stamp, n));
        if (PathExists(path, false) && n < 1000) continue;
        record.AddBeforeMaking(kRecordedFolder, path);
        // Fails with EEXIST when another process made this name after the check; the loop then
        // tries the next number.
        if (::mkdir(path.c_str(), 0700) == 0) {
            try {
                record.Add(kRecordedFolder, path, IdentityOfPath(path));
            } catch (...) {
                ::rmdir(path.c_str());
                throw;
            }
            return TvxImportTemp(std::move(path), std::move(record));
        }
        // errno is read right after the failed mkdir; any other error, or reaching number 1000,
        // ends the search with the system's message.
        if (errno != EEXIST || n >= 1000)
            throw EInOutError(
                Format("Cannot create folder \"%s\". %s", path.c_str(), SysErrorMessage(errno).c_str()));
    }
}

int RemoveAbandonedTransferTemps() {
    return SettleAbandonedRecords(SettleInstallRecord);
}

} // namespace vx
