#include "archive/System.Zip2.h"

#include "runtime/Paths.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace vx {

// 1 MiB work blocks kept for reuse while an archive is open: fresh memory costs a page fault for every
// page, and copies take a block per entry (eight at once for large stored files).
class TZipBlockPool {
  public:
    static constexpr int64_t kBlockSize = 1 << 20;

    // A block that goes back to its pool when released.
    class TBlock {
      public:
        TBlock(TZipBlockPool& pool, std::unique_ptr<uint8_t[]> data) : FPool(pool), FData(std::move(data)) {}
        TBlock(TBlock&& other) noexcept = default;
        TBlock& operator=(TBlock&&) = delete;
        ~TBlock() {
            if (FData) FPool.FFree.push_back(std::move(FData));
        }
        uint8_t* get() const { return FData.get(); }

      private:
        TZipBlockPool& FPool;
        std::unique_ptr<uint8_t[]> FData;
    };

    TBlock Take() {
        if (FFree.empty()) return TBlock(*this, std::make_unique_for_overwrite<uint8_t[]>(kBlockSize));
        TBlock block(*this, std::move(FFree.back()));
        FFree.pop_back();
        return block;
    }

  private:
    std::vector<std::unique_ptr<uint8_t[]>> FFree;
};

namespace {

constexpr uint32_t kMarker32 = 0xFFFFFFFF;
constexpr uint16_t kMarker16 = 0xFFFF;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMadeByUnix = 0x0300;
constexpr int64_t kCopyBlockSize = TZipBlockPool::kBlockSize;
constexpr int64_t kCrcBlockSize = 16384;
// Stored file entries from this size on are copied by a pipeline of threads.
constexpr uint64_t kPipelineMinimum = 1 << 20;
constexpr size_t kZLibBufferSize = 64 * 1024;
constexpr size_t kMaxRecordBytes = 65535;
constexpr int kMaxEntries = 65535;

// Work buffers are not cleared first: they are always filled before they are read.
std::unique_ptr<uint8_t[]> NewBlock(size_t size) {
    return std::make_unique_for_overwrite<uint8_t[]>(size);
}

void Put16(TBytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(TBytes& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

void Put64(TBytes& out, uint64_t value) {
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}

void PutBytes(TBytes& out, const TBytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16;
}
uint64_t Get64(const uint8_t* p) {
    return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

uint16_t Clamp16(size_t length) {
    return static_cast<uint16_t>(std::min<size_t>(length, kMaxRecordBytes));
}

uint32_t Crc32(uint32_t crc, const void* data, int64_t count) {
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), static_cast<z_size_t>(count)));
}

[[noreturn]] void RaiseReadError() {
    throw EZipException("Error reading zip file");
}

void ReadExact(TStream& stream, void* buffer, int64_t count) {
    if (count > 0 && stream.Read(buffer, count) != count) RaiseReadError();
}

// ---- method registry

struct TCompressionHandler {
    TStreamConstructor Compress;
    TStreamConstructor Decompress;
};

struct TMethodRegistry {
    std::shared_mutex Lock;
    std::map<TZipCompression, TCompressionHandler> Handlers;
};

TMethodRegistry& MethodRegistry() {
    static TMethodRegistry registry;
    return registry;
}

bool FindHandler(TZipCompression compression, TCompressionHandler& handler) {
    TMethodRegistry& registry = MethodRegistry();
    std::shared_lock lock(registry.Lock);
    const auto found = registry.Handlers.find(compression);
    if (found == registry.Handlers.end()) return false;
    handler = found->second;
    return true;
}

TCompressionHandler RequireCompressionHandler(TZipCompression compression) {
    TCompressionHandler handler;
    if (!FindHandler(compression, handler))
        throw EZipException(Format("Support for compression method not registered: %s",
                                   ZipCompressionName(compression).c_str()));
    return handler;
}

// ---- encodings

class TUTF8ZipEncoding : public TZipEncoding {
  public:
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
    std::string GetString(const TBytes& bytes) const override {
        std::string text;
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
        for (const char32_t c : Utf8ToUtf32(text))
            bytes.push_back(ByteOf(c));
        return bytes;
    }

