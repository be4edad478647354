#pragma once
// The export's temporary archive and the import's temporary folder, in the system temporary folder:
// named from the local time of the start, claimed while in use, and removed by a later run when the
// run that made them died (killed, crashed, the power lost).

#include "foundation/VX.FileClaim.h"
#include "runtime/Streams.h"

#include <memory>
#include <string>

namespace vx {

// The temporary names, from a local time stamp "yyyymmddhhnnss".
std::string ExportTempName(const std::string& stamp);
std::string ImportTempName(const std::string& stamp);
// Whether Name is one that the program gives: from a stamp, with "_" and a number after it when a
// name of that second was taken.
bool IsExportTempName(const std::string& Name);
bool IsImportTempName(const std::string& Name);

// The export's temporary archive, open for writing; claimed for as long as this lives.
struct TvxExportTemp {
    std::string Path;
    std::unique_ptr<TFileStream> Stream;
    TvxFileClaim Claim;
};
TvxExportTemp CreateExportTemp();

// The import's temporary folder; claimed for as long as this lives.
struct TvxImportTemp {
    std::string Path;
    TvxFileClaim Claim;
};
TvxImportTemp CreateImportTemp();

// Removes the temporary archives and folders that earlier runs left and no live process uses; answers
// how many.
int RemoveAbandonedTransferTemps();

} // namespace vx
