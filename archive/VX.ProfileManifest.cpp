/*
 * Turns a profile archive's manifest into JSON text and back, and defends the reader against
 * hostile input. ToJSON builds an ordered JSON object from the header fields and one object per
 * entry, then dumps it with invalid UTF-8 replaced. LoadFromStream checks the size first, then
 * LoadFromJSON parses leniently with a nesting limit. Text that is not an object gives the default
 * manifest. Inside an object, the typed readers raise EJSONException with a message that names the
 * value found and the type wanted.
 */
#include "archive/VX.ProfileManifest.h"

#include "archive/VX.ProfileTransferUtils.h"
#include "runtime/Streams.h"
#include "runtime/Utf.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace vx {

namespace {

using Json = nlohmann::ordered_json;

// A real manifest nests three levels deep. The bound keeps the recursive parts of the JSON library
// (formatting a value for an error message) away from input built to exhaust the stack.
constexpr int kMaxNestingDepth = 256;

// Thrown from the parser callback to abort the parse; only ParseLeniently catches it.
struct TNestingTooDeep {};

std::string VersionPrettyOrEmpty(int32_t versionIndex) {
    // An index outside the table gives an empty text instead of reading past kVersions.
    return versionIndex >= 0 && versionIndex < VSVersionCount ? VSVersionPrettyOf(versionIndex)
                                                              : std::string();
}

// ordered_json keeps insertion order, so the keys come out in the order they are set here.
Json EntryToJson(const TvxProfileManifestEntry& entry) {
    Json object = Json::object();
    object["profileName"] = entry.ProfileName();
    object["vsVersionIndex"] = entry.VSVersionIndex();
    object["vsVersionPretty"] = VersionPrettyOrEmpty(entry.VSVersionIndex());
    object["hasResources"] = entry.HasResources();
    object["dataSizeBytes"] = entry.DataSizeBytes();
    return object;
}

std::string Dump(const Json& value, int indent) {
    // The replace handler writes each invalid UTF-8 byte as U+FFFD instead of throwing from dump.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Bytes that are not UTF-8 decode to U+FFFD, one per byte, as everywhere else in the program.
std::string DecodeUtf8(std::string_view bytes) {
    // Valid text is used as is; only invalid text takes the round trip through UTF-32.
    return IsValidUtf8(bytes) ? std::string(bytes) : Utf32ToUtf8(Utf8ToUtf32(bytes));
}

// Raises when an object or array would open at depth 256 or more; returning true keeps every
// value.
bool RejectDeepNesting(int depth, Json::parse_event_t event, Json&) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxNestingDepth) throw TNestingTooDeep{};
    return true;
}

// A discarded value when the text is not JSON or nests too deeply.
Json ParseLeniently(std::string_view text) {
    try {
        // With exceptions off, malformed text yields a discarded value rather than a parse error;
        // only the depth exception escapes parse.
        return Json::parse(DecodeUtf8(text), RejectDeepNesting, false);
    } catch (const TNestingTooDeep&) {
        return Json(Json::value_t::discarded);
    }
}

// ---- reading typed values; the messages name what was found and what was wanted

std::string ValueText(const Json& value) {
    // Strings appear bare, any other value as compact JSON (indent -1).
    return value.is_string() ? value.get_ref<const std::string&>() : Dump(value, -1);
}

// For example, 3.5 read as Integer gives "number (3.5) is not a valid Integer value or conversion
// is not supported".
[[noreturn]] void RaiseConversion(const Json& value, const char* targetType) {
    throw EJSONException(std::string(value.type_name()) + " (" + ValueText(value) + ") is not a valid " +
                         targetType + " value or conversion is not supported");
}

// Only an absent key raises here; a key present with null fails later in the type check.
const Json& Required(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) throw EJSONException(std::string("Value '") + key + "' not found");
    return *it;
}

std::string AsString(const Json& value) {
    if (!value.is_string()) RaiseConversion(value, "string");
    return value.get<std::string>();
}

bool AsBoolean(const Json& value) {
    if (!value.is_boolean()) RaiseConversion(value, "Boolean");
    return value.get<bool>();
}

// Whole numbers only: 3.0 and 1e3 are floating-point texts, not integers.
bool TryAsInt64(const Json& value, int64_t& result) {
    // The library stores non-negative integers as unsigned, so 9223372036854775808 is caught here
    // and refused rather than wrapping negative.
    if (value.is_number_unsigned()) {
        const uint64_t unsignedValue = value.get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        result = static_cast<int64_t>(unsignedValue);
        return true;
    }
    // Floating-point values fail here, so no fraction is ever truncated.
    if (!value.is_number_integer()) return false;
    result = value.get<int64_t>();
    return true;
}

int64_t AsInt64(const Json& value) {
    int64_t result = 0;
    if (!TryAsInt64(value, result)) RaiseConversion(value, "Int64");
    return result;
}

int32_t AsInteger(const Json& value) {
    int64_t result = 0;
    // A value that fits Int64 but not int32, such as 3000000000, raises as Integer.
    if (!TryAsInt64(value, result) || result < std::numeric_limits<int32_t>::min() ||
        result > std::numeric_limits<int32_t>::max())
        RaiseConversion(value, "Integer");
    return static_cast<int32_t>(result);
}