  private:
    static uint8_t ByteOf(char32_t c) {
        if (c < 0x80) return static_cast<uint8_t>(c);
        const auto* found = std::find(std::begin(kCodePage437High), std::end(kCodePage437High), c);
        return found == std::end(kCodePage437High) ? '?'
                                                   : static_cast<uint8_t>(0x80 + (found - kCodePage437High));
    }
};

// ---- DOS date and time

uint32_t DosDateTimeOf(time_t time) {
    tm local{};
    if (!localtime_r(&time, &local)) return 0;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    const uint32_t date = (year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
    const uint32_t dayTime = local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
    return date << 16 | dayTime;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// False when the fields do not form a calendar date and time.
bool TimeOfDosDateTime(uint32_t dosDateTime, time_t& time) {
    const uint32_t date = dosDateTime >> 16;
    const uint32_t dayTime = dosDateTime & 0xFFFF;
    tm local{};
    local.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    local.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    local.tm_mday = static_cast<int>(date & 31);
    local.tm_hour = static_cast<int>(dayTime >> 11);
    local.tm_min = static_cast<int>((dayTime >> 5) & 63);
    local.tm_sec = static_cast<int>(dayTime & 31) * 2;
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 ||
        local.tm_mday > DaysInMonth(local.tm_year + 1900, local.tm_mon + 1) || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59)
        return false;
    time = mktime(&local);
    return time != -1;
}

void SetModifiedTime(const std::string& path, uint32_t dosDateTime) {
    time_t time;
    if (!TimeOfDosDateTime(dosDateTime, time)) return;
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// ---- records on disk

constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
constexpr int kEndRecordSize = 22;
constexpr int kZip64EndRecordSize = 56;

TBytes LocalHeaderBytes(const TZipHeader& header) {
    TBytes out;
    out.reserve(kLocalHeaderSize + header.FileName.size() + header.ExtraField.size());
    Put32(out, SIGNATURE_LOCALHEADER);
    Put16(out, header.RequiredVersion);
    Put16(out, header.Flag);
    Put16(out, header.CompressionMethod);
    Put32(out, header.ModifiedDateTime);
    Put32(out, header.CRC32);
    Put32(out, header.CompressedSize);
    Put32(out, header.UncompressedSize);
    Put16(out, header.FileNameLength);
    Put16(out, header.ExtraFieldLength);
    PutBytes(out, header.FileName);
    PutBytes(out, header.ExtraField);
    return out;
}

void AppendCentralHeader(TBytes& out, const TZipHeader& header) {
    Put32(out, SIGNATURE_CENTRALHEADER);
    Put16(out, header.MadeByVersion);
    Put16(out, header.RequiredVersion);
    Put16(out, header.Flag);
    Put16(out, header.CompressionMethod);
    Put32(out, header.ModifiedDateTime);
    Put32(out, header.CRC32);
    Put32(out, header.CompressedSize);
    Put32(out, header.UncompressedSize);
    Put16(out, header.FileNameLength);
    Put16(out, header.ExtraFieldLength);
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
    header.FileNameLength = Clamp16(header.FileName.size());
    header.ExtraFieldLength = Clamp16(header.ExtraField.size());
    header.FileCommentLength = Clamp16(header.FileComment.size());
}

// A compressing method may expand its input a little (deflate: under 0.05 % plus a few bytes); an
// entry whose compressed size could reach the 32-bit marker reserves the Zip64 sizes from the start.
bool MayNeedZip64Sizes(uint16_t method, uint64_t uncompressedSize) {
    if (method == zcStored || uncompressedSize >= kMarker32) return false;
    return uncompressedSize + (uncompressedSize >> 11) + 64 >= kMarker32;
}

void RaiseVersions(TZipHeader& header) {
    const uint16_t needed = header.NeededVersion();
    if ((header.MadeByVersion & 0xFF) < needed)
        header.MadeByVersion = static_cast<uint16_t>((header.MadeByVersion & 0xFF00) | needed);
    if (header.RequiredVersion < needed) header.RequiredVersion = needed;
}

// Describes bytes owned by someone else, for reading.
class TBytesView : public TMemoryStream {
  public:
    explicit TBytesView(const TBytes& bytes) {
        SetPointer(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    }
};

// ---- reading the directory

struct TEndRecord {
    uint16_t CentralDirEntries = 0;
    uint32_t CentralDirSize = 0;
    uint32_t CentralDirOffset = 0;
    uint16_t CommentLength = 0;
};

TEndRecord ParseEndRecord(const uint8_t* p) {
    TEndRecord record;
    record.CentralDirEntries = Get16(p + 10);
    record.CentralDirSize = Get32(p + 12);
    record.CentralDirOffset = Get32(p + 16);
    record.CommentLength = Get16(p + 20);
    return record;
}

// Searches the last 65535 bytes backwards in overlapping 1027-byte reads. A record that straddles the
// end of a read is taken from the stream directly, so no comment length hides it.
bool FindEndRecord(TStream& stream, TEndRecord& record, TBytes& comment) {
    constexpr int64_t kReadSize = 1027;
    const int64_t size = stream.Size();
    const int64_t window = std::min<int64_t>(size, kMaxRecordBytes);
    uint8_t buffer[kReadSize];
    int64_t distance = 4;
    while (distance < window) {
        distance = std::min<int64_t>(distance + kReadSize - 4, window);
        const int64_t position = size - distance;
        const int64_t count = std::min<int64_t>(kReadSize, size - position);
        stream.SetPosition(position);
        ReadExact(stream, buffer, count);
        for (int64_t i = count - 4; i >= 0; --i) {
            if (Get32(buffer + i) != SIGNATURE_ZIPENDOFHEADER || position + i + kEndRecordSize > size)
                continue;
            uint8_t raw[kEndRecordSize];
            if (i + kEndRecordSize <= count) {
                std::memcpy(raw, buffer + i, kEndRecordSize);
            } else {
                stream.SetPosition(position + i);
                ReadExact(stream, raw, kEndRecordSize);
            }
            record = ParseEndRecord(raw);
            comment.assign(record.CommentLength, 0);
            stream.SetPosition(position + i + kEndRecordSize);
            ReadExact(stream, comment.data(), record.CommentLength);
            return true;
        }
    }
    return false;
}

// The directory offset of the nearest Zip64 end record within the last 65535 bytes.
bool FindZip64DirectoryOffset(TStream& stream, uint64_t& offset) {
    const int64_t size = stream.Size();
    const int64_t count = std::min<int64_t>(size, kMaxRecordBytes);
    TBytes tail(static_cast<size_t>(count));
    stream.SetPosition(size - count);
    ReadExact(stream, tail.data(), count);
    for (int64_t i = count - kZip64EndRecordSize - 1; i >= 0; --i) {
        if (Get32(&tail[i]) == SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORY) {
            offset = Get64(&tail[i + 48]);
            return true;
        }
    }
    return false;
}

// Reads a run of records through one buffer; a short read is "Error reading zip file".
class TRecordReader {
  public:
    explicit TRecordReader(TStream& stream) : FStream(stream), FBuffer(NewBlock(kBufferSize)) {}

    void Read(void* target, size_t count) {
        auto* out = static_cast<uint8_t*>(target);
        while (count > 0) {
            if (FNext == FEnd) Fill();
            const size_t n = std::min(count, FEnd - FNext);
            std::memcpy(out, FBuffer.get() + FNext, n);
            FNext += n;
            out += n;
            count -= n;
        }
    }
    TBytes ReadBytes(size_t count) {
        TBytes bytes(count);
        Read(bytes.data(), count);
        return bytes;
    }

  private:
    void Fill() {
        const int64_t n = FStream.Read(FBuffer.get(), kBufferSize);
        if (n <= 0) RaiseReadError();
        FNext = 0;
        FEnd = static_cast<size_t>(n);
    }

    static constexpr int64_t kBufferSize = 64 * 1024;
    TStream& FStream;
    std::unique_ptr<uint8_t[]> FBuffer;
    size_t FNext = 0;
    size_t FEnd = 0;
};

TZipHeader ReadCentralRecord(TRecordReader& reader) {
    uint8_t raw[kCentralHeaderSize];
    reader.Read(raw, sizeof raw);
    if (Get32(raw) != SIGNATURE_CENTRALHEADER) throw EZipException("Invalid Zip Central Header signature");
    TZipHeader header;
    header.MadeByVersion = Get16(raw + 4);
    header.RequiredVersion = Get16(raw + 6);
    header.Flag = Get16(raw + 8);
    header.CompressionMethod = Get16(raw + 10);
    header.ModifiedDateTime = Get32(raw + 12);
    header.CRC32 = Get32(raw + 16);
    header.CompressedSize = Get32(raw + 20);
    header.UncompressedSize = Get32(raw + 24);
    header.FileNameLength = Get16(raw + 28);
    header.ExtraFieldLength = Get16(raw + 30);
    header.FileCommentLength = Get16(raw + 32);
    header.DiskNumberStart = Get16(raw + 34);
    header.InternalAttributes = Get16(raw + 36);
    header.ExternalAttributes = Get32(raw + 38);
    header.LocalHeaderOffset = Get32(raw + 42);
    header.FileName = reader.ReadBytes(header.FileNameLength);
    header.ExtraField = reader.ReadBytes(header.ExtraFieldLength);
    header.FileComment = reader.ReadBytes(header.FileCommentLength);
    return header;
}

TZipHeader ReadLocalRecord(TStream& stream) {
    uint8_t raw[kLocalHeaderSize];
    ReadExact(stream, raw, sizeof raw);
    if (Get32(raw) != SIGNATURE_LOCALHEADER) throw EZipException("Invalid Zip Local Header signature");
    TZipHeader header;
    header.RequiredVersion = Get16(raw + 4);
    header.Flag = Get16(raw + 6);
    header.CompressionMethod = Get16(raw + 8);
    header.ModifiedDateTime = Get32(raw + 10);
    header.CRC32 = Get32(raw + 14);
    header.CompressedSize = Get32(raw + 18);
    header.UncompressedSize = Get32(raw + 22);
    header.FileNameLength = Get16(raw + 26);
    header.ExtraFieldLength = Get16(raw + 28);
    header.FileName.resize(header.FileNameLength);
    ReadExact(stream, header.FileName.data(), header.FileNameLength);
    header.ExtraField.resize(header.ExtraFieldLength);
    ReadExact(stream, header.ExtraField.data(), header.ExtraFieldLength);
    return header;
}

// ---- reading entries

[[noreturn]] void RaiseCorruptEntry(const std::string& name, const std::string& reason) {
    throw EZipException(Format("Zip entry \"%s\" is corrupt: %s", name.c_str(), reason.c_str()));
}

// Delivers exactly the entry's size from its method stream, folding the CRC-32, and compares size and
// CRC-32 with the central header as the last byte goes out.
class TCheckedEntryStream : public TStream {
  public:
    TCheckedEntryStream(std::unique_ptr<TStream> data, const TZipHeader& central, std::string name)
        : FData(std::move(data)), FSize(central.UncompressedSize64()), FExpectedCRC(central.CRC32),
          FName(std::move(name)),
          FMustEnd(dynamic_cast<TStoredStream*>(FData.get()) == nullptr && central.CompressedSize64() > 0) {}

    int64_t Read(void* buffer, int64_t count) override {
        if (count <= 0) return 0;
        const uint64_t left = FSize - FDone;
        if (left == 0) {
            Verify();
            return 0;
        }
        const int64_t n = FData->Read(buffer, static_cast<int64_t>(std::min<uint64_t>(left, count)));
        if (n <= 0)
            RaiseCorruptEntry(FName, Format("its data ends after %llu of %llu bytes",
                                            static_cast<unsigned long long>(FDone),
                                            static_cast<unsigned long long>(FSize)));
        FCRC = Crc32(FCRC, buffer, n);
        FDone += static_cast<uint64_t>(n);
        if (FDone == FSize) Verify();
        return n;
    }
    int64_t Write(const void*, int64_t) override { throw EStreamError("Invalid stream operation"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t done = static_cast<int64_t>(FDone);
        const int64_t target = origin == TSeekOrigin::soBeginning ? offset
                               : origin == TSeekOrigin::soCurrent ? done + offset
                                                                  : Size() + offset;
        if (target != done) throw EStreamError("Invalid stream operation");
        return done;
    }
    int64_t Size() override { return static_cast<int64_t>(FSize); }
    void SetSize(int64_t) override { throw EStreamError("Invalid stream operation"); }

    // For an entry that is read to its end without a final Read (size 0).
    void Verify() {
        if (FVerified) return;
        FVerified = true;
        uint8_t extra;
        if (FMustEnd && FData->Read(&extra, 1) > 0)
            RaiseCorruptEntry(FName, Format("its data runs past its size of %llu bytes",
                                            static_cast<unsigned long long>(FSize)));
        if (FCRC != FExpectedCRC) RaiseCorruptEntry(FName, "CRC-32 mismatch");
    }

  private:
    std::unique_ptr<TStream> FData;
    uint64_t FSize;
    uint32_t FExpectedCRC;
    std::string FName;
    bool FMustEnd;
    uint64_t FDone = 0;
    uint32_t FCRC = 0;
    bool FVerified = false;
};

// Copies the whole entry in blocks of at most 1 MiB; size 0 still verifies.
template <typename Sink> void CopyEntry(TCheckedEntryStream& entry, TZipBlockPool& pool, Sink&& sink) {
    const int64_t size = entry.Size();
    const TZipBlockPool::TBlock buffer = pool.Take();
    for (int64_t done = 0; done < size;) {
        const int64_t n = entry.Read(buffer.get(), std::min<int64_t>(kCopyBlockSize, size - done));
        sink(buffer.get(), n);
        done += n;
    }
    entry.Verify();
}

// Names that would leave the target folder (or cannot be a path) are refused before anything exists.
void CheckEntryPath(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        throw EZipException(Format("Zip entry name \"%s\" contains a NUL character", name.c_str()));
    bool leaves = StartsWith(name, "/");
    for (size_t start = 0; !leaves && start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        leaves = name.compare(start, end - start, "..") == 0;
        start = end + 1;
    }
    if (leaves) throw EZipException(Format("Zip entry name \"%s\" leaves the target folder", name.c_str()));
}

// Where an entry lands below the target folder.
struct TEntryTarget {
    std::string Name; // "/" separated, no "." or empty parts; a folder's ends in "/"
    bool IsFolder = false;
    uint32_t Mode = 0; // the POSIX mode of a Unix entry, else 0
};

std::string WithoutDotAndEmptyParts(const std::string& name) {
    std::string result;
    for (size_t start = 0; start < name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part(name.data() + start, end - start);
        if (!part.empty() && part != ".") {
            if (!result.empty()) result.push_back('/');
            result.append(part);
        }
        start = end + 1;
    }
    return result;
}

// Name is the entry's decoded name; DOS hosts separate its parts with backslashes and mark folders in
// the attributes.
TEntryTarget EntryTargetOf(const TZipHeader& central, std::string name) {
    TEntryTarget target;
    const uint8_t host = central.MadeByVersion >> 8;
    target.Mode = host == 3 ? central.ExternalAttributes >> 16 : 0;
    target.IsFolder = S_ISDIR(target.Mode);
    if (host == 0) {
        target.IsFolder = (central.ExternalAttributes & 0x10) != 0;
        std::replace(name.begin(), name.end(), '\\', '/');
    }
    CheckEntryPath(name);
    target.IsFolder = target.IsFolder || EndsWith(name, "/");
    target.Name = WithoutDotAndEmptyParts(name);
    if (target.IsFolder && !target.Name.empty()) target.Name.push_back('/');
    if (!target.IsFolder && target.Name.empty())
        throw EZipException(Format("Zip entry name \"%s\" names no file", name.c_str()));
    return target;
}

class TClearCurrent {
  public:
    TClearCurrent(std::string& file, TZipHeader& header) : FFile(file), FHeader(header) {}
    ~TClearCurrent() {
        FFile.clear();
        FHeader = TZipHeader{};
    }

  private:
    std::string& FFile;
    TZipHeader& FHeader;
};

void CopyBlocks(TStream& source, TStream& target, uint64_t size, TZipBlockPool& pool) {
    const TZipBlockPool::TBlock buffer = pool.Take();
    for (uint64_t left = size; left > 0;) {
        const auto n = static_cast<int64_t>(std::min<uint64_t>(left, kCopyBlockSize));
        source.ReadBuffer(buffer.get(), n);
        target.WriteBuffer(buffer.get(), n);
        left -= static_cast<uint64_t>(n);
    }
}

// A stored file entry of some size is read, checksummed and written by three threads at once; any
// other entry block by block.
void CopyEntryData(TStream& source, TStream& compressor, uint64_t size, TZipBlockPool& pool) {
    auto* file = dynamic_cast<TFileStreamProgress*>(&source);
    if (file && dynamic_cast<TStoredStream*>(&compressor) && size >= kPipelineMinimum)
        file->CopyTo(compressor, static_cast<int64_t>(size));
    else
        CopyBlocks(source, compressor, size, pool);
}

// Sources other than files are read a second time for their checksum.
uint32_t CrcOfRange(TStream& source, int64_t start, uint64_t size) {
    source.SetPosition(start);
    const auto buffer = NewBlock(kCrcBlockSize);
    uint32_t crc = 0;
    for (uint64_t left = size; left > 0;) {
        const auto n = static_cast<int64_t>(std::min<uint64_t>(left, kCrcBlockSize));
        source.ReadBuffer(buffer.get(), n);
        crc = Crc32(crc, buffer.get(), n);
        left -= static_cast<uint64_t>(n);
    }
    return crc;
}

} // namespace

// ---- unit start and end

void InitializeSystemZip2() {
    TZipFile::RegisterCompressionHandler(
        zcStored, [](TStream& s, TZipFile&, const TZipHeader&) { return std::make_unique<TStoredStream>(s); },
        [](TStream& s, TZipFile&, const TZipHeader&) { return std::make_unique<TStoredStream>(s); });
    TZipFile::RegisterCompressionHandler(
        zcDeflate,
        [](TStream& s, TZipFile&, const TZipHeader&) { return std::make_unique<TZCompressionStream>(s); },
        [](TStream& s, TZipFile&, const TZipHeader&) { return std::make_unique<TZDecompressionStream>(s); });
}

void FinalizeSystemZip2() {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Handlers.clear();
}

std::string ZipCompressionName(TZipCompression compression) {
    switch (compression) {
    case 0:
        return "Stored";
    case 1:
        return "Shrunk";
    case 2:
        return "Reduced1";
    case 3:
        return "Reduced2";
    case 4:
        return "Reduced3";
    case 5:
        return "Reduced4";
    case 6:
        return "Imploded";
    case 7:
        return "Tokenized";
    case 8:
        return "Deflated";
    case 9:
        return "Deflated64";
    case 10:
        return "Imploded(TERSE)";
    case 12:
        return "BZIP2";
    case 14:
        return "LZMA";
    case 18:
        return "TERSE";
    case 19:
        return "LZ77";
    case 97:
        return "WavPack";
    case 98:
        return "PPMd version I, Rev 1";
    default:
        return "Unknown";
    }
}

// ---- extra fields

TZipExtraFields TZipExtraFields::Parse(const TBytes& block) {
    TZipExtraFields fields;
    size_t position = 0;
    while (position < block.size()) {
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
    return CompressedSize == kMarker32 || UncompressedSize == kMarker32 || LocalHeaderOffset == kMarker32 ||
           DiskNumberStart == kMarker16;
}

uint16_t TZipHeader::NeededVersion() const {
    return IsZip64() ? 45 : 20;
}

TZipExtraField_ZIP64 TZipHeader::Zip64Values() const {
    TZipExtraField_ZIP64 values{UncompressedSize, CompressedSize, LocalHeaderOffset, DiskNumberStart};
    if (!IsZip64()) return values;
    const TZipExtraFields fields = TZipExtraFields::Parse(ExtraField);
    const TZipExtraField* field = fields.Find(ZIP64_EXTRA_FIELD_ID);
    if (!field) return values;
    size_t position = 0;
    auto take = [&](bool marked, auto& member) {
        if (!marked) return true;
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
    TZipExtraField_ZIP64 values = Zip64Values();
    values.UncompressedSize = value;
    UncompressedSize = static_cast<uint32_t>(std::min<uint64_t>(value, kMarker32));
    if (UncompressedSize == kMarker32) CompressedSize = kMarker32;
    RebuildZip64Field(values);
}

void TZipHeader::SetCompressedSize64(uint64_t value) {
    TZipExtraField_ZIP64 values = Zip64Values();
    values.CompressedSize = value;
    CompressedSize = UncompressedSize == kMarker32
                         ? kMarker32
                         : static_cast<uint32_t>(std::min<uint64_t>(value, kMarker32));
    RebuildZip64Field(values);
}

void TZipHeader::SetLocalHeaderOffset64(uint64_t value) {
    TZipExtraField_ZIP64 values = Zip64Values();
    values.LocalHeaderOffset = value;
    values.DiskNumberStart = 0;
    LocalHeaderOffset = static_cast<uint32_t>(std::min<uint64_t>(value, kMarker32));
    DiskNumberStart = 0;
    RebuildZip64Field(values);
}

void TZipHeader::ReserveZip64Sizes() {
    const TZipExtraField_ZIP64 values = Zip64Values();
    UncompressedSize = kMarker32;
    CompressedSize = kMarker32;
    RebuildZip64Field(values);
}

void TZipHeader::RebuildZip64Field(const TZipExtraField_ZIP64& values) {
    TBytes data;
    if (UncompressedSize == kMarker32) Put64(data, values.UncompressedSize);
    if (CompressedSize == kMarker32) Put64(data, values.CompressedSize);
    if (LocalHeaderOffset == kMarker32) Put64(data, values.LocalHeaderOffset);
    if (DiskNumberStart == kMarker16) Put32(data, values.DiskNumberStart);
    if (data.empty() && ExtraField.empty()) return;
    TZipExtraFields fields = TZipExtraFields::Parse(ExtraField);
    if (data.empty())
        fields.Remove(ZIP64_EXTRA_FIELD_ID);
    else
        fields.Put(ZIP64_EXTRA_FIELD_ID, std::move(data));
    ExtraField = fields.Serialize();
    ExtraFieldLength = Clamp16(ExtraField.size());
}

// ---- encodings

const TZipEncoding& TZipEncoding::UTF8() {
    static const TUTF8ZipEncoding encoding;
    return encoding;
}

const TZipEncoding& TZipEncoding::CodePage437() {
    static const TCodePage437Encoding encoding;
    return encoding;
}

// ---- streams

TFileStreamProgress::TFileStreamProgress(TZipFile& ZipFile, const std::string& AFileName, uint32_t Mode)
    : TFileStream(AFileName, Mode), FZipFile(ZipFile) {}

int64_t TFileStreamProgress::Read(void* buffer, int64_t count) {
    const int64_t n = TFileStream::Read(buffer, count);
    if (n > 0) {
        FCRC32 = Crc32(FCRC32, buffer, n);
        DoProgress(n);
    }
    return n;
}

int64_t TFileStreamProgress::Write(const void* buffer, int64_t count) {
    const int64_t n = TFileStream::Write(buffer, count);
    if (n > 0) DoProgress(n);
    return n;
}

namespace {

// Copies a run of a file into a stream through a ring of 1 MiB blocks: three reader threads take turns
// to read and checksum the blocks, a writer thread writes them in order, and the calling thread folds
// the block checksums together and reports each block as read, in order. The first exception of any
// thread stops the others and is raised on the calling thread once all are joined.
class TParallelCopy {
  public:
    TParallelCopy(int source, int64_t offset, int64_t count, TStream& dest, TZipBlockPool& pool)
        : FSource(source), FOffset(offset), FCount(count),
          FBlocks((count + kCopyBlockSize - 1) / kCopyBlockSize), FDest(dest) {
        FRing.reserve(kRingSize);
        for (int64_t i = 0; i < kRingSize; ++i) {
            FRing.push_back(pool.Take());
            FSlots[i].Data = FRing.back().get();
        }
    }

    // Answers the CRC-32 of the run.
    uint32_t Run(const std::function<void(int64_t)>& progress) {
        std::thread readers[kReaders];
        for (int r = 0; r < kReaders; ++r)
            readers[r] = std::thread([this, r] { Guarded([&] { Read(r); }); });
        std::thread writer([this] { Guarded([&] { Write(); }); });
        uint32_t crc = 0;
        Guarded([&] {
            for (int64_t i = 0; i < FBlocks; ++i) {
                TSlot& slot = FSlots[i % kRingSize];
                if (!WaitFor([&] { return slot.Block == i; })) return;
                crc = static_cast<uint32_t>(crc32_combine(crc, slot.CRC, BlockLength(i)));
                progress(BlockLength(i));
                std::lock_guard lock(FLock);
                FInspected = i + 1;
                FChanged.notify_all();
            }
        });
        for (std::thread& reader : readers)
            reader.join();
        writer.join();
        if (FError) std::rethrow_exception(FError);
        return crc;
    }

  private:
    static constexpr int kReaders = 3;
    static constexpr int64_t kRingSize = 8;

    struct TSlot {
        uint8_t* Data = nullptr;
        int64_t Block = -1; // the block whose bytes and CRC the slot holds
        uint32_t CRC = 0;
    };

    int64_t BlockLength(int64_t block) const {
        return std::min(kCopyBlockSize, FCount - block * kCopyBlockSize);
    }

    void Read(int reader) {
        for (int64_t i = reader; i < FBlocks; i += kReaders) {
            if (!WaitFor([&] { return i - FWritten < kRingSize; })) return;
            TSlot& slot = FSlots[i % kRingSize];
            const int64_t length = BlockLength(i);
            for (int64_t done = 0; done < length;) {
                const ssize_t n = ::pread(FSource, slot.Data + done, static_cast<size_t>(length - done),
                                          FOffset + i * kCopyBlockSize + done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) throw EReadError("Stream read error");
                done += n;
            }
            const uint32_t crc = Crc32(0, slot.Data, length);
            std::lock_guard lock(FLock);
            slot.CRC = crc;
            slot.Block = i;
            FChanged.notify_all();
        }
    }

    void Write() {
        for (int64_t i = 0; i < FBlocks; ++i) {
            if (!WaitFor([&] { return i < FInspected; })) return;
            FDest.WriteBuffer(FSlots[i % kRingSize].Data, BlockLength(i));
            std::lock_guard lock(FLock);
            FWritten = i + 1;
            FChanged.notify_all();
        }
    }

    // False when another thread failed meanwhile.
    template <typename Ready> bool WaitFor(Ready ready) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FError || ready(); });
        return !FError;
    }

    template <typename Work> void Guarded(Work work) {
        try {
            work();
        } catch (...) {
            std::lock_guard lock(FLock);
            if (!FError) FError = std::current_exception();
            FChanged.notify_all();
        }
    }

    const int FSource;
    const int64_t FOffset;
    const int64_t FCount;
    const int64_t FBlocks;
    TStream& FDest;
    std::vector<TZipBlockPool::TBlock> FRing;
    TSlot FSlots[kRingSize];
    std::mutex FLock;
    std::condition_variable FChanged;
    // Guarded by FLock, as are the slots' Block and CRC.
    int64_t FInspected = 0;
    int64_t FWritten = 0;
    std::exception_ptr FError;
};

} // namespace

void TFileStreamProgress::CopyTo(TStream& Dest, int64_t Count) {
    const int64_t start = Position();
    TParallelCopy copy(FHandle, start, Count, Dest, FZipFile.BlockPool());
    const uint32_t crc = copy.Run([this](int64_t count) { DoProgress(count); });
    FCRC32 = static_cast<uint32_t>(crc32_combine(FCRC32, crc, Count));
    Seek(start + Count, TSeekOrigin::soBeginning);
}

void TFileStreamProgress::DoProgress(int64_t count) {
    if (!FZipFile.OnProgress) return;
    FProgress += count;
    FZipFile.OnProgress(this, FZipFile.FCurrentFile, FZipFile.FCurrentHeader, FProgress);
}

TStoredStream::TStoredStream(TStream& Stream) : FStream(Stream), FPos(Stream.Position()) {}

int64_t TStoredStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == TSeekOrigin::soBeginning) offset += FPos;
    return FStream.Seek(offset, origin) - FPos;
}

TZCompressionStream::TZCompressionStream(TStream& Dest, int Level)
    : FDest(Dest), FZ(std::make_unique<z_stream>()), FBuffer(NewBlock(kZLibBufferSize)) {
    const int result = deflateInit2(FZ.get(), Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) throw EZCompressionError(zError(result));
    FZ->next_out = FBuffer.get();
    FZ->avail_out = kZLibBufferSize;
}

TZCompressionStream::~TZCompressionStream() {
    try {
        Finish();
    } catch (const std::exception&) {
        // A stream released while its destination fails has nothing left to report to.
    }
    deflateEnd(FZ.get());
}

int64_t TZCompressionStream::Read(void*, int64_t) {
    throw EZCompressionError("Invalid stream operation");
}

int64_t TZCompressionStream::Write(const void* buffer, int64_t count) {
    auto* input = static_cast<Bytef*>(const_cast<void*>(buffer));
    for (int64_t left = count; left > 0;) {
        const uInt chunk = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
        FZ->next_in = input;
        FZ->avail_in = chunk;
        while (FZ->avail_in > 0) {
            const int result = deflate(FZ.get(), Z_NO_FLUSH);
            if (result != Z_OK && result != Z_BUF_ERROR) throw EZCompressionError(zError(result));
            if (FZ->avail_out == 0) FlushOutput();
        }
        input += chunk;
        left -= chunk;
    }
    return count;
}

void TZCompressionStream::Finish() {
    if (FFinished) return;
    FFinished = true;
    int result;
    do {
        result = deflate(FZ.get(), Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw EZCompressionError(zError(result));
        FlushOutput();
    } while (result != Z_STREAM_END);
}

void TZCompressionStream::FlushOutput() {
    const size_t count = kZLibBufferSize - FZ->avail_out;
    if (count == 0) return;
    FDest.WriteBuffer(FBuffer.get(), static_cast<int64_t>(count));
    FZ->next_out = FBuffer.get();
    FZ->avail_out = kZLibBufferSize;
    if (OnProgress) OnProgress(static_cast<int64_t>(FZ->total_in));
}

int64_t TZCompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset != 0 || origin != TSeekOrigin::soCurrent) throw EZCompressionError("Invalid stream operation");
    return static_cast<int64_t>(FZ->total_in);
}

