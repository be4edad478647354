#pragma once
// The table of contents every profile archive ends with ("manifest.json"): when and where the archive
// was made and which profiles it holds.

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class TStream;
class TvxProfile;

// Raised for a manifest object that lacks a required key or holds a value of the wrong type.
VX_DECLARE_EXCEPTION(EJSONException, Exception)

class TvxProfileManifestEntry {
  public:
    TvxProfileManifestEntry() = default;
    TvxProfileManifestEntry(std::string profileName, int32_t vsVersionIndex, bool hasResources,
                            int64_t dataSizeBytes);

    const std::string& ProfileName() const { return FProfileName; }
    void SetProfileName(std::string value) { FProfileName = std::move(value); }
    // Stored as read: a manifest from elsewhere may carry an index outside 0 to 3.
    int32_t VSVersionIndex() const { return FVSVersionIndex; }
    void SetVSVersionIndex(int32_t value) { FVSVersionIndex = value; }
    bool HasResources() const { return FHasResources; }
    void SetHasResources(bool value) { FHasResources = value; }
    int64_t DataSizeBytes() const { return FDataSizeBytes; }
    void SetDataSizeBytes(int64_t value) { FDataSizeBytes = value; }

  private:
    std::string FProfileName;
    int32_t FVSVersionIndex = 0;
    bool FHasResources = false;
    int64_t FDataSizeBytes = 0;
};

// Entries live on the heap so that views may keep pointers to them while the list grows.
using TvxProfileManifestEntries = std::vector<std::unique_ptr<TvxProfileManifestEntry>>;

class TvxProfileManifest {
  public:
    // Version "1.0", created now (local time), platform "macOS", no entries.
    TvxProfileManifest();
    TvxProfileManifest(const TvxProfileManifest&) = delete;
    TvxProfileManifest& operator=(const TvxProfileManifest&) = delete;

    const std::string& Version() const { return FVersion; }
    void SetVersion(std::string value) { FVersion = std::move(value); }
    // Local time.
    TDateTime CreatedDate() const { return FCreatedDate; }
    void SetCreatedDate(TDateTime value) { FCreatedDate = value; }
    const std::string& SourcePlatform() const { return FSourcePlatform; }
    void SetSourcePlatform(std::string value) { FSourcePlatform = std::move(value); }

    const TvxProfileManifestEntries& Profiles() const { return FProfiles; }
    TvxProfileManifestEntries& Profiles() { return FProfiles; }
    TvxProfileManifestEntry& AddEntry(std::string profileName, int32_t vsVersionIndex, bool hasResources,
                                      int64_t dataSizeBytes);
    TvxProfileManifestEntry& AddEntry(const TvxProfile& profile, bool hasResources, int64_t dataSizeBytes);

    // The document: 2-space indented JSON in UTF-8, no byte-order mark, no final line break. Bytes of a
    // text that are not UTF-8 are written as U+FFFD.
    std::string ToJSON() const;
    // Writes ToJSON() at the stream's position in one piece.
    void SaveToStream(TStream& stream) const;

    // Text that is not a JSON object gives a manifest with the defaults and no entries. An object whose
    // "profiles" or entry keys are missing or mistyped raises EJSONException; an unreadable "createdDate"
    // raises EConvertError.
    static std::unique_ptr<TvxProfileManifest> LoadFromJSON(std::string_view text);
    // Reads from the stream's position to its end; more than MaxBytes is refused unread.
    static std::unique_ptr<TvxProfileManifest> LoadFromStream(TStream& stream);

    // A real manifest holds a few hundred bytes per profile; parsing a huge one would take far more
    // memory than its size.
    static constexpr int64_t MaxBytes = 16 * 1024 * 1024;
    // Raises EJSONException when size is above MaxBytes.
    static void CheckSize(int64_t size);

  private:
    std::string FVersion;
    TDateTime FCreatedDate;
    std::string FSourcePlatform;
    TvxProfileManifestEntries FProfiles;
};

} // namespace vx
