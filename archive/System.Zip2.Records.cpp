/*
 * Reads and writes ZIP header records: it converts between in-memory TZipHeader values and their
 * little-endian byte layout, and between DOS packed date-times and time_t. TZipExtraFields splits
 * an extra-field block into ID/size/data records and rebuilds it, which TZipHeader uses to keep
 * the Zip64 extra field in step with its 32-bit size, offset and disk fields. A 32-bit field that
 * holds its marker value means the real value lives in the Zip64 field. The setters read the
 * current 64-bit values, change one, and rebuild the field so the others survive. Two text
 * encodings map stored name bytes to and from UTF-8.
 */
#include "archive/System.Zip2.Internal.h"

#include "runtime/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vx {

using namespace zipdetail;

namespace {

// ---- encodings

class TUTF8ZipEncoding : public TZipEncoding {
  public:
    // Valid UTF-8 is returned as it is; any other input is rebuilt by converting to UTF-16 and
    // back, so the result is whatever those runtime helpers make of malformed sequences.
    std::string GetString(const TBytes& bytes) const override {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return IsValidUtf8(text) ? std::string(text) : Utf16ToUtf8(Utf8ToUtf16(text));
    }
    TBytes GetBytes(std::string_view text) const override { return TBytes(text.begin(), text.end()); }
};

// Code page 437, bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

class TCodePage437Encoding : public TZipEncoding {
  public:
    // Bytes below 0x80 are copied as ASCII; each higher byte indexes the table at byte - 0x80 and
    // is appended as UTF-8.
    std::string GetString(const TBytes& bytes) const override {
        std::string text;
        // This is only a lower bound, because each high byte grows to two or three UTF-8 bytes.
        text.reserve(bytes.size());
        for (const uint8_t byte : bytes) {
            if (byte < 0x80)
                text.push_back(static_cast<char>(byte));
            else
                AppendUtf8(text, kCodePage437High[byte - 0x80]);
        }
        return text;
    }
    TBytes GetBytes(std::string_view text) const override {
        TBytes bytes;
        // Each code point becomes exactly one byte, so the output length equals the number of code
        // points, not the number of UTF-8 bytes.
        for (const char32_t c : Utf8ToUtf32(text))
            bytes.push_back(ByteOf(c));
        return bytes;
    }

