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
    // 45 for a Zip64 header, else 20.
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
class TZipWriteQueue;
class TFileStreamProgress;
class TStoredStream;

// Sender is the TZipFile or the file stream that moved the bytes.
using TZipProgressEvent = std::function<void(void* Sender, const std::string& FileName,
                                             const TZipHeader& Header, int64_t Position)>;

// Makes the stream through which one entry is written into (or read from) the archive stream. The
// made stream never owns the archive stream.
using TStreamConstructor =
    std::function<std::unique_ptr<TStream>(TStream& InStream, TZipFile& ZipFile, const TZipHeader& Item)>;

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
    void Open(const std::string& ZipFileName, TZipMode OpenMode);
    void Open(TStream& ZipFileStream, TZipMode OpenMode);
    // Writes the queued entries and the central directory in the writing modes; always ends closed. A
    // zip file released without Close writes only the entries already written.
    void Close();

    // An empty archive name stores the file under its own name without its folder.
    void Add(const std::string& FileName, const std::string& ArchiveFileName, TZipCompression Compression);
    // The same with the file's attributes already at hand (from a folder listing), which give its
    // header and, for a queued entry, its size.
    void Add(const std::string& FileName, const std::string& ArchiveFileName, TZipCompression Compression,
             const struct stat& Info);
    void Add(const TBytes& Data, const std::string& ArchiveFileName, TZipCompression Compression);
    // The rest of Data from its position; PosixMode is stored in the upper half of the external
    // attributes (0: none).
    void Add(TStream& Data, const std::string& ArchiveFileName, TZipCompression Compression,
             uint32_t PosixMode);
    // The core of every Add; without a central header the local header serves as central header.
    void Add(TStream& Data, TZipHeader LocalHeader, TZipHeader* CentralHeader);

    // Threads that deflate file entries (0: one for each processor this process may run on). With
    // one, each Add writes its entry before it returns. With more, Add(FileName ...) of a deflated
    // file only queues it (the file is opened at once); queued entries are written in the order they
    // were added, by later Adds and at the latest by Close, and only written entries are counted and
    // listed. Errors of a queued entry are raised by the call that writes it.
    void SetDeflateThreads(int Threads);
    // Once the flag is raised, Add writes nothing more: queued entries and the entry being written are
    // dropped, and the archive stream is cut back to the end of the last whole entry.
    void SetCancel(const std::atomic<bool>* Cancel) { FCancel = Cancel; }
    bool Cancelled() const { return FCancel && FCancel->load(); }
    // Writes every queued entry.
    void Flush();
    // The most deflated chunks held in memory at once by this zip file (bounded whatever the file
    // sizes); 0 without deflate threads.
    int PeakDeflateChunksInFlight() const;

    static void RegisterCompressionHandler(TZipCompression Compression, TStreamConstructor CompressStream,
                                           TStreamConstructor DecompressStream);
    static void UnregisterCompressionHandler(TZipCompression Compression);

    static void ZipDirectoryContents(const std::string& ZipFileName, const std::string& Path,
                                     TZipCompression Compression, const TZipProgressEvent& ZipProgress);
    static void ZipDirectoryContents(const std::string& ZipFileName, const std::string& Path,
                                     TZipCompression Compression, const TZipEncoding* Encoding,
                                     const TZipProgressEvent& ZipProgress);

    // Whether an end of central directory record can be found; the stream's position is kept.
    static bool IsValid(const std::string& ZipFileName);
    static bool IsValid(TStream& Stream);
    static void ExtractZipFile(const std::string& ZipFileName, const std::string& Path,
                               const TZipProgressEvent& ZipProgress);
    static void ExtractZipFile(const std::string& ZipFileName, const std::string& Path,
                               const TZipEncoding* Encoding, const TZipProgressEvent& ZipProgress);
    static bool GetUTF8PathFromExtraField(const TZipHeader& AHeader, std::string& AFileName);

    TZipMode Mode() const { return FMode; }
    int FileCount() const;
    std::vector<std::string> FileNames() const;
    std::vector<TZipHeader> FileInfos() const;
    virtual std::string GetFileName(int Index) const;
    TZipHeader GetFileInfo(int Index) const;
    virtual std::string GetFileComment(int Index) const;
    virtual void SetFileComment(int Index, const std::string& Value);
    virtual std::string Comment() const;
    virtual void SetComment(const std::string& Value);
    bool UTF8Support() const { return FUTF8Support; }
    void SetUTF8Support(bool Value);
    // The encoding set, else the shared code page 437.
    virtual const TZipEncoding& Encoding() const;
    void SetEncoding(const TZipEncoding* Value) { FEncoding = Value; }

    // The first entry whose name equals FileName, letters a to z compared without regard to case.
    int IndexOf(const std::string& FileName) const;
    // The path below the target folder under which Extract writes entry Index: the Unicode Path of
    // its local header where present, backslashes read as "/" for DOS hosts, "." and empty parts dropped; a
    // folder entry ends in "/" (the target folder itself gives ""). A name that Extract refuses raises
    // the same EZipException here.
    std::string ExtractedName(int Index) const;

    // The entry's data as a stream over the archive, which checks the CRC-32 and the size as the last
    // byte is read; release it before the archive is closed.
    void Read(int Index, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader);
    void Read(const std::string& FileName, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader);
    void Read(int Index, TBytes& Bytes);
    void Read(const std::string& FileName, TBytes& Bytes);
    // Writes one entry under Path, at ExtractedName. A name that begins with "/", has a ".." part or
    // holds a NUL is refused before anything is created; data whose CRC-32 or size is wrong, or deflate
    // data that does not end at the entry's compressed size, raises EZipException and its file is
    // removed. Modes of Unix entries are restored without set-user-id and set-group-id.
    void Extract(int Index, const std::string& Path, bool CreateSubdirs);
    void Extract(const std::string& FileName, const std::string& Path, bool CreateSubdirs);
    void ExtractAll(const std::string& Path);
    // Appends the entry's data to Stream.
    void ExtractStream(int Index, TStream& Stream);
    void ExtractStream(const std::string& FileName, TStream& Stream);
    void ExtractAllStream(TStream& Stream);

    TZipProgressEvent OnProgress;

  protected:
    virtual void CheckFileName(const std::string& ArchiveFileName) const;
    virtual const TZipEncoding& HeaderEncoding(const TZipHeader& Header) const;

  private:
    friend class TFileStreamProgress;
    friend class TZCompressionStream;
    friend class TZDecompressionStream;
    friend class TZipWriteQueue;

    void ReadCentralHeader();
    void WriteCentralDirectory();
    void ResetToClosed();
    // What Add keeps from writing the first local header to rewriting it.
    struct TEntryStart {
        TBytes FirstHeader;
        int64_t DataStart = 0;
    };
    TEntryStart BeginEntry(TZipHeader& LocalHeader, TZipHeader* CentralHeader, uint64_t Size);
    void FinishEntry(TZipHeader LocalHeader, TZipHeader* CentralHeader, const TEntryStart& Start,
                     uint32_t CRC);
    // The header fields known before the data, for an entry at the end of the archive's data.
    TEntryStart PrepareEntry(TZipHeader& LocalHeader, TZipHeader* CentralHeader, uint64_t Size) const;
    // The header fields known after the data; answers the final local header, as long as the first.
    TBytes SealEntry(TZipHeader& LocalHeader, TZipHeader* CentralHeader, const TEntryStart& Start,
                     int64_t DataEnd, uint32_t CRC) const;
    void RecordEntry(TZipHeader LocalHeader, TZipHeader* CentralHeader, int64_t DataStart);
    // A deflated entry whose data is all at hand: its header is final from the start, and header and
    // data wait in the write queue's batch with those of the entries after it to go into the archive
    // in one write.
    void AppendWholeEntry(TZipHeader LocalHeader, const uint8_t* Data, int64_t Length, uint64_t Size,
                          uint32_t CRC);
    // The last Count entries, which began at Start, did not reach the archive.
    void ForgetLastEntries(size_t Count, int64_t Start);
    // Info is null for a file that could not be examined; opening it then raises.
    void AddFile(const std::string& FileName, const std::string& ArchiveFileName, TZipCompression Compression,
                 const struct stat* Info);
    void WriteEntry(TStream& Data, TZipHeader LocalHeader, TZipHeader* CentralHeader);
    void RequireWriting() const;
    void RequireReading() const;
    void RequireOpen() const;
    const TZipHeader& Entry(int Index) const;
    TZipHeader NewLocalHeader(const std::string& ArchiveFileName, TZipCompression Compression,
                              uint32_t PosixMode, uint32_t DosTime) const;
    void WriteChecked(const TBytes& Bytes);
    void WriteCheckedAt(int64_t Offset, const TBytes& Bytes);
    std::unique_ptr<TStream> OpenCheckedEntry(int Index, TZipHeader& LocalHeader);
    std::string EntryName(int Index, const TZipHeader& LocalHeader, const TZipEncoding& Encoding) const;
    struct TLocalEntry {
        TZipHeader Header;
        int64_t DataStart = 0;
    };
    // Reads every entry's local header and refuses an archive whose entries overlap each other or the
    // central directory, or whose local and central names differ.
    void ReadLocalEntries();
    const TLocalEntry& LocalEntry(int Index) const;
    // Mode: the POSIX mode to restore, 0 for none.
    void ExtractFileData(TStream& Entry, const std::string& Target, uint32_t DosDateTime, uint32_t Mode);
    // Folders of consecutive entries are mostly the same; only a new one is looked at.
    void MakeFolder(const std::string& Folder);
    std::unique_ptr<TFileStreamProgress> CreateOutput(const std::string& Target);
    // The local time of a DOS date and time; false when its fields form no calendar date.
    bool ModifiedTimeOf(uint32_t DosDateTime, int64_t& Time);
    void NotifyProgress(int64_t Position);
    // The file stream counts what it has read and a deflater what it has compressed, which lags
    // behind; only positions that do not fall within the current entry are passed on.
    void ReportProgress(void* Sender, int64_t Position);
    TZipBlockPool& BlockPool();
    TZipReadBuffer& ReadBuffer();

    TZipMode FMode = zmClosed;
    TStream* FStream = nullptr;
    std::unique_ptr<TFileStream> FFileStream;
    int64_t FEndFileData = 0;
    std::vector<TZipHeader> FFiles;
    std::vector<TLocalEntry> FLocalEntries; // one for each of FFiles
    TBytes FComment;
    const TZipEncoding* FEncoding = nullptr;
    bool FUTF8Support = true;
    std::string FCurrentFile;
    TZipHeader FCurrentHeader;
    int64_t FReportedPosition = 0; // of the current entry
    std::unique_ptr<TZipBlockPool> FBlockPool;
    std::unique_ptr<TZipReadBuffer> FReadBuffer; // while reading
    std::string FLastFolder; // made by the last extraction, so that the next one in it asks no more
    // The last DOS date and time an extraction converted, with the time: mktime reads the time zone
    // file again on every call, and files written together share their times.
    std::optional<std::pair<uint32_t, int64_t>> FLastModified;
    const std::atomic<bool>* FCancel = nullptr;
    std::unique_ptr<TZipWriteQueue> FWriteQueue;
};