int64_t TZCompressionStream::Size() {
    throw EZCompressionError("Invalid stream operation");
}
void TZCompressionStream::SetSize(int64_t) {
    throw EZCompressionError("Invalid stream operation");
}

TZDecompressionStream::TZDecompressionStream(TStream& Source)
    : FSource(Source), FZ(std::make_unique<z_stream>()), FBuffer(NewBlock(kZLibBufferSize)) {
    const int result = inflateInit2(FZ.get(), -15);
    if (result != Z_OK) throw EZDecompressionError(zError(result));
}

TZDecompressionStream::~TZDecompressionStream() {
    inflateEnd(FZ.get());
}

int64_t TZDecompressionStream::Read(void* buffer, int64_t count) {
    if (FEnded || count <= 0) return 0;
    const uInt wanted = static_cast<uInt>(std::min<int64_t>(count, 1 << 30));
    FZ->next_out = static_cast<Bytef*>(buffer);
    FZ->avail_out = wanted;
    while (FZ->avail_out > 0) {
        if (FZ->avail_in == 0) {
            const int64_t n = FSource.Read(FBuffer.get(), kZLibBufferSize);
            if (n <= 0) break;
            FZ->next_in = FBuffer.get();
            FZ->avail_in = static_cast<uInt>(n);
            if (OnProgress) OnProgress(static_cast<int64_t>(FZ->total_out));
        }
        const int result = inflate(FZ.get(), Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            FEnded = true;
            break;
        }
        if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && FZ->avail_in > 0))
            throw EZDecompressionError(zError(Z_DATA_ERROR));
        if (result != Z_OK && result != Z_BUF_ERROR) throw EZDecompressionError(zError(result));
    }
    return wanted - FZ->avail_out;
}

