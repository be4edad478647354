#pragma once
// Zip archives in the published APPNOTE format: writing, reading and extracting entries, with Zip64
// fields, UTF-8 or code page 437 names, a process-wide registry of compression methods and progress
// events for every copied block.

#include "runtime/Exceptions.h"
#include "runtime/Streams.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

struct z_stream_s;

namespace vx {

VX_DECLARE_EXCEPTION(EZipException, Exception)
// Errors reported by zlib while compressing or inflating.
VX_DECLARE_EXCEPTION(EZLibError, Exception)
VX_DECLARE_EXCEPTION(EZCompressionError, EZLibError)
VX_DECLARE_EXCEPTION(EZDecompressionError, EZLibError)

// Registers the Stored and Deflate methods; call once at start-up, before any archive is used.
void InitializeSystemZip2();
// Empties the method registry.
void FinalizeSystemZip2();

inline constexpr uint32_t SIGNATURE_LOCALHEADER = 0x04034B50;
inline constexpr uint32_t SIGNATURE_CENTRALHEADER = 0x02014B50;
inline constexpr uint32_t SIGNATURE_ZIPENDOFHEADER = 0x06054B50;
inline constexpr uint32_t SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORY = 0x06064B50;
inline constexpr uint32_t SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORYLOCATOR = 0x07064B50;

inline constexpr uint16_t ZIP64_EXTRA_FIELD_ID = 0x0001;
inline constexpr uint16_t UNICODE_PATH_EXTRA_FIELD_ID = 0x7075;

enum TZipMode : uint8_t { zmClosed = 0, zmRead = 1, zmReadWrite = 2, zmWrite = 3 };

// The method number of the zip format; any 8-bit value may be passed.
using TZipCompression = uint8_t;
inline constexpr TZipCompression zcStored = 0;
inline constexpr TZipCompression zcDeflate = 8;
inline constexpr TZipCompression zcBZIP2 = 12;

// "Stored", "Deflated", "BZIP2" ... and "Unknown" for numbers without a name.
std::string ZipCompressionName(TZipCompression compression);

struct TZipExtraField {
    uint16_t HeaderID = 0;
    uint16_t DataSize = 0;
    TBytes Data;
};

// An extra-field block parsed into its fields, in block order.
class TZipExtraFields {
  public:
    // Raises EZipException "Invalid extra field" on a truncated field.
    static TZipExtraFields Parse(const TBytes& block);
    TBytes Serialize() const;
    // nullptr when no field has the id.
    const TZipExtraField* Find(uint16_t headerID) const;
    // Replaces the first field of the same id in place, else appends.
    void Put(uint16_t headerID, TBytes data);
    void Remove(uint16_t headerID);

    std::vector<TZipExtraField> Items;
};

// The 64-bit values that a Zip64 extended information field can carry.
struct TZipExtraField_ZIP64 {
    uint64_t UncompressedSize = 0;
    uint64_t CompressedSize = 0;
    uint64_t LocalHeaderOffset = 0;
    uint32_t DiskNumberStart = 0;
};

// One record serves as local and as central header in memory. The name, extra block and comment are
// the bytes as stored in the archive.
struct TZipHeader {
    uint16_t MadeByVersion = 0;
    uint16_t RequiredVersion = 0;
    uint16_t Flag = 0;
    uint16_t CompressionMethod = 0;
    uint32_t ModifiedDateTime = 0; // DOS date (high half) and time (low half)
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FileNameLength = 0;
    uint16_t ExtraFieldLength = 0;
    uint16_t FileCommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t LocalHeaderOffset = 0;
    TBytes FileName;
    TBytes ExtraField;
    TBytes FileComment;

    // A size, the offset or the disk number holds its 32-bit (16-bit) marker.
    bool IsZip64() const;
    // What the registered method needs (20 for one not registered), at least 45 for a Zip64 header.
    uint16_t NeededVersion() const;

    // The 32-bit field, or the Zip64 member when the field holds the marker.
    uint64_t UncompressedSize64() const;
    uint64_t CompressedSize64() const;
    uint64_t LocalHeaderOffset64() const;

