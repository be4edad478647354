#pragma once
// The export's temporary archive and the import's temporary folder, in the system temporary folder:
// named from the local time of the start, recorded in the part journal while in use, and removed by a
// later run when the run that made them died (killed, crashed), as are the parts of profiles it was
// installing and of archives it was writing. Only what a record names goes: a file named like these
// that the program did not make stays. Each is named in its record, out on the disk, before it is made;
// killed (or after a power loss) before its identity was written, it goes only while empty.

#include "foundation/VX.PartRecord.h"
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
    TvxExportTemp(std::string path, std::unique_ptr<TFileStream> stream, TvxPartRecord record);
    ~TvxExportTemp();
    TvxExportTemp(const TvxExportTemp&) = delete;
    TvxExportTemp& operator=(const TvxExportTemp&) = delete;

    const std::string& Path() const { return FPath; }
    TFileStream& Stream() { return *FStream; }
    void CloseStream() { FStream.reset(); }

  private:
    std::string FPath;
    std::unique_ptr<TFileStream> FStream;
    TvxPartRecord FRecord;
};
TvxExportTemp CreateExportTemp();

// The import's temporary folder; claimed, and removed with all it holds when this goes.
class TvxImportTemp {
  public:
    TvxImportTemp(std::string path, TvxPartRecord record);
    ~TvxImportTemp();
    TvxImportTemp(const TvxImportTemp&) = delete;
    TvxImportTemp& operator=(const TvxImportTemp&) = delete;

    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
    TvxPartRecord FRecord;
};
TvxImportTemp CreateImportTemp();

// Settles what earlier runs recorded and no live process uses: temporary archives and folders, parts of
// archives, and the parts of the profiles they were installing (a profile whose settings were ready
// when its run died is finished); answers how many records it settled.
int RemoveAbandonedTransferTemps();

} // namespace vx
