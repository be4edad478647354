/*
 * Reads a zip archive. It first finds the end record in the archive's last 65535 bytes, follows a
 * Zip64 record to the directory offset when the 32-bit field holds the marker, and reads the
 * central directory. It then checks every local header in offset order, so that no two entries
 * overlap and none runs into the directory. An entry is read through a chain of streams:
 * TEntrySpanStream keeps reads inside the entry's compressed bytes through TZipReadBuffer's
 * window, the registered method's stream decodes them, and TCheckedEntryStream hands out exactly
 * the declared size and checks the CRC-32 and the end of the data. CopyEntry drives that chain for
 * byte arrays, output streams and extraction; extraction refuses names that leave the target
 * folder and creates each file exclusively.
 */
#include "archive/System.Zip2.Internal.h"

#include "runtime/Paths.h"
#include "runtime/Utf.h"

#include <cerrno>
#include <cstring>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

using namespace zipdetail;

namespace {

// ---- reading the directory

struct TEndRecord {
    // Only the fields the reader uses; the disk numbers and the per-disk entry count are not kept.
    uint16_t CentralDirEntries = 0;
    uint32_t CentralDirSize = 0;
    uint32_t CentralDirOffset = 0;
    uint16_t CommentLength = 0;
};

TEndRecord ParseEndRecord(const uint8_t* p) {
    TEndRecord record;
    // Offset 10 is the total number of directory entries, not the count on this disk at offset 8.
    record.CentralDirEntries = Get16(p + 10);
    record.CentralDirSize = Get32(p + 12);
    record.CentralDirOffset = Get32(p + 16);
    record.CommentLength = Get16(p + 20);
    return record;
}

// Searches the last 65535 bytes backwards in overlapping 1027-byte reads. A record that straddles the
// end of a read is taken from the stream directly, so no comment length hides it.
bool FindEndRecord(TStream& stream, TEndRecord& record, TBytes& comment) {
    // Each step moves the window back by kReadSize - 4 bytes. Consecutive reads therefore overlap
    // by 4 bytes, and a signature cut by one read's edge lies whole in the next. For a 5000-byte
    // stream, the first read covers 3973..5000 and the second 2950..3977.
    constexpr int64_t kReadSize = 1027;
    const int64_t size = stream.Size();
    const int64_t window = std::min<int64_t>(size, kMaxRecordBytes);
    uint8_t buffer[kReadSize];
    int64_t distance = 4;
    // A stream shorter than 4 bytes never enters the loop and has no end record.
    while (distance < window) {
        distance = std::min<int64_t>(distance + kReadSize - 4, window);
        const int64_t position = size - distance;
        const int64_t count = std::min<int64_t>(kReadSize, size - position);
        stream.SetPosition(position);
        ReadExact(stream, buffer, count);
        // The scan runs backwards, so the signature nearest the end of the stream is the one
        // taken.
        for (int64_t i = count - 4; i >= 0; --i) {
            // A signature too close to the end to hold a full record is passed over, and the scan
            // goes on looking further back.
            if (Get32(buffer + i) != SIGNATURE_ZIPENDOFHEADER || position + i + kEndRecordSize > size)
                continue;
            uint8_t raw[kEndRecordSize];
            // A record that fits in the buffer is copied; one that runs past the read is fetched
            // from the stream.
            if (i + kEndRecordSize <= count) {
                std::memcpy(raw, buffer + i, kEndRecordSize);
            } else {
                stream.SetPosition(position + i);
                ReadExact(stream, raw, kEndRecordSize);
            }
            record = ParseEndRecord(raw);
            // The comment follows the fixed record; its length comes from the record just parsed.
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
    // The scan starts where a full Zip64 record still fits before the end and runs backwards.
    // Offset 48 in that record is its 64-bit central directory offset.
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
    // Available: the bytes from the stream's position to its end, which the buffer need not exceed.
    TRecordReader(TStream& stream, int64_t available)
        : FStream(stream), FBufferSize(std::clamp<int64_t>(available, 1, kBufferSize)),
          FBuffer(NewBlock(static_cast<size_t>(FBufferSize))) {}

    // One Read may span several refills; Fill raises when the stream gives nothing. A directory
    // shorter than its entry count demands therefore fails here instead of returning short.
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
        // The buffer was clamped to the bytes left, between 1 byte and 64 KiB, so a small
        // directory does not allocate the full buffer.
        const int64_t n = FStream.Read(FBuffer.get(), FBufferSize);
        if (n <= 0) RaiseReadError();
        FNext = 0;
        FEnd = static_cast<size_t>(n);
    }

    static constexpr int64_t kBufferSize = 64 * 1024;
    TStream& FStream;
    int64_t FBufferSize;
    std::unique_ptr<uint8_t[]> FBuffer;
    size_t FNext = 0;
    size_t FEnd = 0;
};

TZipHeader ReadCentralRecord(TRecordReader& reader) {
    uint8_t raw[kCentralHeaderSize];
    // The fixed part comes first; the name, extra field and comment follow in that order, with
    // lengths taken from the fixed part.
    reader.Read(raw, sizeof raw);
    if (Get32(raw) != SIGNATURE_CENTRALHEADER) throw EZipException("Invalid Zip Central Header signature");
    TZipHeader header;
    header.MadeByVersion = Get16(raw + 4);
    // The fields from offset 6 have the same layout as a local header's from offset 4, so both
    // records parse them alike.
    GetSharedFields(raw + 6, header);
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

[[noreturn]] void RaiseCorruptEntry(const std::string& name, const std::string& reason) {
    throw EZipException(Format("Zip entry \"%s\" is corrupt: %s", name.c_str(), reason.c_str()));
}

TZipHeader ReadLocalRecord(TZipReadBuffer& archive, uint64_t offset, const std::string& name) {
    uint8_t raw[kLocalHeaderSize];
    const auto at = static_cast<int64_t>(offset);
    // Reads go through the shared read window at absolute archive offsets, not through the
    // stream's position.
    if (archive.ReadAt(at, raw, sizeof raw) != sizeof raw) RaiseReadError();
    if (Get32(raw) != SIGNATURE_LOCALHEADER) RaiseCorruptEntry(name, "no local header at its offset");
    TZipHeader header;
    GetSharedFields(raw + 4, header);
    // The name and the extra field are fetched in one read, then split at the name's length.
    TBytes variable(header.FileNameLength + header.ExtraFieldLength);
    const auto length = static_cast<int64_t>(variable.size());
    if (archive.ReadAt(at + kLocalHeaderSize, variable.data(), length) != length) RaiseReadError();
    header.FileName.assign(variable.begin(), variable.begin() + header.FileNameLength);
    header.ExtraField.assign(variable.begin() + header.FileNameLength, variable.end());
    return header;
}

// ---- reading entries

// The entry's compressed bytes and nothing after them, so that no method reads into what follows.
class TEntrySpanStream : public TStream {
  public:
    TEntrySpanStream(TZipReadBuffer& archive, int64_t start, uint64_t size)
        : FArchive(archive), FStart(start), FSize(size) {}

    int64_t Read(void* buffer, int64_t count) override {
        // A negative count reads nothing, and once FSize bytes have gone out every Read returns 0
        // without touching the archive.
        const uint64_t wanted =
            std::min<uint64_t>(Remaining(), static_cast<uint64_t>(std::max<int64_t>(count, 0)));
        const int64_t n =
            FArchive.ReadAt(FStart + static_cast<int64_t>(FDone), buffer, static_cast<int64_t>(wanted));
        // FDone advances by what was actually read; ReadAt returns less only at the archive's end.
        FDone += static_cast<uint64_t>(n);
        return n;
    }
    int64_t Write(const void*, int64_t) override { throw EStreamError("Invalid stream operation"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? static_cast<int64_t>(FDone)
                                                                : Size();
        // Seeks are clamped into [0, Size()]. For example, Seek(-5, soBeginning) lands at 0.
        FDone = static_cast<uint64_t>(std::clamp<int64_t>(base + offset, 0, Size()));
        return static_cast<int64_t>(FDone);
    }
    int64_t Size() override { return static_cast<int64_t>(FSize); }
    void SetSize(int64_t) override { throw EStreamError("Invalid stream operation"); }

    uint64_t Remaining() const { return FSize - FDone; }

  private:
    TZipReadBuffer& FArchive;
    const int64_t FStart;
    const uint64_t FSize;
    uint64_t FDone = 0;
};

// Delivers exactly the entry's size from its method stream, folding the CRC-32, and compares size and
// CRC-32 with the central header as the last byte goes out.
class TCheckedEntryStream : public TStream {
  public:
    // report: null when the method's stream reports its progress itself.
    TCheckedEntryStream(std::unique_ptr<TEntrySpanStream> span, std::unique_ptr<TStream> data,
                        const TZipHeader& central, std::string name, TMethodRef method,
                        std::function<void(int64_t)> report)
        : FSpan(std::move(span)), FData(std::move(data)), FSize(central.UncompressedSize64()),
          FExpectedCRC(central.CRC32), FName(std::move(name)), FMethod(std::move(method)),
          FReport(std::move(report)), FMustEnd(FMethod->EndsByItself && central.CompressedSize64() > 0) {}

    int64_t Read(void* buffer, int64_t count) override {
        // A zero or negative count neither reads nor verifies.
        if (count <= 0) return 0;
        const uint64_t left = FSize - FDone;
        // A Read once the declared size is reached returns 0 and runs the end checks (only once).
        if (left == 0) {
            Verify();
            return 0;
        }
        // The request is capped at what the header still allows, so the method stream is never
        // asked for more here than the entry's size.
        const int64_t n = ReadData(buffer, static_cast<int64_t>(std::min<uint64_t>(left, count)));
        // The method stream ran dry before the declared size: the entry is reported as truncated,
        // with both counts.
        if (n <= 0)
            RaiseCorruptEntry(FName, Format("its data ends after %llu of %llu bytes",
                                            static_cast<unsigned long long>(FDone),
                                            static_cast<unsigned long long>(FSize)));
        FCRC = Crc32(FCRC, buffer, n);
        FDone += static_cast<uint64_t>(n);
        if (FReport) FReport(static_cast<int64_t>(FDone));
        // Verifying as the last byte goes out lets a caller that reads exactly Size() bytes get
        // any mismatch without a further Read.
        if (FDone == FSize) Verify();
        return n;
    }
    int64_t Write(const void*, int64_t) override { throw EStreamError("Invalid stream operation"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t done = static_cast<int64_t>(FDone);
        const int64_t target = origin == TSeekOrigin::soBeginning ? offset
                               : origin == TSeekOrigin::soCurrent ? done + offset
                                                                  : Size() + offset;
        // Only a seek to the current position succeeds. For example, Seek(0, soCurrent) returns
        // FDone; any real move raises.
        if (target != done) throw EStreamError("Invalid stream operation");
        return done;
    }
    int64_t Size() override { return static_cast<int64_t>(FSize); }
    void SetSize(int64_t) override { throw EStreamError("Invalid stream operation"); }

    // For an entry that is read to its end without a final Read (size 0).
    void Verify() {
        // FVerified makes later calls no-ops, so the checks run at most once per stream.
        if (FVerified) return;
        FVerified = true;
        uint8_t extra;
        // For a method that ends by itself, one more decoded byte means the data holds more than
        // the header's size. Entries with zero compressed size skip this and the next check.
        if (FMustEnd && ReadData(&extra, 1) > 0)
            RaiseCorruptEntry(FName, Format("its data runs past its size of %llu bytes",
                                            static_cast<unsigned long long>(FSize)));
        // The whole compressed span must also have been consumed and, where the method can tell,
        // its stream must have ended with nothing left over.
        if (FMustEnd && !EndsWithItsSpan())
            RaiseCorruptEntry(FName, FMethod->RawDeflate
                                         ? "its deflate data does not end at its compressed size"
                                         : "its data does not end at its compressed size");
        // The CRC is compared last, after the length checks.
        if (FCRC != FExpectedCRC) RaiseCorruptEntry(FName, "CRC-32 mismatch");
    }

  private:
    // The method's own word for data it cannot decode names no entry; the error does.
    int64_t ReadData(void* buffer, int64_t count) {
        // Decoder errors become corrupt-entry errors that name the entry. RaiseCorruptEntry never
        // returns, so no value is needed after it.
        try {
            return FData->Read(buffer, count);
        } catch (const EZDecompressionError& error) {
            RaiseCorruptEntry(FName,
                              Format("its compressed data cannot be decoded (%s)", error.Message().c_str()));
        }
    }

    bool EndsWithItsSpan() const {
        // Methods without an EndedWithNothingLeft check rely on the span being used up alone.
        return FSpan->Remaining() == 0 &&
               (!FMethod->EndedWithNothingLeft || FMethod->EndedWithNothingLeft(*FData));
    }

    // Destroyed after the method stream that reads from it.
    std::unique_ptr<TEntrySpanStream> FSpan;
    std::unique_ptr<TStream> FData;
    uint64_t FSize;
    uint32_t FExpectedCRC;
    std::string FName;
    TMethodRef FMethod; // made FData
    std::function<void(int64_t)> FReport;
    // Set once at construction from the method and the central compressed size.
    bool FMustEnd;
    uint64_t FDone = 0;
    uint32_t FCRC = 0;
    bool FVerified = false;
};

bool NeverStop() {
    return false;
}

// Copies the whole entry in blocks of at most 1 MiB; size 0 still verifies. False when stop answered
// true before a block: the copy ended there, unverified.
template <typename Sink, typename Stop = bool (*)()>
bool CopyEntry(TCheckedEntryStream& entry, TZipBlockPool& pool, Sink&& sink, Stop&& stop = NeverStop) {
    const int64_t size = entry.Size();
    // One buffer from the pool serves the whole copy; each block read reuses it.
    const TZipBlockPool::TBlock buffer = pool.Take(size);
    for (int64_t done = 0; done < size;) {
        if (stop()) return false;
        // entry.Read raises instead of returning 0 before the size is reached, so done always
        // advances and the loop ends.
        const int64_t n = entry.Read(buffer.get(), std::min<int64_t>(kCopyBlockSize, size - done));
        sink(buffer.get(), n);
        done += n;
    }
    // For a nonzero size the last Read has already verified, and this call does nothing. For size
    // 0 it is the only place the checks run.
    entry.Verify();
    return true;
}

// Names that would leave the target folder (or cannot be a path) are refused before anything exists.
void CheckEntryPath(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        throw EZipException(Format("Zip entry name \"%s\" contains a NUL character", name.c_str()));
    // An absolute name leaves the target folder whatever its parts are.
    bool leaves = StartsWith(name, "/");
    // start may equal the size, so a trailing empty part is examined too. For "a/../b" the parts
    // are "a", "..", "b", and the second one stops the loop.
    for (size_t start = 0; !leaves && start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        // Only a part that is exactly ".." counts; "a..b" and "..." do not.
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

// Empty and "." parts are dropped. For example, "./a//b/" becomes "a/b".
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
    // The high byte of the made-by version names the host system. For host 3 (Unix), the POSIX
    // mode is in the upper 16 bits of the external attributes.
    const uint8_t host = central.MadeByVersion >> 8;
    target.Mode = host == 3 ? central.ExternalAttributes >> 16 : 0;
    target.IsFolder = S_ISDIR(target.Mode);
    if (host == 0) {
        // For host 0 (DOS), bit 0x10 of the attributes is the folder flag and backslashes separate
        // parts.
        target.IsFolder = (central.ExternalAttributes & 0x10) != 0;
        std::replace(name.begin(), name.end(), '\\', '/');
    }
    // The check runs after the backslash conversion, so a DOS name such as "..\x" is refused too.
    CheckEntryPath(name);
    // A trailing "/" marks a folder on any host.
    target.IsFolder = target.IsFolder || EndsWith(name, "/");
    target.Name = WithoutDotAndEmptyParts(name);
    // A folder whose name reduces to nothing, such as "./", keeps an empty name; Extract then
    // skips it.
    if (target.IsFolder && !target.Name.empty()) target.Name.push_back('/');
    // A file name that reduces to nothing, such as ".", has no place to land and is refused.
    if (!target.IsFolder && target.Name.empty())
        throw EZipException(Format("Zip entry name \"%s\" names no file", name.c_str()));
    return target;
}

} // namespace

// ---- the read window

TZipReadBuffer::TZipReadBuffer(TStream& archive)
    : FArchive(archive), FHandle(archive.FileHandle()),
      FWindowSize(std::clamp<int64_t>(archive.Size(), 1, kWindowSize)),
      FWindow(std::make_unique_for_overwrite<uint8_t[]>(FWindowSize)) {}

int64_t TZipReadBuffer::ReadAt(int64_t offset, void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t at = offset + done;
        // The request is served from the window where the offset falls inside it.
        if (at >= FStart && at < FStart + FLength) {
            const int64_t n = std::min(count - done, FStart + FLength - at);
            std::memcpy(out + done, FWindow.get() + (at - FStart), static_cast<size_t>(n));
            done += n;
        } else if (count - done >= FWindowSize) {
            return done + ReadArchive(at, out + done, count - done);
        } else {
            // Otherwise the window is refilled from the requested offset. At the archive's end the
            // refill gives 0 bytes and the read returns short.
            FStart = at;
            FLength = ReadArchive(at, FWindow.get(), FWindowSize);
            if (FLength == 0) break;
        }
    }
    return done;
}

int64_t TZipReadBuffer::ReadArchive(int64_t offset, uint8_t* buffer, int64_t count) {
    // Without a file handle, the stream is positioned and read once; a failed read counts as 0
    // bytes.
    if (FHandle < 0) {
        FArchive.SetPosition(offset);
        return std::max<int64_t>(FArchive.Read(buffer, count), 0);
    }
    int64_t done = 0;
    while (done < count) {
        // pread leaves the stream's position alone. EINTR is retried, while end of file or an
        // error ends the loop with what was read.
        const ssize_t n = ::pread(FHandle, buffer + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// ---- TZipFile: reading the directory

void TZipFile::ReadCentralHeader() {
    FShared->Files.clear();
    const int64_t size = FStream->Size();
    // An empty stream is an archive with no entries, whose entry data ends at 0.
    if (size == 0) {
        FShared->EndFileData = 0;
        return;
    }
    TEndRecord end;
    if (!FindEndRecord(*FStream, end, FComment)) RaiseReadError();
    uint64_t offset = end.CentralDirOffset;
    uint64_t zip64Offset;
    // When the 32-bit offset holds the marker and no Zip64 record is found, the marker stays and
    // is rejected below if it lies past the end.
    if (offset == kMarker32 && FindZip64DirectoryOffset(*FStream, zip64Offset)) offset = zip64Offset;
    if (offset > static_cast<uint64_t>(size)) RaiseReadError();
    FStream->SetPosition(static_cast<int64_t>(offset));
    // The directory's start is where the entries' data must end; ReadLocalEntries checks each
    // entry against it.
    FShared->EndFileData = static_cast<int64_t>(offset);
    // The record reader's buffer is sized to the bytes from the directory to the end of the
    // stream.
    TRecordReader reader(*FStream, size - static_cast<int64_t>(offset));
    // The count is the end record's 16-bit total of entries.
    for (int i = 0; i < end.CentralDirEntries; ++i)
        FShared->Files.push_back(ReadCentralRecord(reader));
    ReadLocalEntries();
}

// Entries are visited in the order of their offsets; each must begin at or after the end of the data
// before it (gaps, such as a program in front of the archive, are allowed) and end before the central
// directory. Shared or overlapping data is how small archives expand into huge ones.
void TZipFile::ReadLocalEntries() {
    std::vector<size_t> order(FShared->Files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // stable_sort keeps directory order among equal offsets. A second entry at the same offset
    // then fails the overlap check, because a local header always takes bytes.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return FShared->Files[a].LocalHeaderOffset64() < FShared->Files[b].LocalHeaderOffset64();
    });
    std::vector<TZipLocalEntry> entries(FShared->Files.size());
    const auto directory = static_cast<uint64_t>(FShared->EndFileData);
    uint64_t previousEnd = 0;
    std::string previousName;
    for (const size_t i : order) {
        const TZipHeader& central = FShared->Files[i];
        const std::string name = HeaderEncoding(central).GetString(central.FileName);
        const uint64_t offset = central.LocalHeaderOffset64();
        // For example, entry A at 0 with a 30-byte header, a 5-byte name and 100 compressed bytes
        // ends at 135; an entry at 100 is refused.
        if (offset < previousEnd)
            RaiseCorruptEntry(name, Format("it overlaps entry \"%s\"", previousName.c_str()));
        // Written as a subtraction, so that a huge offset cannot wrap around when the header size
        // is added.
        if (offset > directory || directory - offset < kLocalHeaderSize)
            RaiseCorruptEntry(name, "its local header lies outside the entries' data");
        TZipHeader local = ReadLocalRecord(ReadBuffer(), offset, name);
        // The local name must match the central name byte for byte.
        if (local.FileName != central.FileName)
            RaiseCorruptEntry(name, Format("its local header names \"%s\"",
                                           HeaderEncoding(local).GetString(local.FileName).c_str()));
        // The data starts after the local header's own name and extra field, whose lengths may
        // differ from the central record's.
        const uint64_t dataStart = offset + kLocalHeaderSize + local.FileNameLength + local.ExtraFieldLength;
        const uint64_t compressed = central.CompressedSize64();
        // The subtraction form again avoids overflow: dataStart plus compressed is never computed
        // before it is known to fit.
        if (dataStart > directory || directory - dataStart < compressed)
            RaiseCorruptEntry(name, "its data runs into the central directory");
        previousEnd = dataStart + compressed;
        previousName = name;
        // Results are stored at the entry's directory index, not in sorted order.
        entries[i] = {std::move(local), static_cast<int64_t>(dataStart)};
    }
    FShared->LocalEntries = std::move(entries);
}

bool TZipFile::IsValid(const std::string& zipFileName) {
    // Failure to open or read the file gives false; other exceptions propagate.
    try {
        TFileStream file(zipFileName, fmOpenRead | fmShareDenyWrite);
        return IsValid(file);
    } catch (const EStreamError&) {
        return false;
    }
}

bool TZipFile::IsValid(TStream& stream) {
    // The caller's position is restored whether the search succeeds, fails or raises.
    const int64_t position = stream.Position();
    TEndRecord end;
    TBytes comment;
    bool found;
    try {
        found = FindEndRecord(stream, end, comment);
    } catch (...) {
        stream.SetPosition(position);
        throw;
    }
    stream.SetPosition(position);
    return found;
}

// ---- TZipFile: reading entries

int TZipFile::IndexOf(const std::string& fileName) const {
    // This is a linear scan with ASCII case-insensitive comparison of decoded names. It returns
    // the first match, or -1, which LocalEntry then rejects.
    for (size_t i = 0; i < FShared->Files.size(); ++i)
        if (SameTextAscii(HeaderEncoding(FShared->Files[i]).GetString(FShared->Files[i].FileName), fileName))
            return static_cast<int>(i);
    return -1;
}

bool TZipFile::GetUTF8PathFromExtraField(const TZipHeader& aHeader, std::string& aFileName) {
    const TBytes& extra = aHeader.ExtraField;
    constexpr size_t kHeadSize = 9;
    // Every byte offset is tried as the start of the field, not only field boundaries.
    for (size_t i = 0; i + 2 <= extra.size(); ++i) {
        if (Get16(&extra[i]) != UNICODE_PATH_EXTRA_FIELD_ID) continue;
        // Layout: id (2 bytes), size (2), version (1), CRC of the header's name (4), then the
        // UTF-8 name, which is why the head is 9 bytes.
        if (i + kHeadSize > extra.size()) return false;
        const size_t fieldSize = Get16(&extra[i + 2]);
        const uint32_t nameCRC = Get32(&extra[i + 5]);
        // A size under 5 cannot hold the version and CRC, and a size running past the extra data
        // makes the field unusable.
        if (fieldSize < 5 || i + 4 + fieldSize > extra.size()) return false;
        // The field counts only while its CRC matches the header's raw name; otherwise the plain
        // name is used.
        if (Crc32(0, aHeader.FileName.data(), static_cast<int64_t>(aHeader.FileName.size())) != nameCRC)
            return false;
        aFileName =
            TZipEncoding::UTF8().GetString(TBytes(extra.begin() + static_cast<ptrdiff_t>(i + kHeadSize),
                                                  extra.begin() + static_cast<ptrdiff_t>(i + 4 + fieldSize)));
        return true;
    }
    return false;
}

const TZipLocalEntry& TZipFile::LocalEntry(int index) const {
    RequireReading();
    // Any out-of-range index, including the -1 from IndexOf, raises here.
    if (index < 0 || index >= static_cast<int>(FShared->Files.size()))
        throw EZipException("The specified file was not found");
    return FShared->LocalEntries[static_cast<size_t>(index)];
}

std::unique_ptr<TStream> TZipFile::OpenCheckedEntry(int index, TZipHeader& localHeader) {
    const TZipLocalEntry& entry = LocalEntry(index);
    localHeader = entry.Header;
    FShared->ReportedPosition = 0;
    const TZipHeader& central = FShared->Files[static_cast<size_t>(index)];
    const auto compression = static_cast<TZipCompression>(central.CompressionMethod);
    TMethodRef method = FindMethod(compression);
    // An unknown method and a method without a decompressor raise the same error.
    if (!method || !method->Decompress) RaiseUnregisteredMethod(compression);
    // The span starts at the data found in the local pass and is as long as the central compressed
    // size.
    auto span = std::make_unique<TEntrySpanStream>(ReadBuffer(), entry.DataStart, central.CompressedSize64());
    std::unique_ptr<TStream> stream = method->Decompress(*span, *this, localHeader);
    std::function<void(int64_t)> report = [this](int64_t position) { NotifyProgress(position); };
    // A method that watches its own stream takes the progress callback. std::exchange leaves
    // report null, so progress is not reported twice.
    if (method->WatchDecompression) method->WatchDecompression(*stream, std::exchange(report, nullptr));
    return std::make_unique<TCheckedEntryStream>(std::move(span), std::move(stream), central,
                                                 GetFileName(index), std::move(method), std::move(report));
}

void TZipFile::Read(int index, std::unique_ptr<TStream>& stream, TZipHeader& localHeader) {
    stream = OpenCheckedEntry(index, localHeader);
}

void TZipFile::Read(const std::string& fileName, std::unique_ptr<TStream>& stream, TZipHeader& localHeader) {
    Read(IndexOf(fileName), stream, localHeader);
}

void TZipFile::Read(int index, TBytes& bytes) {
    TZipHeader local;
    std::unique_ptr<TStream> stream = OpenCheckedEntry(index, local);
    auto& entry = static_cast<TCheckedEntryStream&>(*stream);
    // The array grows with the data that arrives, so a size that the data does not back costs nothing.
    TBytes read;
    // The reservation is capped at 16 copy blocks; a declared size beyond that grows the array
    // only as data actually arrives.
    read.reserve(static_cast<size_t>(std::min<int64_t>(entry.Size(), 16 * kCopyBlockSize)));
    CopyEntry(entry, FShared->Pool(),
              [&read](const uint8_t* data, int64_t n) { read.insert(read.end(), data, data + n); });
    bytes = std::move(read);
}

void TZipFile::Read(const std::string& fileName, TBytes& bytes) {
    Read(IndexOf(fileName), bytes);
}

std::string TZipFile::EntryName(int index, const TZipHeader& localHeader,
                                const TZipEncoding& encoding) const {
    std::string name;
    // A Unicode path field in the local header whose CRC matches wins over the encoded central
    // name.
    if (GetUTF8PathFromExtraField(localHeader, name)) return name;
    return encoding.GetString(FShared->Files[static_cast<size_t>(index)].FileName);
}

std::string TZipFile::ExtractedName(int index) const {
    const TZipHeader& local = LocalEntry(index).Header;
    const TZipHeader& central = FShared->Files[static_cast<size_t>(index)];
    return EntryTargetOf(central, EntryName(index, local, HeaderEncoding(central))).Name;
}

bool TZipFile::ModifiedTimeOf(uint32_t dosDateTime, int64_t& time) {
    // The last conversion is cached, so consecutive entries with the same DOS timestamp are
    // converted once.
    if (!FLastModified || FLastModified->first != dosDateTime) {
        time_t converted;
        // An unconvertible DOS value returns false, and callers then leave the file's time as it
        // is.
        if (!TimeOfDosDateTime(dosDateTime, converted)) return false;
        FLastModified.emplace(dosDateTime, static_cast<int64_t>(converted));
    }
    time = FLastModified->second;
    return true;
}

void TZipFile::Extract(int index, const std::string& path, bool createSubdirs) {
    // A cancel seen before the entry is opened extracts nothing.
    if (Cancelled()) return;
    TZipHeader local;
    std::unique_ptr<TStream> stream = OpenCheckedEntry(index, local);
    TClearCurrent clear(FShared->CurrentFile, FShared->CurrentHeader);
    FShared->CurrentHeader = local;
    const TZipHeader& central = FShared->Files[static_cast<size_t>(index)];
    const TEntryTarget entry = EntryTargetOf(central, EntryName(index, local, HeaderEncoding(central)));

    if (entry.IsFolder) {
        // Folder entries are skipped when subfolders are not created, and so is an empty name,
        // which is the target folder itself.
        if (!createSubdirs || entry.Name.empty()) return;
        const std::string folder = CombinePath(path, entry.Name);
        MakeFolder(folder);
        if (int64_t time; ModifiedTimeOf(local.ModifiedDateTime, time)) SetModifiedTime(folder, time);
        return;
    }
    // Without subfolders only the last part of the name is used, so every file lands directly in
    // path.
    const std::string target = CombinePath(path, createSubdirs ? entry.Name : ExtractFileName(entry.Name));
    const std::string folder = ExtractFilePath(target);
    if (createSubdirs && !folder.empty()) MakeFolder(folder);
    ExtractFileData(*stream, target, local.ModifiedDateTime, entry.Mode);
}

// Always a new file, so that a link at the target is replaced and never followed: the exclusive create
// fails only when something is in the way or the folder made for an earlier entry has gone since.
std::unique_ptr<TFileStreamProgress> TZipFile::CreateOutput(const std::string& target) {
    try {
        // fmExclusive makes creation fail when anything, a link included, already exists at the
        // target.
        return std::make_unique<TFileStreamProgress>(*this, target, fmCreate | fmExclusive);
    } catch (const EFCreateError&) {
        const std::string folder = ExtractFilePath(target);
        // Something at the target is deleted and the create is tried once more.
        if (PathExists(target, false))
            DeleteFile(target);
        else if (folder == FLastFolder)
            ForceDirectories(folder);
        else
            throw;
        return std::make_unique<TFileStreamProgress>(*this, target, fmCreate | fmExclusive);
    }
}

void TZipFile::MakeFolder(const std::string& folder) {
    // Consecutive entries in the same folder skip ForceDirectories; FLastFolder is also how
    // CreateOutput recognises a folder it made.
    if (folder == FLastFolder) return;
    ForceDirectories(folder);
    FLastFolder = folder;
}

void TZipFile::ExtractFileData(TStream& entry, const std::string& target, uint32_t dosDateTime,
                               uint32_t mode) {
    auto& checked = static_cast<TCheckedEntryStream&>(entry);
    std::unique_ptr<TFileStreamProgress> output = CreateOutput(target);
    FShared->CurrentFile = target;
    bool whole;
    try {
        whole = CopyEntry(
            checked, FShared->Pool(),
            [&output](const uint8_t* data, int64_t n) { output->WriteBuffer(data, n); },
            [this] { return Cancelled(); });
    } catch (const EZipException&) {
        output.reset();
        DeleteFile(target);
        throw;
    }
    // A cancelled copy removes the partial file and returns without raising.
    if (!whole) {
        output.reset();
        DeleteFile(target);
        return;
    }
    // Progress is reported with the entry's full size once its data is verified.
    NotifyProgress(checked.Size());
    if (int64_t time; ModifiedTimeOf(dosDateTime, time)) SetModifiedTime(output->Handle(), time);
    // Set-user-id and set-group-id are never restored from an archive.
    if (mode != 0) ::fchmod(output->Handle(), mode & 01777);
    output.reset();
    FShared->CurrentFile.clear();
}

void TZipFile::Extract(const std::string& fileName, const std::string& path, bool createSubdirs) {
    Extract(IndexOf(fileName), path, createSubdirs);
}

void TZipFile::ExtractAll(const std::string& path) {
    RequireReading();
    for (int i = 0; i < static_cast<int>(FShared->Files.size()) && !Cancelled(); ++i)
        Extract(i, path, true);
}

void TZipFile::ExtractStream(int index, TStream& stream) {
    TZipHeader local;
    std::unique_ptr<TStream> entry = OpenCheckedEntry(index, local);
    TClearCurrent clear(FShared->CurrentFile, FShared->CurrentHeader);
    FShared->CurrentHeader = local;
    // The name is decoded with the archive-wide UTF-8 choice, not the entry's own header encoding.
    const std::string name =
        EntryName(index, local, FUTF8Support ? TZipEncoding::UTF8() : TZipEncoding::CodePage437());
    // Folder entries write nothing to the stream.
    if (EndsWith(name, "/")) return;
    FShared->CurrentFile = name;
    // The result is not checked: with the default stop the copy always runs to the end.
    CopyEntry(static_cast<TCheckedEntryStream&>(*entry), FShared->Pool(),
              [&stream](const uint8_t* data, int64_t n) { stream.WriteBuffer(data, n); });
}

void TZipFile::ExtractStream(const std::string& fileName, TStream& stream) {
    ExtractStream(IndexOf(fileName), stream);
}

void TZipFile::ExtractAllStream(TStream& stream) {
    RequireReading();
    // Every entry's data is appended to the same stream in directory order, with no cancel check
    // between entries.
    for (int i = 0; i < static_cast<int>(FShared->Files.size()); ++i)
        ExtractStream(i, stream);
}

void TZipFile::ExtractZipFile(const std::string& zipFileName, const std::string& path,
                              const TZipProgressEvent& zipProgress) {
    // A null encoding lets SetEncoding apply whatever it does when none is given.
    ExtractZipFile(zipFileName, path, nullptr, zipProgress);
}

void TZipFile::ExtractZipFile(const std::string& zipFileName, const std::string& path,
                              const TZipEncoding* encoding, const TZipProgressEvent& zipProgress) {
    TZipFile zip;
    zip.SetEncoding(encoding);
    if (zipProgress) zip.OnProgress = zipProgress;
    // The archive is opened for reading; ExtractAll checks for cancel before each entry.
    zip.Open(zipFileName, zmRead);
    zip.ExtractAll(path);
    zip.Close();
}

} // namespace vx