    // Store a value by the 64-bit rules and rebuild the Zip64 field from the markers.
    void SetUncompressedSize64(uint64_t value);
    void SetCompressedSize64(uint64_t value);
    void SetLocalHeaderOffset64(uint64_t value);
    // Puts both sizes into the Zip64 field whatever their values, so that a later size cannot change
    // the header's length.
    void ReserveZip64Sizes();

    TZipExtraField_ZIP64 Zip64Values() const;

  private:
    void RebuildZip64Field(const TZipExtraField_ZIP64& values);
};

// Converts between the archive's bytes and UTF-8 text.
class TZipEncoding {
  public:
    virtual ~TZipEncoding() = default;
    virtual std::string GetString(const TBytes& bytes) const = 0;
    virtual TBytes GetBytes(std::string_view text) const = 0;

    static const TZipEncoding& UTF8();
    // Characters outside the code page become "?".
    static const TZipEncoding& CodePage437();
};

class TZipFile;
class TZipBlockPool;
class TZipReadBuffer;
class TZipWriter;
class TFileStreamProgress;
class TStoredStream;
namespace zipdetail {
struct TZipShared;
}

// An entry's local header as read from the archive, and where its data begins.
struct TZipLocalEntry {
    TZipHeader Header;
    int64_t DataStart = 0;
};

// sender is the TZipFile or the file stream that moved the bytes.
using TZipProgressEvent = std::function<void(void* sender, const std::string& fileName,
                                             const TZipHeader& header, int64_t position)>;

// Makes the stream through which one entry is written into (or read from) the archive stream. The
// made stream never owns the archive stream.
using TStreamConstructor =
    std::function<std::unique_ptr<TStream>(TStream& inStream, TZipFile& zipFile, const TZipHeader& item)>;

// A compression method as the zip file knows it: what the reader and the writer need to know of a
// method and its streams they ask here, never the type of a stream.
struct TZipMethod {
    TStreamConstructor Compress;
    TStreamConstructor Decompress;
    // The version a reader needs to extract the method's data; a Zip64 entry needs 45 at least.
    uint16_t NeededVersion = 20;
    // The most bytes the method's data for an entry of size bytes can take: an entry whose data could
    // reach the 32-bit marker reserves its Zip64 sizes from the start. Empty: as deflate's bound.
    std::function<uint64_t(uint64_t size)> WorstCaseSize;
    // Whether the method's data ends by itself; a reader then requires that it ends exactly at the
    // entry's compressed size (the method stream delivers nothing more and has taken all of it).
    bool EndsByItself = true;
    // For a method whose decompression stream reads ahead: whether the data has ended, with none of the
    // input it took left over. Empty: the stream takes no more than it uses.
    std::function<bool(TStream& decompressor)> EndedWithNothingLeft;
    // Pass the progress of a stream the method made (the bytes taken in, or given out) to report.
    // Empty for compression: the file an entry comes from reports it; for decompression: the zip file
    // reports an entry after each block it gets from the stream.
    using TWatchProgress = std::function<void(TStream& stream, std::function<void(int64_t position)> report)>;
    TWatchProgress WatchCompression;
    TWatchProgress WatchDecompression;
    // Writes the last bytes of a compression stream the method made, raising what fails. Empty: the
    // stream writes all as it is released, or earlier.
    std::function<void(TStream& compressor)> FinishCompression;
    // The compression stream writes the entry's bytes unchanged into the archive stream, so that a large
    // file entry may be copied into the archive by a pipeline of threads.
    bool WritesThrough = false;
    // The data is raw deflate (window bits -15), which the deflate threads may make in its place.
    bool RawDeflate = false;
};

// One archive, used by one thread at a time.
class TZipFile {
  public:
    TZipFile();
    virtual ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    // The reading modes also read every entry's local header and refuse, with an EZipException naming
    // the entry, an archive whose entries lie outside its data, overlap one another or the central
    // directory, or whose local headers name other files.
    void Open(const std::string& zipFileName, TZipMode openMode);
    void Open(TStream& zipFileStream, TZipMode openMode);
    // Writes the queued entries and the central directory in the writing modes; always ends closed. A
    // zip file released without Close writes only the entries already written.
    void Close();