// A file stream that reports progress through its zip file for every read and write, and keeps the
// CRC-32 of the bytes read.
class TFileStreamProgress : public TFileStream {
  public:
    TFileStreamProgress(TZipFile& ZipFile, const std::string& AFileName, uint32_t Mode);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;

    // Copies Count bytes from the position into Dest: this thread reads and checksums, a thread of its
    // own writes where the process may use more than one processor. The checksum is that of the bytes
    // written, even when the file changes meanwhile; the progress event of each 1 MiB fires here.
    void CopyTo(TStream& Dest, int64_t Count);

    uint32_t CRC32() const { return FCRC32; }
    int64_t Progress() const { return FProgress; }

  private:
    // Reads, checksums and hands on each piece of Count bytes from Start: Slot answers the buffer for the
    // next piece, Filled takes it once it holds the piece (to write or hand to the writer).
    void CopyPieces(int64_t Start, int64_t Count, const std::function<uint8_t*()>& Slot,
                    const std::function<void(int64_t)>& Filled);
    void DoProgress(int64_t count);

    int64_t FProgress = 0;
    TZipFile& FZipFile;
    uint32_t FCRC32 = 0;
};

// Stored entries: the archive stream itself, positions counted from where the entry's data begins.
class TStoredStream : public TStream {
  public:
    explicit TStoredStream(TStream& Stream);

