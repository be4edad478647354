/*
 * Wraps a TvxMemIniFile read as UTF-8. Each key access passes the current tree as the section
 * name, and writes stay in memory until SaveChanges writes the file out.
 */
#include "foundation/VX.OptionsFile.h"

#include "runtime/Encoding.h"
#include "runtime/Paths.h"

namespace vx {

TvxOptionsFile::TvxOptionsFile(const std::string& fileName, bool forceCreate)
    : FIniFile(std::make_unique<TvxMemIniFile>(fileName, &TEncoding::UTF8())), FFileName(fileName) {
    // Writing the still-empty contents makes the file exist from the start; an existing file is
    // left alone.
    if (forceCreate && !PathExists(fileName)) SaveChanges();
}

void TvxOptionsFile::SaveChanges() {
    FIniFile->UpdateFile();
}

bool TvxOptionsFile::ValueExists(const std::string& key) const {
    return FIniFile->ValueExists(FTree, key);
}

int32_t TvxOptionsFile::ReadInteger(const std::string& key, int32_t defaultValue) const {
    return FIniFile->ReadInteger(FTree, key, defaultValue);
}

std::string TvxOptionsFile::ReadString(const std::string& key, const std::string& defaultValue) const {
    return FIniFile->ReadString(FTree, key, defaultValue);
}

void TvxOptionsFile::WriteString(const std::string& key, const std::string& value) {
    FIniFile->WriteString(FTree, key, value);
}

} // namespace vx