int64_t TZDecompressionStream::Write(const void*, int64_t) {
    throw EZDecompressionError("Invalid stream operation");
}

int64_t TZDecompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset != 0 || origin != TSeekOrigin::soCurrent)
        throw EZDecompressionError("Invalid stream operation");
    return static_cast<int64_t>(FZ->total_out);
}

int64_t TZDecompressionStream::Size() {
    throw EZDecompressionError("Invalid stream operation");
}
void TZDecompressionStream::SetSize(int64_t) {
    throw EZDecompressionError("Invalid stream operation");
}

// ---- TZipFile: registry

void TZipFile::RegisterCompressionHandler(TZipCompression Compression, TStreamConstructor CompressStream,
                                          TStreamConstructor DecompressStream) {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Handlers[Compression] = {std::move(CompressStream), std::move(DecompressStream)};
}

void TZipFile::UnregisterCompressionHandler(TZipCompression Compression) {
    TMethodRegistry& registry = MethodRegistry();
    std::unique_lock lock(registry.Lock);
    registry.Handlers.erase(Compression);
}

// ---- TZipFile: life cycle

TZipFile::TZipFile() = default;

TZipFile::~TZipFile() {
    try {
        Close();
    } catch (const std::exception&) {
        // Close has already released the archive; a destructor cannot report the failure.
    }
}

