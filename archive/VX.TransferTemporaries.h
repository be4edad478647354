#pragma once
// The export's temporary archive and the import's temporary folder, in the system temporary folder:
// named from the local time of the start, claimed while in use, and removed by a later run when the
// run that made them died (killed, crashed, the power lost), as are the parts of profiles it was
// installing.

#include "foundation/VX.FileClaim.h"
#include "runtime/Streams.h"

#include <memory>
#include <string>

namespace vx {

// The temporary names, from a local time stamp "yyyymmddhhnnss".
std::string ExportTempName(const std::string& stamp);
std::string ImportTempName(const std::string& stamp);
// Whether name is one that the program gives: from a stamp, with "_" and a number after it when a
// name of that second was taken.
bool IsExportTempName(const std::string& name);
bool IsImportTempName(const std::string& name);

// The export's temporary archive, open for writing until CloseStream; claimed, and removed when this
// goes, whatever ended the export.
class TvxExportTemp {
  public:
    TvxExportTemp(std::string path, std::unique_ptr<TFileStream> stream, TvxFileClaim claim);
    ~TvxExportTemp();
    TvxExportTemp(const TvxExportTemp&) = delete;
    TvxExportTemp& operator=(const TvxExportTemp&) = delete;

    const std::string& Path() const { return FPath; }
    TFileStream& Stream() { return *FStream; }
    void CloseStream() { FStream.reset(); }

  private:
    std::string FPath;
    std::unique_ptr<TFileStream> FStream;
    TvxFileClaim FClaim;
};
TvxExportTemp CreateExportTemp();

// The import's temporary folder; claimed, and removed with all it holds when this goes.
class TvxImportTemp {
  public:
    TvxImportTemp(std::string path, TvxFileClaim claim);
    ~TvxImportTemp();
    TvxImportTemp(const TvxImportTemp&) = delete;
    TvxImportTemp& operator=(const TvxImportTemp&) = delete;

    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
    TvxFileClaim FClaim;
};
TvxImportTemp CreateImportTemp();

// Removes what earlier runs left and no live process uses: temporary archives and folders, and the
// parts of the profiles they were installing (data folders and settings files); answers how many.
int RemoveAbandonedTransferTemps();

} // namespace vx
