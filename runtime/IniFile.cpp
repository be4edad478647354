/*
 * Keeps an INI file's sections in a vector in file order, each with a vector of keys, plus hash
 * maps from case-folded names to vector positions for lookups. Reading goes through FindKey,
 * section map first, then key map. Writing goes through AddSection and try_emplace, so a name
 * keeps its first spelling and position and later writes change only the value. Erasing shifts the
 * vectors, so RemoveFromIndex renumbers the maps to keep each stored position equal to its
 * element's index. Loading and saving go through TStringList.
 */
#include "runtime/IniFile.h"

#include "runtime/Utf.h"

#include <cerrno>
#include <sys/stat.h>

namespace vx {

namespace {

// Only a path that surely names nothing counts as missing; anything else is opened, so that a file that
// cannot be read reports its error.
bool IsMissing(const std::string& fileName) {
    struct stat info {};
    // errno is read only after stat failed; ENOTDIR covers a path running through a file, such as
    // "a.txt/x.ini".
    return ::stat(fileName.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Removes position from an index of positions, moving the later ones down.
void RemoveFromIndex(std::unordered_map<std::string, size_t>& index, size_t position) {
    for (auto it = index.begin(); it != index.end();) {
        if (it->second == position) {
            it = index.erase(it);
            continue;
        }
        // Erasing position 1 of [a, b, c] drops b's entry and moves c from 2 to 1, matching
        // vector::erase.
        if (it->second > position) --it->second;
        ++it;
    }
}

} // namespace

TMemIniFile::TMemIniFile(const std::string& fileName, const TEncoding* encoding)
    : FFileName(fileName), FEncoding(encoding) {
    // A missing file leaves the object empty; UpdateFile would later write it at FFileName.
    if (IsMissing(fileName)) return;
    TStringList lines;
    lines.LoadFromFile(fileName, encoding);
    SetStrings(lines);
}

size_t TMemIniFile::SectionPosition(std::string_view name) const {
    const auto found = FSectionIndex.find(FoldCase(name));
    return found == FSectionIndex.end() ? kNone : found->second;
}

size_t TMemIniFile::KeyPosition(const TSection& section, std::string_view key) {
    const auto found = section.KeyIndex.find(FoldCase(key));
    return found == section.KeyIndex.end() ? kNone : found->second;
}

const TMemIniFile::TKey* TMemIniFile::FindKey(std::string_view section, std::string_view key) const {
    const size_t sectionPosition = SectionPosition(section);
    if (sectionPosition == kNone) return nullptr;
    const TSection& found = FSections[sectionPosition];
    const size_t keyPosition = KeyPosition(found, key);
    return keyPosition == kNone ? nullptr : &found.Keys[keyPosition];
}

size_t TMemIniFile::AddSection(std::string_view name) {
    // try_emplace leaves an existing entry alone, so "[Main]" then "[MAIN]" in a file give one
    // section named "Main", and the second's keys join it.
    const auto [entry, added] = FSectionIndex.try_emplace(FoldCase(name), FSections.size());
    // FSections.size() was stored in the map before push_back, so it is exactly the new section's
    // index.
    if (added) FSections.push_back(TSection{std::string(name), {}, {}});
    return entry->second;
}

void TMemIniFile::AddKeyLine(TSection& section, std::string_view line) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    std::string key = Trim(line.substr(0, equals));
    // A key already present keeps its first value; "a = 1" gives key "a" and value "1", and "=x"
    // gives an empty key name.
    const auto [entry, added] = section.KeyIndex.try_emplace(FoldCase(key), section.Keys.size());
    if (added) section.Keys.push_back(TKey{std::move(key), Trim(line.substr(equals + 1))});
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    const TKey* found = FindKey(section, key);
    return found ? found->Value : std::string(defaultValue);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The reference is taken after AddSection, whose push_back may have moved FSections.
    TSection& target = FSections[AddSection(section)];
    const auto [entry, added] = target.KeyIndex.try_emplace(FoldCase(key), target.Keys.size());
    // A new key takes this call's spelling; an existing one keeps its stored spelling and only the
    // value changes.
    if (added)
        target.Keys.push_back(TKey{std::string(key), std::string(value)});
    else
        target.Keys[entry->second].Value = value;
}

int32_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const TKey* found = FindKey(section, key);
    int32_t value = defaultValue;
    // TryStrToInt may write value, but on failure the default is answered regardless.
    return found && TryStrToInt(found->Value, value) ? value : defaultValue;
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

bool TMemIniFile::SectionExists(std::string_view section) const {
    return SectionPosition(section) != kNone;
}

void TMemIniFile::ReadSection(std::string_view section, TStringList& keys) const {
    keys.Clear();
    const size_t position = SectionPosition(section);
    if (position == kNone) return;
    for (const TKey& key : FSections[position].Keys)
        keys.Add(key.Name);
}

void TMemIniFile::ReadSections(TStringList& sections) const {
    sections.Clear();
    for (const TSection& section : FSections)
        sections.Add(section.Name);
}

void TMemIniFile::EraseSection(std::string_view section) {
    const size_t position = SectionPosition(section);
    if (position == kNone) return;
    // Later sections move down by one, and the index is renumbered to match right after.
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(position));
    RemoveFromIndex(FSectionIndex, position);
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const size_t sectionPosition = SectionPosition(section);
    if (sectionPosition == kNone) return;
    TSection& target = FSections[sectionPosition];
    const size_t keyPosition = KeyPosition(target, key);
    if (keyPosition == kNone) return;
    target.Keys.erase(target.Keys.begin() + static_cast<std::ptrdiff_t>(keyPosition));
    RemoveFromIndex(target.KeyIndex, keyPosition);
}

void TMemIniFile::GetStrings(TStringList& lines) const {
    lines.Clear();
    for (const TSection& section : FSections) {
        // A blank line only between sections, none before the first.
        if (lines.Count() > 0) lines.Add("");
        lines.Add("[" + section.Name + "]");
        for (const TKey& key : section.Keys)
            lines.Add(key.Name + "=" + key.Value);
    }
}

// Lines before the first section, blank lines, comments (";") and lines without "=" carry nothing.
void TMemIniFile::SetStrings(const TStringList& lines) {
    Clear();
    size_t current = kNone;
    for (const std::string& line : lines) {
        const std::string trimmed = Trim(line);
        // Comment lines are recognised after trimming, so "  ; note" is skipped too.
        if (trimmed.empty() || trimmed.front() == ';') continue;
        // "[ General ]" becomes the section "General" through the inner Trim.
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']')
            current = AddSection(Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2)));
        else if (current != kNone)
            AddKeyLine(FSections[current], trimmed);
    }
}

void TMemIniFile::Clear() {
    // Both are cleared together so no map entry points past the end of the vector.
    FSections.clear();
    FSectionIndex.clear();
}

void TMemIniFile::UpdateFile() {
    TStringList lines;
    GetStrings(lines);
    // Without an encoding the file is written as UTF-8 without a byte-order mark.
    lines.SaveToFile(FFileName, FEncoding ? FEncoding : &TEncoding::Default());
}

} // namespace vx
