/*
 * Wraps the POSIX searcher: the constructor starts the search at once and records in FFound
 * whether a first entry exists. FindNext advances, and after FindClose it always answers false.
 * The time stamps are converted from the Unix seconds kept in the record.
 */
#include "foundation/VX.FileSearch.h"

#include "foundation/VX.FileSearch.Posix.h"

namespace vx {

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The next search starts after the inserted text, so a replacement that contains from is not
    // replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TvxFileSearch::TvxFileSearch(const std::string& path, uint32_t attr)
    : FSearcher(std::make_unique<TPosixFileSearch>()) {
    FFound = FSearcher->FindFirst(ReplaceAll(path, "*.*", "*"), attr, FSearchRec) == 0;
}

TvxFileSearch::~TvxFileSearch() {
    FindClose();
}

bool TvxFileSearch::FindNext() {
    FFound = FSearcher && FSearcher->FindNext(FSearchRec) == 0;
    return FFound;
}

void TvxFileSearch::FindClose() {
    if (!FSearcher) return;
    FSearcher->FindClose();
    FSearcher.reset();
}

TDateTime TvxFileSearch::TimeStamp() const {
    return UTCToLocal(UnixToDateTime(FSearchRec.Time));
}

TDateTime TvxFileSearch::TimeStampUTC() const {
    // The UTC value is derived back from the local one, not taken straight from the record.
    return LocalToUTC(TimeStamp());
}

TvxSearchRec TvxFileSearch::SearchRec() const {
    return TvxSearchRec{FSearchRec.Size, FSearchRec.Attr, FSearchRec.Name, TimeStamp(), TimeStampUTC()};
}

} // namespace vx