void TZipFile::Open(const std::string& ZipFileName, TZipMode OpenMode) {
    Close();
    if (OpenMode == zmClosed) throw EZipException("Invalid argument");
    const uint32_t mode = OpenMode == zmRead        ? fmOpenRead | fmShareDenyWrite
                          : OpenMode == zmReadWrite ? fmOpenReadWrite
                                                    : fmCreate;
    auto file = std::make_unique<TFileStream>(ZipFileName, mode);
    Open(*file, OpenMode);
    FFileStream = std::move(file);
}

void TZipFile::Open(TStream& ZipFileStream, TZipMode OpenMode) {
    Close();
    if (OpenMode == zmClosed) throw EZipException("Invalid argument");
    if (OpenMode == zmRead && ZipFileStream.Size() == 0) throw EZipException("Stream read error");
    FStream = &ZipFileStream;
    if (OpenMode == zmRead || OpenMode == zmReadWrite) {
        try {
            ReadCentralHeader();
        } catch (...) {
            FStream = nullptr;
            FFiles.clear();
            throw;
        }
    }
    FMode = OpenMode;
}

void TZipFile::Close() {
    try {
        if (FMode == zmWrite || FMode == zmReadWrite) WriteCentralDirectory();
    } catch (...) {
        ResetToClosed();
        throw;
    }
    ResetToClosed();
}

