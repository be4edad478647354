#pragma once
// Byte streams: the abstract stream, file streams over POSIX descriptors with open and sharing modes,
// and memory streams.

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

using TBytes = std::vector<uint8_t>;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
  public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Read and Write move as many bytes as they can and answer how many moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Raise EReadError / EWriteError when not every byte moved.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteBytes(const TBytes& bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }

    // Copies count bytes from source's position; count 0 copies all of source from its start.
    int64_t CopyFrom(TStream& source, int64_t count, int64_t bufferSize = 1 << 20);

    // The descriptor under a stream over an open file, for positional reads and writes; -1 for others.
    virtual int FileHandle() const { return -1; }

  protected:
    // Text of the last failure of Read or Write, for the error message.
    virtual std::string LastErrorText() const { return {}; }
};

// Open modes and sharing modes; an open mode or fmCreate is combined with one sharing mode.
inline constexpr uint32_t fmOpenRead = 0x0000;
inline constexpr uint32_t fmOpenWrite = 0x0001;
inline constexpr uint32_t fmOpenReadWrite = 0x0002;
inline constexpr uint32_t fmExclusive = 0x0004; // with fmCreate: fail when the file exists
inline constexpr uint32_t fmShareCompat = 0x0000;
inline constexpr uint32_t fmShareExclusive = 0x0010;
inline constexpr uint32_t fmShareDenyWrite = 0x0020;
inline constexpr uint32_t fmShareDenyRead = 0x0030;
inline constexpr uint32_t fmShareDenyNone = 0x0040;
inline constexpr uint32_t fmCreate = 0xFF00;

// A stream over a descriptor it does not own.
class THandleStream : public TStream {
  public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int Handle() const { return FHandle; }
    int FileHandle() const override { return FHandle; }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

  protected:
    std::string LastErrorText() const override;
    int FHandle;
    int FLastError = 0;
};

// Sharing is enforced with advisory locks (flock), so it holds between the program's own opens.
class TFileStream : public THandleStream {
  public:
    // Raises EFCreateError or EFOpenError.
    TFileStream(const std::string& fileName, uint32_t mode, uint32_t rights = 0666);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

  private:
    std::string FFileName;
};

// Memory that the stream owns, or memory given with SetPointer that it only describes.
class TMemoryStream : public TStream {
  public:
    TMemoryStream() = default;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t newSize) override;

    uint8_t* Memory() { return FExternal ? FExternal : FData.data(); }
    const uint8_t* Memory() const { return FExternal ? FExternal : FData.data(); }
    void Clear();
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target);
    TBytes ToBytes() const { return TBytes(Memory(), Memory() + FSize); }

  protected:
    void SetPointer(void* memory, int64_t size);

  private:
    TBytes FData;
    uint8_t* FExternal = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A memory stream initialised with a copy of some bytes.
class TBytesStream : public TMemoryStream {
  public:
    TBytesStream() = default;
    explicit TBytesStream(const TBytes& bytes);
    TBytes Bytes() const { return ToBytes(); }
};

} // namespace vx