    int64_t Read(void* buffer, int64_t count) override { return FStream.Read(buffer, count); }
    // A shortfall raises the wrapped stream's own error, which carries the reason (a full disk).
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FStream.Size() - FPos; }
    void SetSize(int64_t newSize) override { FStream.SetSize(FPos + newSize); }
    TStream& Archive() const { return FStream; }

  private:
    TStream& FStream;
    int64_t FPos;
};

// Raw deflate into a stream (zlib, window bits -15). Finish writes the last bytes; a stream released
// without Finish finishes quietly.
class TZCompressionStream : public TStream {
  public:
    explicit TZCompressionStream(TStream& Dest, int Level = -1);
    // At the default level, with the state that the zip file keeps from entry to entry.
    TZCompressionStream(TStream& Dest, TZipFile& ZipFile);
    ~TZCompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only the position (bytes taken in) can be asked.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;
    void Finish();

    // Called with the position after each block handed to the destination.
    std::function<void(int64_t Position)> OnProgress;

  private:
    void FlushOutput();

    void Start(int Level);

    TStream& FDest;
    TZipBlockPool* FPool = nullptr; // takes the state back
    std::unique_ptr<z_stream_s> FZ;
    std::unique_ptr<uint8_t[]> FBuffer;
    bool FFinished = false;
};

// Raw inflate from a stream (zlib, window bits -15). Reads deliver less than asked only at the end of
// the deflate data or of the source.
class TZDecompressionStream : public TStream {
  public:
    explicit TZDecompressionStream(TStream& Source);
    // With the state that the zip file keeps from entry to entry.
    TZDecompressionStream(TStream& Source, TZipFile& ZipFile);
    ~TZDecompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only the position (bytes delivered) can be asked.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    // Called with the position each time more input has been read from the source.
    std::function<void(int64_t Position)> OnProgress;

    // Whether the deflate data has ended, and how many bytes read from the source lie after its end.
    bool Ended() const { return FEnded; }
    int64_t UnusedInput() const;

  private:
    void Start();

    TStream& FSource;
    TZipBlockPool* FPool = nullptr; // takes the state back
    std::unique_ptr<z_stream_s> FZ;
    std::unique_ptr<uint8_t[]> FBuffer;
    bool FEnded = false;
};

} // namespace vx