void TZipFile::ResetToClosed() {
    FMode = zmClosed;
    FFiles.clear();
    FStream = nullptr;
    FFileStream.reset();
    FBlockPool.reset();
}

TZipBlockPool& TZipFile::BlockPool() {
    if (!FBlockPool) FBlockPool = std::make_unique<TZipBlockPool>();
    return *FBlockPool;
}

void TZipFile::RequireWriting() const {
    if (FMode != zmWrite && FMode != zmReadWrite) throw EZipException("File must be open for writing");
}

void TZipFile::RequireReading() const {
    if (FMode != zmRead && FMode != zmReadWrite) throw EZipException("File must be open for reading");
}

void TZipFile::RequireOpen() const {
    if (FMode == zmClosed) throw EZipException("File must be open");
}

void TZipFile::WriteChecked(const TBytes& Bytes) {
    const auto count = static_cast<int64_t>(Bytes.size());
    if (count > 0 && FStream->Write(Bytes.data(), count) != count)
        throw EZipException("Error writing zip file");
}

void TZipFile::WriteCentralDirectory() {
    FStream->SetPosition(FEndFileData);
    TBytes directory;
    bool zip64 = false;
    for (const TZipHeader& header : FFiles) {
        AppendCentralHeader(directory, header);
        zip64 = zip64 || header.IsZip64();
    }
    WriteChecked(directory);
    const uint64_t start = static_cast<uint64_t>(FEndFileData);
    const uint64_t end = start + directory.size();
    zip64 = zip64 || end > kMarker32;
    const uint64_t count = FFiles.size();

    TBytes tail;
    if (zip64) {
        Put32(tail, SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORY);
        Put64(tail, kZip64EndRecordSize - 12);
        Put16(tail, 20);
        Put16(tail, 20);
        Put32(tail, 0);
        Put32(tail, 0);
        Put64(tail, count);
        Put64(tail, count);
        Put64(tail, directory.size());
        Put64(tail, start);
        Put32(tail, SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORYLOCATOR);
        Put32(tail, 0);
        Put64(tail, end);
        Put32(tail, 1);
    }
    const size_t commentLength = std::min(FComment.size(), kMaxRecordBytes);
    Put32(tail, SIGNATURE_ZIPENDOFHEADER);
    Put16(tail, 0);
    Put16(tail, 0);
    Put16(tail, static_cast<uint16_t>(count));
    Put16(tail, static_cast<uint16_t>(count));
    Put32(tail, static_cast<uint32_t>(directory.size()));
    Put32(tail, start >= (uint64_t{1} << 32) ? kMarker32 : static_cast<uint32_t>(start));
    Put16(tail, static_cast<uint16_t>(commentLength));
    tail.insert(tail.end(), FComment.begin(), FComment.begin() + static_cast<ptrdiff_t>(commentLength));
    WriteChecked(tail);
    // An archive rewritten in place may have been longer; what followed its old end record goes.
    const int64_t archiveEnd = FStream->Position();
    if (FStream->Size() > archiveEnd) FStream->SetSize(archiveEnd);
}

// ---- TZipFile: properties

int TZipFile::FileCount() const {
    RequireOpen();
    return static_cast<int>(FFiles.size());
}

std::vector<std::string> TZipFile::FileNames() const {
    RequireOpen();
    std::vector<std::string> names;
    for (int i = 0; i < static_cast<int>(FFiles.size()); ++i)
        names.push_back(GetFileName(i));
    return names;
}

std::vector<TZipHeader> TZipFile::FileInfos() const {
    RequireOpen();
    return FFiles;
}

const TZipHeader& TZipFile::Entry(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FFiles.size()))
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FFiles[static_cast<size_t>(Index)];
}

std::string TZipFile::GetFileName(int Index) const {
    RequireOpen();
    const TZipHeader& header = Entry(Index);
    return HeaderEncoding(header).GetString(header.FileName);
}

TZipHeader TZipFile::GetFileInfo(int Index) const {
    RequireOpen();
    return Entry(Index);
}

std::string TZipFile::GetFileComment(int Index) const {
    RequireOpen();
    const TZipHeader& header = Entry(Index);
    return HeaderEncoding(header).GetString(header.FileComment);
}

void TZipFile::SetFileComment(int Index, const std::string& Value) {
    RequireWriting();
    TZipHeader& header = const_cast<TZipHeader&>(Entry(Index));
    header.Flag = FUTF8Support ? header.Flag | kFlagUtf8 : header.Flag & ~kFlagUtf8;
    header.FileComment = HeaderEncoding(header).GetBytes(Value);
    header.FileComment.resize(std::min(header.FileComment.size(), kMaxRecordBytes));
    header.FileCommentLength = static_cast<uint16_t>(header.FileComment.size());
}

std::string TZipFile::Comment() const {
    RequireOpen();
    return (FUTF8Support ? TZipEncoding::UTF8() : Encoding()).GetString(FComment);
}

void TZipFile::SetComment(const std::string& Value) {
    RequireWriting();
    FComment = (FUTF8Support ? TZipEncoding::UTF8() : Encoding()).GetBytes(Value);
    FComment.resize(std::min(FComment.size(), kMaxRecordBytes));
}

void TZipFile::SetUTF8Support(bool Value) {
    if (Value == FUTF8Support) return;
    RequireWriting();
    FUTF8Support = Value;
}

const TZipEncoding& TZipFile::Encoding() const {
    return FEncoding ? *FEncoding : TZipEncoding::CodePage437();
}

const TZipEncoding& TZipFile::HeaderEncoding(const TZipHeader& Header) const {
    return Header.Flag & kFlagUtf8 ? TZipEncoding::UTF8() : Encoding();
}

void TZipFile::CheckFileName(const std::string& ArchiveFileName) const {
    if (ArchiveFileName.empty()) throw EZipException("File name must not be empty");
}

void TZipFile::NotifyProgress(int64_t Position) {
    if (OnProgress) OnProgress(this, FCurrentFile, FCurrentHeader, Position);
}

// ---- TZipFile: adding entries

TZipHeader TZipFile::NewLocalHeader(const std::string& ArchiveFileName, TZipCompression Compression,
                                    uint32_t PosixMode, uint32_t DosTime) const {
    TZipHeader header;
    header.MadeByVersion = kMadeByUnix;
    header.Flag = FUTF8Support ? kFlagUtf8 : 0;
    header.CompressionMethod = Compression;
    header.ExternalAttributes = PosixMode << 16;
    header.ModifiedDateTime = DosTime;
    header.FileName = HeaderEncoding(header).GetBytes(ArchiveFileName);
    header.FileNameLength = Clamp16(header.FileName.size());
    return header;
}