    // An empty archive name stores the file under its own name without its folder.
    void Add(const std::string& fileName, const std::string& archiveFileName, TZipCompression compression);
    // The same with the file's attributes already at hand (from a folder listing), which give its
    // header and, for a queued entry, its size.
    void Add(const std::string& fileName, const std::string& archiveFileName, TZipCompression compression,
             const struct stat& info);
    void Add(const TBytes& data, const std::string& archiveFileName, TZipCompression compression);
    // The rest of data from its position; posixMode is stored in the upper half of the external
    // attributes (0: none).
    void Add(TStream& data, const std::string& archiveFileName, TZipCompression compression,
             uint32_t posixMode);
    // The core of every Add; without a central header the local header serves as central header.
    void Add(TStream& data, TZipHeader localHeader, TZipHeader* centralHeader);

    // threads that deflate file entries (0: one for each processor this process may run on). With
    // one, each Add writes its entry before it returns. With more, Add(fileName ...) of a deflated
    // file only queues it (the file is opened at once); queued entries are written in the order they
    // were added, by later Adds and at the latest by Close, and only written entries are counted and
    // listed. Errors of a queued entry are raised by the call that writes it.
    void SetDeflateThreads(int threads);
    // Once the flag is raised, Add writes nothing more: queued entries and the entry being written are
    // dropped, and the archive stream is cut back to the end of the last whole entry; Extract writes
    // nothing more either, and the file it was writing is removed. Both look at the flag between blocks
    // of at most 1 MiB, so that a large entry stops part-way.
    void SetCancel(const std::atomic<bool>* cancel);
    bool Cancelled() const;
    // Writes every queued entry.
    void Flush();
    // The most deflated chunks held in memory at once by this zip file (bounded whatever the file
    // sizes); 0 without deflate threads.
    int PeakDeflateChunksInFlight() const;

    // Adds or replaces a method with its two streams alone: it gets the descriptor's defaults.
    static void RegisterCompressionHandler(TZipCompression compression, TStreamConstructor compressStream,
                                           TStreamConstructor decompressStream);
    static void RegisterCompressionMethod(TZipCompression compression, TZipMethod method);
    static void UnregisterCompressionHandler(TZipCompression compression);

    static void ZipDirectoryContents(const std::string& zipFileName, const std::string& path,
                                     TZipCompression compression, const TZipProgressEvent& zipProgress);
    static void ZipDirectoryContents(const std::string& zipFileName, const std::string& path,
                                     TZipCompression compression, const TZipEncoding* encoding,
                                     const TZipProgressEvent& zipProgress);

    // Whether an end of central directory record can be found; the stream's position is kept.
    static bool IsValid(const std::string& zipFileName);
    static bool IsValid(TStream& stream);
    static void ExtractZipFile(const std::string& zipFileName, const std::string& path,
                               const TZipProgressEvent& zipProgress);
    static void ExtractZipFile(const std::string& zipFileName, const std::string& path,
                               const TZipEncoding* encoding, const TZipProgressEvent& zipProgress);
    static bool GetUTF8PathFromExtraField(const TZipHeader& aHeader, std::string& aFileName);

    TZipMode Mode() const { return FMode; }
    int FileCount() const;
    std::vector<std::string> FileNames() const;
    std::vector<TZipHeader> FileInfos() const;
    virtual std::string GetFileName(int index) const;
    TZipHeader GetFileInfo(int index) const;
    virtual std::string GetFileComment(int index) const;
    virtual void SetFileComment(int index, const std::string& value);
    virtual std::string Comment() const;
    virtual void SetComment(const std::string& value);
    bool UTF8Support() const { return FUTF8Support; }
    void SetUTF8Support(bool value);
    // The encoding set, else the shared code page 437.
    virtual const TZipEncoding& Encoding() const;
    void SetEncoding(const TZipEncoding* value) { FEncoding = value; }

    // The first entry whose name equals fileName, letters a to z compared without regard to case.
    int IndexOf(const std::string& fileName) const;
    // The path below the target folder under which Extract writes entry index: the Unicode Path of
    // its local header where present, backslashes read as "/" for DOS hosts, "." and empty parts dropped; a
    // folder entry ends in "/" (the target folder itself gives ""). A name that Extract refuses raises
    // the same EZipException here.
    std::string ExtractedName(int index) const;

