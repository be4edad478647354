#include "foundation/VX.FileDirUtils.h"

#include "runtime/Paths.h"

namespace vx {

std::string GetSharedFolderPath() {
    return IncludeTrailingPathDelimiter(GetSystemDirectoryPath(vxUsersDirectory, vxLocalDomain)) + "Shared/";
}

std::string RemoveFileExt(const std::string& path) {
    return path.substr(0, path.size() - ExtractFileExt(path).size());
}

std::string ExtractFileNameNoExt(const std::string& path) {
    return RemoveFileExt(ExtractFileName(path));
}

bool FileMove(const std::string& source, const std::string& dest) {
    // rename replaces an existing dest in one step, so a move that fails leaves dest as it was.
    return !source.empty() && !dest.empty() && RenameFile(source, dest);
}

bool FileFlush([[maybe_unused]] int handle) {
    return true;
}

} // namespace vx