  private:
    // The reverse lookup scans all 128 table entries for each non-ASCII character. A match at
    // index i gives byte 0x80 + i, so index 5 gives 0x85. A character not in the table becomes
    // '?', so the round trip loses it.
    static uint8_t ByteOf(char32_t c) {
        if (c < 0x80) return static_cast<uint8_t>(c);
        const auto* found = std::find(std::begin(kCodePage437High), std::end(kCodePage437High), c);
        return found == std::end(kCodePage437High) ? '?'
                                                   : static_cast<uint8_t>(0x80 + (found - kCodePage437High));
    }
};

// month must be 1 to 12, because it indexes kDays directly; TimeOfDosDateTime checks the month
// before calling. The Gregorian rule makes 2000 a leap year and 1900 not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

namespace zipdetail {

// The high 16 bits hold the date: years since 1980 in bits 9 to 15, month in 5 to 8, day in 0 to
// 4. The low 16 bits hold the time: hour in 11 to 15, minute in 5 to 10, and seconds halved in 0
// to 4.
bool TimeOfDosDateTime(uint32_t dosDateTime, time_t& time) {
    const uint32_t date = dosDateTime >> 16;
    const uint32_t dayTime = dosDateTime & 0xFFFF;
    tm local{};
    local.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    local.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    local.tm_mday = static_cast<int>(date & 31);
    local.tm_hour = static_cast<int>(dayTime >> 11);
    local.tm_min = static_cast<int>((dayTime >> 5) & 63);
    // The stored seconds field counts two-second steps, so a field of 30 gives 60, which the range
    // check below rejects.
    local.tm_sec = static_cast<int>(dayTime & 31) * 2;
    // A value of -1 lets mktime decide whether daylight saving applies to this local time.
    local.tm_isdst = -1;
    // The year needs no check, because seven bits always give 1980 to 2107. Impossible days such
    // as February 30 are rejected here, so mktime never sees them and normalizes nothing.
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 ||
        local.tm_mday > DaysInMonth(local.tm_year + 1900, local.tm_mon + 1) || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59)
        return false;
    // The fields are taken as local time, and mktime reports failure as -1.
    time = mktime(&local);
    return time != -1;
}

// ---- DOS date and time

uint32_t DosDateTimeOf(time_t time) {
    // 0 is returned whenever the time can't be expressed, both when conversion fails and when the
    // year is out of range.
    tm local{};
    if (!localtime_r(&time, &local)) return 0;
    const int year = local.tm_year + 1900;
    // Seven year bits starting at 1980 reach 2107 at most.
    if (year < 1980 || year > 2107) return 0;
    const uint32_t date = (year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
    // Seconds are halved, so odd seconds are lost: 59 is stored as 29 and read back as 58.
    const uint32_t dayTime = local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
    return date << 16 | dayTime;
}

void SetModifiedTime(const std::string& path, time_t time) {
    // The first entry sets the access time and UTIME_OMIT leaves it unchanged; the second sets the
    // modification time with zero nanoseconds. The result of the call is not checked.
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void SetModifiedTime(int handle, time_t time) {
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    ::futimens(handle, times);
}

// ---- records on disk

void PutSharedFields(TBytes& out, const TZipHeader& header) {
    // The write order is 26 bytes that GetSharedFields reads at offsets 0 to 24; both functions
    // must change together.
    Put16(out, header.RequiredVersion);
    Put16(out, header.Flag);
    Put16(out, header.CompressionMethod);
    Put32(out, header.ModifiedDateTime);
    Put32(out, header.CRC32);
    Put32(out, header.CompressedSize);
    Put32(out, header.UncompressedSize);
    Put16(out, header.FileNameLength);
    Put16(out, header.ExtraFieldLength);
}

void GetSharedFields(const uint8_t* p, TZipHeader& header) {
    // p must point at 26 readable bytes that follow the record's signature, or in a central header
    // its made-by version.
    header.RequiredVersion = Get16(p);
    header.Flag = Get16(p + 2);
    header.CompressionMethod = Get16(p + 4);
    header.ModifiedDateTime = Get32(p + 6);
    header.CRC32 = Get32(p + 10);
    header.CompressedSize = Get32(p + 14);
    header.UncompressedSize = Get32(p + 18);
    header.FileNameLength = Get16(p + 22);
    header.ExtraFieldLength = Get16(p + 24);
}

TBytes LocalHeaderBytes(const TZipHeader& header) {
    TBytes out;
    // The name and extra lengths written are the header's stored length fields, not the vector
    // sizes, so SetRecordLengths has to run first for the record to be consistent.
    out.reserve(kLocalHeaderSize + header.FileName.size() + header.ExtraField.size());
    Put32(out, SIGNATURE_LOCALHEADER);
    PutSharedFields(out, header);
    PutBytes(out, header.FileName);
    PutBytes(out, header.ExtraField);
    return out;
}

void AppendCentralHeader(TBytes& out, const TZipHeader& header) {
    Put32(out, SIGNATURE_CENTRALHEADER);
    // The central record differs from the local one by the made-by version before the shared
    // fields, and by the comment length, disk, attributes and local offset after them, then the
    // comment bytes.
    Put16(out, header.MadeByVersion);
    PutSharedFields(out, header);
    Put16(out, header.FileCommentLength);
    Put16(out, header.DiskNumberStart);
    Put16(out, header.InternalAttributes);
    Put32(out, header.ExternalAttributes);
    Put32(out, header.LocalHeaderOffset);
    PutBytes(out, header.FileName);
    PutBytes(out, header.ExtraField);
    PutBytes(out, header.FileComment);
}

void SetRecordLengths(TZipHeader& header) {
    // Each length comes from Clamp16 of the matching byte count, so it fits the 16-bit record
    // field.
    header.FileNameLength = Clamp16(header.FileName.size());
    header.ExtraFieldLength = Clamp16(header.ExtraField.size());
    header.FileCommentLength = Clamp16(header.FileComment.size());
}

bool MayNeedZip64Sizes(const TZipMethod& method, uint64_t uncompressedSize) {
    // Sizes already at or above kMarker32 return false here; only sizes that fit in 32 bits are
    // checked for possible growth past the marker.
    if (uncompressedSize >= kMarker32) return false;
    // Deflate expands its input by under 0.05 % plus a few bytes.
    const uint64_t worst = method.WorstCaseSize ? method.WorstCaseSize(uncompressedSize)
                                                : uncompressedSize + (uncompressedSize >> 11) + 64;
    // Without a method bound, 1,048,576 input bytes give 1,048,576 + 512 + 64 = 1,049,152 as the
    // worst case.
    return worst >= kMarker32;
}

uint16_t NeededVersionOf(const TZipHeader& header, const TZipMethod* method) {
    // With no method known, version 20 is used. Zip64 raises it to at least 45: a method needing
    // 20 becomes 45, one needing 63 stays 63.
    const uint16_t version = method ? method->NeededVersion : 20;
    return header.IsZip64() ? std::max<uint16_t>(version, 45) : version;
}

void RaiseVersions(TZipHeader& header, const TZipMethod* method) {
    const uint16_t needed = NeededVersionOf(header, method);
    // Only the low byte of MadeByVersion is the version number. The high byte is kept, and neither
    // version is ever lowered.
    if ((header.MadeByVersion & 0xFF) < needed)
        header.MadeByVersion = static_cast<uint16_t>((header.MadeByVersion & 0xFF00) | needed);
    if (header.RequiredVersion < needed) header.RequiredVersion = needed;
}

// Describes bytes owned by someone else, for reading.
} // namespace zipdetail

// ---- extra fields

TZipExtraFields TZipExtraFields::Parse(const TBytes& block) {
    // An empty block gives no items. Duplicate IDs are kept in order, and Find returns the first
    // of them.
    TZipExtraFields fields;
    size_t position = 0;
    while (position < block.size()) {
        // Each record starts with a 4-byte header: a 16-bit ID and a 16-bit data size. A truncated
        // header or data that runs past the block throws instead of reading out of bounds.
        if (block.size() - position < 4) throw EZipException("Invalid extra field");
        TZipExtraField field;
        field.HeaderID = Get16(&block[position]);
        field.DataSize = Get16(&block[position + 2]);
        position += 4;
        if (block.size() - position < field.DataSize) throw EZipException("Invalid extra field");
        field.Data.assign(block.begin() + static_cast<ptrdiff_t>(position),
                          block.begin() + static_cast<ptrdiff_t>(position + field.DataSize));
        position += field.DataSize;
        fields.Items.push_back(std::move(field));
    }
    return fields;
}

TBytes TZipExtraFields::Serialize() const {
    TBytes block;
    for (const TZipExtraField& field : Items) {
        Put16(block, field.HeaderID);
        // The size is written from the data's real length, not the stored DataSize. Data longer
        // than 65535 bytes would wrap in the cast.
        Put16(block, static_cast<uint16_t>(field.Data.size()));
        PutBytes(block, field.Data);
    }
    return block;
}

const TZipExtraField* TZipExtraFields::Find(uint16_t headerID) const {
    for (const TZipExtraField& field : Items)
        if (field.HeaderID == headerID) return &field;
    return nullptr;
}

void TZipExtraFields::Put(uint16_t headerID, TBytes data) {
    // Only the first item with this ID is replaced. Later duplicates stay, while Remove erases
    // every item with the ID.
    TZipExtraField field{headerID, static_cast<uint16_t>(data.size()), std::move(data)};
    for (TZipExtraField& item : Items) {
        if (item.HeaderID == headerID) {
            item = std::move(field);
            return;
        }
    }
    Items.push_back(std::move(field));
}

void TZipExtraFields::Remove(uint16_t headerID) {
    std::erase_if(Items, [headerID](const TZipExtraField& field) { return field.HeaderID == headerID; });
}

// ---- the 64-bit view of a header

bool TZipHeader::IsZip64() const {
    // Any one of the four fields holding its marker value means the real value is in the Zip64
    // extra field.
    return CompressedSize == kMarker32 || UncompressedSize == kMarker32 || LocalHeaderOffset == kMarker32 ||
           DiskNumberStart == kMarker16;
}

uint16_t TZipHeader::NeededVersion() const {
    return NeededVersionOf(*this, FindMethod(static_cast<TZipCompression>(CompressionMethod)).get());
}

TZipExtraField_ZIP64 TZipHeader::Zip64Values() const {
    TZipExtraField_ZIP64 values{UncompressedSize, CompressedSize, LocalHeaderOffset, DiskNumberStart};
    // With no marker or no Zip64 field, the 32-bit values are returned widened. A malformed extra
    // block makes Parse throw.
    if (!IsZip64()) return values;
    const TZipExtraFields fields = TZipExtraFields::Parse(ExtraField);
    const TZipExtraField* field = fields.Find(ZIP64_EXTRA_FIELD_ID);
    if (!field) return values;
    size_t position = 0;
    // The Zip64 field stores only the marked values, packed in the fixed order uncompressed,
    // compressed, offset, disk. An unmarked member takes no space. If only CompressedSize is
    // marked, its value is the first 8 bytes.
    auto take = [&](bool marked, auto& member) {
        if (!marked) return true;
        // Short data stops reading at the first missing value, and that member and every later one
        // keep their 32-bit values.
        if (field->Data.size() - position < sizeof member) return false;
        member = sizeof member == 8 ? Get64(&field->Data[position]) : Get32(&field->Data[position]);
        position += sizeof member;
        return true;
    };
    take(UncompressedSize == kMarker32, values.UncompressedSize) &&
        take(CompressedSize == kMarker32, values.CompressedSize) &&
        take(LocalHeaderOffset == kMarker32, values.LocalHeaderOffset) &&
        take(DiskNumberStart == kMarker16, values.DiskNumberStart);
    return values;
}

uint64_t TZipHeader::UncompressedSize64() const {
    return UncompressedSize == kMarker32 ? Zip64Values().UncompressedSize : UncompressedSize;
}

uint64_t TZipHeader::CompressedSize64() const {
    return CompressedSize == kMarker32 ? Zip64Values().CompressedSize : CompressedSize;
}

uint64_t TZipHeader::LocalHeaderOffset64() const {
    return LocalHeaderOffset == kMarker32 ? Zip64Values().LocalHeaderOffset : LocalHeaderOffset;
}

void TZipHeader::SetUncompressedSize64(uint64_t value) {
    // The current 64-bit values are read first so that rebuilding the field keeps the offset and
    // compressed size already stored there.
    TZipExtraField_ZIP64 values = Zip64Values();
    values.UncompressedSize = value;
    UncompressedSize = static_cast<uint32_t>(std::min<uint64_t>(value, kMarker32));
    // When the uncompressed size needs the marker, the compressed size is marked too, so both
    // sizes sit in the Zip64 field. A value of 5 GiB leaves 16 bytes of sizes there.
    if (UncompressedSize == kMarker32) CompressedSize = kMarker32;
    RebuildZip64Field(values);
}

void TZipHeader::SetCompressedSize64(uint64_t value) {
    TZipExtraField_ZIP64 values = Zip64Values();
    values.CompressedSize = value;
    // This keeps the pairing rule from SetUncompressedSize64: while the uncompressed size is
    // marked, the compressed size stays marked whatever its value.
    CompressedSize = UncompressedSize == kMarker32
                         ? kMarker32
                         : static_cast<uint32_t>(std::min<uint64_t>(value, kMarker32));
    RebuildZip64Field(values);
}

void TZipHeader::SetLocalHeaderOffset64(uint64_t value) {
    TZipExtraField_ZIP64 values = Zip64Values();
    values.LocalHeaderOffset = value;
    // The disk number is reset to 0, so it is never marked and never takes the 4 bytes in the
    // Zip64 field.
    values.DiskNumberStart = 0;
    LocalHeaderOffset = static_cast<uint32_t>(std::min<uint64_t>(value, kMarker32));
    DiskNumberStart = 0;
    RebuildZip64Field(values);
}

void TZipHeader::ReserveZip64Sizes() {
    // Marking both sizes reserves 16 bytes in the Zip64 field before the real sizes are known. The
    // current values fill them until the setters overwrite them, and the record's length does not
    // change then.
    const TZipExtraField_ZIP64 values = Zip64Values();
    UncompressedSize = kMarker32;
    CompressedSize = kMarker32;
    RebuildZip64Field(values);
}

void TZipHeader::RebuildZip64Field(const TZipExtraField_ZIP64& values) {
    TBytes data;
    // The write order must match the read order in Zip64Values.
    if (UncompressedSize == kMarker32) Put64(data, values.UncompressedSize);
    if (CompressedSize == kMarker32) Put64(data, values.CompressedSize);
    if (LocalHeaderOffset == kMarker32) Put64(data, values.LocalHeaderOffset);
    if (DiskNumberStart == kMarker16) Put32(data, values.DiskNumberStart);
    // With nothing to write and no extra block, the function returns without parsing; otherwise
    // other extra fields are kept, and only the Zip64 entry is replaced or removed.
    if (data.empty() && ExtraField.empty()) return;
    TZipExtraFields fields = TZipExtraFields::Parse(ExtraField);
    if (data.empty())
        fields.Remove(ZIP64_EXTRA_FIELD_ID);
    else
        fields.Put(ZIP64_EXTRA_FIELD_ID, std::move(data));
    ExtraField = fields.Serialize();
    // The stored length is updated because the rebuilt block may have grown or shrunk.
    ExtraFieldLength = Clamp16(ExtraField.size());
}

// ---- encodings

const TZipEncoding& TZipEncoding::UTF8() {
    // A function-local static gives one shared instance, and C++ initializes it once even with
    // concurrent first calls.
    static const TUTF8ZipEncoding encoding;
    return encoding;
}

const TZipEncoding& TZipEncoding::CodePage437() {
    static const TCodePage437Encoding encoding;
    return encoding;
}

} // namespace vx