const Json& AsArray(const Json& value) {
    if (!value.is_array()) RaiseConversion(value, "array");
    return value;
}

const Json& AsObject(const Json& value) {
    if (!value.is_object()) RaiseConversion(value, "object");
    return value;
}

void ReadHeader(const Json& document, TvxProfileManifest& manifest) {
    // All three header keys are optional: an absent one keeps the constructor default, but a
    // present one of the wrong type raises.
    if (const auto it = document.find("version"); it != document.end()) manifest.SetVersion(AsString(*it));
    if (const auto it = document.find("createdDate"); it != document.end())
        manifest.SetCreatedDate(ISO8601ToDate(AsString(*it), false));
    if (const auto it = document.find("sourcePlatform"); it != document.end())
        manifest.SetSourcePlatform(AsString(*it));
}

void ReadEntry(const Json& element, TvxProfileManifest& manifest) {
    const Json& object = AsObject(element);
    // The fields are read in this order, so the first missing or mistyped key is the one reported.
    std::string profileName = AsString(Required(object, "profileName"));
    const int32_t versionIndex = AsInteger(Required(object, "vsVersionIndex"));
    const bool hasResources = AsBoolean(Required(object, "hasResources"));
    const int64_t dataSizeBytes = AsInt64(Required(object, "dataSizeBytes"));
    // The version index is stored without a range check; VersionPrettyOrEmpty copes when it is
    // written out.
    manifest.AddEntry(std::move(profileName), versionIndex, hasResources, dataSizeBytes);
}

} // namespace

// ---- TvxProfileManifestEntry

TvxProfileManifestEntry::TvxProfileManifestEntry(std::string profileName, int32_t vsVersionIndex,
                                                 bool hasResources, int64_t dataSizeBytes)
    : FProfileName(std::move(profileName)), FVSVersionIndex(vsVersionIndex), FHasResources(hasResources),
      FDataSizeBytes(dataSizeBytes) {}

// ---- TvxProfileManifest

TvxProfileManifest::TvxProfileManifest() : FVersion("1.0"), FCreatedDate(Now()), FSourcePlatform("macOS") {}

TvxProfileManifestEntry& TvxProfileManifest::AddEntry(std::string profileName, int32_t vsVersionIndex,
                                                      bool hasResources, int64_t dataSizeBytes) {
    FProfiles.push_back(std::make_unique<TvxProfileManifestEntry>(std::move(profileName), vsVersionIndex,
                                                                  hasResources, dataSizeBytes));
    // The reference stays valid after later AddEntry calls because the entry itself never moves.
    return *FProfiles.back();
}

TvxProfileManifestEntry& TvxProfileManifest::AddEntry(const TvxProfile& profile, bool hasResources,
                                                      int64_t dataSizeBytes) {
    return AddEntry(profile.ProfileName(), profile.VSVersionIndex(), hasResources, dataSizeBytes);
}

std::string TvxProfileManifest::ToJSON() const {
    Json document = Json::object();
    document["version"] = FVersion;
    document["createdDate"] = DateToISO8601(FCreatedDate, false);
    document["sourcePlatform"] = FSourcePlatform;
    Json profiles = Json::array();
    for (const auto& entry : FProfiles)
        profiles.push_back(EntryToJson(*entry));
    document["profiles"] = std::move(profiles);
    // The key order is fixed: version, createdDate, sourcePlatform, profiles.
    return Dump(document, 2);
}

void TvxProfileManifest::SaveToStream(TStream& stream) const {
    const std::string text = ToJSON();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

std::unique_ptr<TvxProfileManifest> TvxProfileManifest::LoadFromJSON(std::string_view text) {
    auto manifest = std::make_unique<TvxProfileManifest>();
    const Json document = ParseLeniently(text);
    // A discarded parse, an array or a scalar all end here with the defaults and no entries.
    if (!document.is_object()) return manifest;
    ReadHeader(document, *manifest);
    // Once the text is an object, "profiles" is required and must be an array.
    for (const Json& element : AsArray(Required(document, "profiles")))
        ReadEntry(element, *manifest);
    return manifest;
}

std::unique_ptr<TvxProfileManifest> TvxProfileManifest::LoadFromStream(TStream& stream) {
    // A short read raises rather than passing a cut text on as an unparseable (empty) manifest.
    const int64_t remaining = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    // The check runs before the buffer is allocated, so an oversized stream costs no memory.
    CheckSize(remaining);
    std::string text(static_cast<size_t>(remaining), '\0');
    stream.ReadBuffer(text.data(), remaining);
    return LoadFromJSON(text);
}

void TvxProfileManifest::CheckSize(int64_t size) {
    // Exactly MaxBytes is still accepted; only larger sizes raise.
    if (size > MaxBytes)
        throw EJSONException("The archive's manifest is too large (" + std::to_string(size) +
                             " bytes, at most 16 MiB).");
}

} // namespace vx
