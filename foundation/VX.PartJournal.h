#pragma once
// The folder of the part journal (foundation/VX.PartRecord.h): $XDG_STATE_HOME/vesperan-transfer/parts,
// else ~/.local/state/vesperan-transfer/parts. It is used only as a real folder of the user's, opened
// without following links and private to the user; one that another user made (root running with the
// user's HOME) or that is a link is left as it is and the user's own journal goes beside it, in
// vesperan-transfer.UID/parts. Root makes each folder it needs owned as the folder it is made in, so
// that running with another user's HOME (sudo -E) leaves nothing there that locks that user out.

#include <string>
#include <vector>

namespace vx {

class TvxJournalFolder {
  public:
    TvxJournalFolder() = default;
    TvxJournalFolder(int handle, std::string path) : FHandle(handle), FPath(std::move(path)) {}
    ~TvxJournalFolder();
    TvxJournalFolder(TvxJournalFolder&& other) noexcept;
    TvxJournalFolder& operator=(TvxJournalFolder&& other) noexcept;
    TvxJournalFolder(const TvxJournalFolder&) = delete;
    TvxJournalFolder& operator=(const TvxJournalFolder&) = delete;

    // The open folder; below 0 when there is none yet.
    int Handle() const { return FHandle; }
    // With a trailing "/".
    const std::string& Path() const { return FPath; }

  private:
    int FHandle = -1;
    std::string FPath;
};

// The journal, made where missing; raises EFCreateError saying that the program's journal is the cause,
// where it is and what to do.
TvxJournalFolder OpenPartJournal();
// The journals there are and can be used, the standard one first; none is made.
std::vector<TvxJournalFolder> ExistingPartJournals();
// The path OpenPartJournal uses, with nothing made.
std::string PartJournalFolder();

// The error for what cannot be done in the journal at path: the cause and what to do.
[[noreturn]] void FailWithPartJournal(const std::string& path, int error);

} // namespace vx