void TZipFile::Add(const std::string& FileName, const std::string& ArchiveFileName,
                   TZipCompression Compression) {
    CheckFileName(FileName);
    RequireWriting();
    RequireCompressionHandler(Compression);
    FCurrentFile = FileName;
    TClearCurrent clear(FCurrentFile, FCurrentHeader);

    struct stat info {};
    const bool found = ::stat(FileName.c_str(), &info) == 0;
    std::unique_ptr<TStream> source;
    if (found && S_ISDIR(info.st_mode))
        source = std::make_unique<TMemoryStream>();
    else
        source = std::make_unique<TFileStreamProgress>(*this, FileName, fmOpenRead);
    const std::string name =
        ArchiveFileName.empty() ? ExtractFileName(ExcludeTrailingPathDelimiter(FileName)) : ArchiveFileName;
    Add(*source, NewLocalHeader(name, Compression, info.st_mode, DosDateTimeOf(info.st_mtime)), nullptr);
}

void TZipFile::Add(const TBytes& Data, const std::string& ArchiveFileName, TZipCompression Compression) {
    TBytesView source(Data);
    Add(source, ArchiveFileName, Compression, 0);
}

void TZipFile::Add(TStream& Data, const std::string& ArchiveFileName, TZipCompression Compression,
                   uint32_t PosixMode) {
    CheckFileName(ArchiveFileName);
    RequireWriting();
    RequireCompressionHandler(Compression);
    Add(Data, NewLocalHeader(ArchiveFileName, Compression, PosixMode, DosDateTimeOf(::time(nullptr))),
        nullptr);
}

void TZipFile::Add(TStream& Data, TZipHeader LocalHeader, PZipHeader CentralHeader) {
    RequireWriting();
    if (FFiles.size() >= kMaxEntries) throw EZipException("The number of files has been exceeded");
    const TCompressionHandler handler =
        RequireCompressionHandler(static_cast<TZipCompression>(LocalHeader.CompressionMethod));

    auto* fileSource = dynamic_cast<TFileStreamProgress*>(&Data);
    const int64_t sourceStart = Data.Position();
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(0, Data.Size() - sourceStart));
    LocalHeader.SetUncompressedSize64(size);
    FStream->SetPosition(FEndFileData);
    LocalHeader.SetLocalHeaderOffset64(static_cast<uint64_t>(FEndFileData));
    if (MayNeedZip64Sizes(LocalHeader.CompressionMethod, size)) LocalHeader.ReserveZip64Sizes();
    RaiseVersions(LocalHeader);
    SetRecordLengths(LocalHeader);
    if (CentralHeader) SetRecordLengths(*CentralHeader);
    const TBytes firstHeader = LocalHeaderBytes(LocalHeader);
    WriteChecked(firstHeader);

    const int64_t dataStart = FStream->Position();
    FCurrentHeader = LocalHeader;
    {
        std::unique_ptr<TStream> compressor = handler.Compress(*FStream, *this, LocalHeader);
        auto* deflater = dynamic_cast<TZCompressionStream*>(compressor.get());
        if (deflater) deflater->OnProgress = [this](int64_t position) { NotifyProgress(position); };
        CopyEntryData(Data, *compressor, size, BlockPool());
        if (!fileSource && OnProgress) NotifyProgress(compressor->Position());
        if (deflater) deflater->Finish();
    }
    FCurrentHeader = TZipHeader{};
    LocalHeader.SetCompressedSize64(static_cast<uint64_t>(FStream->Position() - dataStart));

    LocalHeader.CRC32 = fileSource ? fileSource->CRC32() : CrcOfRange(Data, sourceStart, size);
    if (CentralHeader) {
        CentralHeader->SetUncompressedSize64(LocalHeader.UncompressedSize64());
        CentralHeader->SetCompressedSize64(LocalHeader.CompressedSize64());
        CentralHeader->CRC32 = LocalHeader.CRC32;
        RaiseVersions(*CentralHeader);
        SetRecordLengths(*CentralHeader);
    }
    // The header is rewritten in place, so it must keep its length; only a method that expands far
    // beyond deflate's worst case could change it.
    const TBytes finalHeader = LocalHeaderBytes(LocalHeader);
    if (finalHeader.size() != firstHeader.size()) throw EZipException("Error writing zip file");
    FEndFileData = FStream->Position();
    FStream->SetPosition(static_cast<int64_t>(LocalHeader.LocalHeaderOffset64()));
    WriteChecked(finalHeader);
    FFiles.push_back(CentralHeader ? *CentralHeader : LocalHeader);
}

void TZipFile::ZipDirectoryContents(const std::string& ZipFileName, const std::string& Path,
                                    TZipCompression Compression, const TZipProgressEvent& ZipProgress) {
    ZipDirectoryContents(ZipFileName, Path, Compression, nullptr, ZipProgress);
}

void TZipFile::ZipDirectoryContents(const std::string& ZipFileName, const std::string& Path,
                                    TZipCompression Compression, const TZipEncoding* Encoding,
                                    const TZipProgressEvent& ZipProgress) {
    if (FileExists(ZipFileName)) DeleteFile(ZipFileName);
    const std::string folder = IncludeTrailingPathDelimiter(Path);
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) files.push_back(it->path().string());
    }
    if (error)
        throw EInOutError(Format("Cannot list folder \"%s\". %s", Path.c_str(), error.message().c_str()));

    TZipFile zip;
    zip.SetEncoding(Encoding);
    zip.OnProgress = ZipProgress;
    zip.Open(ZipFileName, zmWrite);
    for (const std::string& file : files)
        zip.Add(file, file.substr(folder.size()), Compression);
    zip.Close();
}

// ---- TZipFile: reading the directory

void TZipFile::ReadCentralHeader() {
    FFiles.clear();
    const int64_t size = FStream->Size();
    if (size == 0) {
        FEndFileData = 0;
        return;
    }
    TEndRecord end;
    if (!FindEndRecord(*FStream, end, FComment)) RaiseReadError();
    uint64_t offset = end.CentralDirOffset;
    uint64_t zip64Offset;
    if (offset == kMarker32 && FindZip64DirectoryOffset(*FStream, zip64Offset)) offset = zip64Offset;
    if (offset > static_cast<uint64_t>(size)) RaiseReadError();
    FStream->SetPosition(static_cast<int64_t>(offset));
    FEndFileData = static_cast<int64_t>(offset);
    TRecordReader reader(*FStream);
    for (int i = 0; i < end.CentralDirEntries; ++i)
        FFiles.push_back(ReadCentralRecord(reader));
}

bool TZipFile::IsValid(const std::string& ZipFileName) {
    try {
        TFileStream file(ZipFileName, fmOpenRead | fmShareDenyWrite);
        return IsValid(file);
    } catch (const EStreamError&) {
        return false;
    }
}

bool TZipFile::IsValid(TStream& Stream) {
    const int64_t position = Stream.Position();
    TEndRecord end;
    TBytes comment;
    bool found;
    try {
        found = FindEndRecord(Stream, end, comment);
    } catch (...) {
        Stream.SetPosition(position);
        throw;
    }
    Stream.SetPosition(position);
    return found;
}

// ---- TZipFile: reading entries

int TZipFile::IndexOf(const std::string& FileName) const {
    for (size_t i = 0; i < FFiles.size(); ++i)
        if (SameTextAscii(HeaderEncoding(FFiles[i]).GetString(FFiles[i].FileName), FileName))
            return static_cast<int>(i);
    return -1;
}

bool TZipFile::GetUTF8PathFromExtraField(const TZipHeader& AHeader, std::string& AFileName) {
    const TBytes& extra = AHeader.ExtraField;
    constexpr size_t kHeadSize = 9;
    for (size_t i = 0; i + 2 <= extra.size(); ++i) {
        if (Get16(&extra[i]) != UNICODE_PATH_EXTRA_FIELD_ID) continue;
        if (i + kHeadSize > extra.size()) return false;
        const size_t fieldSize = Get16(&extra[i + 2]);
        const uint32_t nameCRC = Get32(&extra[i + 5]);
        if (fieldSize < 5 || i + 4 + fieldSize > extra.size()) return false;
        if (Crc32(0, AHeader.FileName.data(), static_cast<int64_t>(AHeader.FileName.size())) != nameCRC)
            return false;
        AFileName =
            TZipEncoding::UTF8().GetString(TBytes(extra.begin() + static_cast<ptrdiff_t>(i + kHeadSize),
                                                  extra.begin() + static_cast<ptrdiff_t>(i + 4 + fieldSize)));
        return true;
    }
    return false;
}