    // The entry's data as a stream over the archive, which checks the CRC-32 and the size as the last
    // byte is read; release it before the archive is closed.
    void Read(int index, std::unique_ptr<TStream>& stream, TZipHeader& localHeader);
    void Read(const std::string& fileName, std::unique_ptr<TStream>& stream, TZipHeader& localHeader);
    void Read(int index, TBytes& bytes);
    void Read(const std::string& fileName, TBytes& bytes);
    // Writes one entry under path, at ExtractedName. A name that begins with "/", has a ".." part or
    // holds a NUL is refused before anything is created; data whose CRC-32 or size is wrong, or deflate
    // data that does not end at the entry's compressed size, raises EZipException and its file is
    // removed. Modes of Unix entries are restored without set-user-id and set-group-id. Cancelled
    // (SetCancel), it leaves nothing of the entry.
    void Extract(int index, const std::string& path, bool createSubdirs);
    void Extract(const std::string& fileName, const std::string& path, bool createSubdirs);
    void ExtractAll(const std::string& path);
    // Appends the entry's data to stream.
    void ExtractStream(int index, TStream& stream);
    void ExtractStream(const std::string& fileName, TStream& stream);
    void ExtractAllStream(TStream& stream);

    TZipProgressEvent OnProgress;

    // What this zip file shares with its writer and the unit's method streams while it is open; its
    // type is the unit's own (System.Zip2.Internal.h).
    zipdetail::TZipShared& Shared() const { return *FShared; }

  protected:
    virtual void CheckFileName(const std::string& archiveFileName) const;
    virtual const TZipEncoding& HeaderEncoding(const TZipHeader& header) const;

  private:
    void ReadCentralHeader();
    // The writer of an archive just opened for writing.
    void StartWriter();
    void ResetToClosed();
    // info is null for a file that could not be examined; opening it then raises.
    void AddFile(const std::string& fileName, const std::string& archiveFileName, TZipCompression compression,
                 const struct stat* info);
    void RequireWriting() const;
    void RequireReading() const;
    void RequireOpen() const;
    const TZipHeader& Entry(int index) const;
    TZipHeader NewLocalHeader(const std::string& archiveFileName, TZipCompression compression,
                              uint32_t posixMode, uint32_t dosTime) const;
    std::unique_ptr<TStream> OpenCheckedEntry(int index, TZipHeader& localHeader);
    std::string EntryName(int index, const TZipHeader& localHeader, const TZipEncoding& encoding) const;
    // Reads every entry's local header and refuses an archive whose entries overlap each other or the
    // central directory, or whose local and central names differ.
    void ReadLocalEntries();
    const TZipLocalEntry& LocalEntry(int index) const;
    // mode: the POSIX mode to restore, 0 for none.
    void ExtractFileData(TStream& entry, const std::string& target, uint32_t dosDateTime, uint32_t mode);
    // Folders of consecutive entries are mostly the same; only a new one is looked at.
    void MakeFolder(const std::string& folder);
    std::unique_ptr<TFileStreamProgress> CreateOutput(const std::string& target);
    // The local time of a DOS date and time; false when its fields form no calendar date.
    bool ModifiedTimeOf(uint32_t dosDateTime, int64_t& time);
    void NotifyProgress(int64_t position);
    TZipReadBuffer& ReadBuffer();

    TZipMode FMode = zmClosed;
    TStream* FStream = nullptr;
    std::unique_ptr<TFileStream> FFileStream;
    std::unique_ptr<zipdetail::TZipShared> FShared;
    TBytes FComment;
    const TZipEncoding* FEncoding = nullptr;
    bool FUTF8Support = true;
    std::string FLastFolder; // made by the last extraction, so that the next one in it asks no more
    // The last DOS date and time an extraction converted, with the time: mktime reads the time zone
    // file again on every call, and files written together share their times.
    std::optional<std::pair<uint32_t, int64_t>> FLastModified;
    int FDeflateThreads = 1;
    std::unique_ptr<TZipWriter> FWriter; // while open for writing
    int FPeakDeflateChunksInFlight = 0;  // of the writers released
};

} // namespace vx