TZipHeader TZipFile::ReadLocalHeader(int Index) const {
    RequireReading();
    if (Index < 0 || Index >= static_cast<int>(FFiles.size()))
        throw EZipException("The specified file was not found");
    const uint64_t offset = FFiles[static_cast<size_t>(Index)].LocalHeaderOffset64();
    if (offset > static_cast<uint64_t>(FStream->Size())) RaiseReadError();
    FStream->SetPosition(static_cast<int64_t>(offset));
    return ReadLocalRecord(*FStream);
}

std::unique_ptr<TStream> TZipFile::OpenEntry(int Index, TZipHeader& LocalHeader) {
    LocalHeader = ReadLocalHeader(Index);
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];
    TCompressionHandler handler;
    if (!FindHandler(static_cast<TZipCompression>(central.CompressionMethod), handler) || !handler.Decompress)
        throw EZipException("Item not found");
    std::unique_ptr<TStream> stream = handler.Decompress(*FStream, *this, LocalHeader);
    if (auto* inflater = dynamic_cast<TZDecompressionStream*>(stream.get()))
        inflater->OnProgress = [this](int64_t position) { NotifyProgress(position); };
    return stream;
}

std::unique_ptr<TStream> TZipFile::OpenCheckedEntry(int Index, TZipHeader& LocalHeader) {
    std::unique_ptr<TStream> data = OpenEntry(Index, LocalHeader);
    return std::make_unique<TCheckedEntryStream>(std::move(data), FFiles[static_cast<size_t>(Index)],
                                                 GetFileName(Index));
}

void TZipFile::Read(int Index, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader) {
    Stream = OpenCheckedEntry(Index, LocalHeader);
}

void TZipFile::Read(const std::string& FileName, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader) {
    Read(IndexOf(FileName), Stream, LocalHeader);
}

void TZipFile::Read(int Index, TBytes& Bytes) {
    TZipHeader local;
    std::unique_ptr<TStream> stream = OpenCheckedEntry(Index, local);
    auto& entry = static_cast<TCheckedEntryStream&>(*stream);
    // The array grows with the data that arrives, so a size that the data does not back costs nothing.
    TBytes bytes;
    bytes.reserve(static_cast<size_t>(std::min<int64_t>(entry.Size(), 16 * kCopyBlockSize)));
    CopyEntry(entry, BlockPool(),
              [&bytes](const uint8_t* data, int64_t n) { bytes.insert(bytes.end(), data, data + n); });
    Bytes = std::move(bytes);
}

void TZipFile::Read(const std::string& FileName, TBytes& Bytes) {
    Read(IndexOf(FileName), Bytes);
}

std::string TZipFile::EntryName(int Index, const TZipHeader& LocalHeader,
                                const TZipEncoding& Encoding) const {
    std::string name;
    if (GetUTF8PathFromExtraField(LocalHeader, name)) return name;
    return Encoding.GetString(FFiles[static_cast<size_t>(Index)].FileName);
}

std::string TZipFile::ExtractedName(int Index) const {
    const TZipHeader local = ReadLocalHeader(Index);
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];
    return EntryTargetOf(central, EntryName(Index, local, HeaderEncoding(central))).Name;
}

void TZipFile::Extract(int Index, const std::string& Path, bool CreateSubdirs) {
    TZipHeader local;
    std::unique_ptr<TStream> stream = OpenCheckedEntry(Index, local);
    TClearCurrent clear(FCurrentFile, FCurrentHeader);
    FCurrentHeader = local;
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];
    const TEntryTarget entry = EntryTargetOf(central, EntryName(Index, local, HeaderEncoding(central)));

    if (entry.IsFolder) {
        if (!CreateSubdirs || entry.Name.empty()) return;
        const std::string folder = CombinePath(Path, entry.Name);
        ForceDirectories(folder);
        SetModifiedTime(folder, local.ModifiedDateTime);
        return;
    }
    const std::string target = CombinePath(Path, CreateSubdirs ? entry.Name : ExtractFileName(entry.Name));
    const std::string folder = ExtractFilePath(target);
    if (CreateSubdirs && !folder.empty()) ForceDirectories(folder);
    if (PathExists(target, false)) DeleteFile(target);
    ExtractFileData(*stream, target);
    if (!FileExists(target)) return;
    SetModifiedTime(target, local.ModifiedDateTime);
    // Set-user-id and set-group-id are never restored from an archive.
    if (entry.Mode != 0) ::chmod(target.c_str(), entry.Mode & 01777);
}

void TZipFile::ExtractFileData(TStream& Entry, const std::string& Target) {
    auto& entry = static_cast<TCheckedEntryStream&>(Entry);
    auto output = std::make_unique<TFileStreamProgress>(*this, Target, fmCreate);
    FCurrentFile = Target;
    try {
        CopyEntry(entry, BlockPool(),
                  [&output](const uint8_t* data, int64_t n) { output->WriteBuffer(data, n); });
    } catch (const EZipException&) {
        output.reset();
        DeleteFile(Target);
        throw;
    }
    if (OnProgress) OnProgress(this, FCurrentFile, FCurrentHeader, output->Position());
    output.reset();
    FCurrentFile.clear();
}

void TZipFile::Extract(const std::string& FileName, const std::string& Path, bool CreateSubdirs) {
    Extract(IndexOf(FileName), Path, CreateSubdirs);
}

void TZipFile::ExtractAll(const std::string& Path) {
    RequireReading();
    for (int i = 0; i < static_cast<int>(FFiles.size()); ++i)
        Extract(i, Path, true);
}

void TZipFile::ExtractStream(int Index, TStream& Stream) {
    TZipHeader local;
    std::unique_ptr<TStream> stream = OpenCheckedEntry(Index, local);
    TClearCurrent clear(FCurrentFile, FCurrentHeader);
    FCurrentHeader = local;
    const std::string name =
        EntryName(Index, local, FUTF8Support ? TZipEncoding::UTF8() : TZipEncoding::CodePage437());
    if (EndsWith(name, "/")) return;
    FCurrentFile = name;
    CopyEntry(static_cast<TCheckedEntryStream&>(*stream), BlockPool(),
              [&Stream](const uint8_t* data, int64_t n) { Stream.WriteBuffer(data, n); });
}

void TZipFile::ExtractStream(const std::string& FileName, TStream& Stream) {
    ExtractStream(IndexOf(FileName), Stream);
}

void TZipFile::ExtractAllStream(TStream& Stream) {
    RequireReading();
    for (int i = 0; i < static_cast<int>(FFiles.size()); ++i)
        ExtractStream(i, Stream);
}

void TZipFile::ExtractZipFile(const std::string& ZipFileName, const std::string& Path,
                              const TZipProgressEvent& ZipProgress) {
    ExtractZipFile(ZipFileName, Path, nullptr, ZipProgress);
}

void TZipFile::ExtractZipFile(const std::string& ZipFileName, const std::string& Path,
                              const TZipEncoding* Encoding, const TZipProgressEvent& ZipProgress) {
    TZipFile zip;
    zip.SetEncoding(Encoding);
    if (ZipProgress) zip.OnProgress = ZipProgress;
    zip.Open(ZipFileName, zmRead);
    zip.ExtractAll(Path);
    zip.Close();
}

} // namespace vx
