/*
 * Gives the memory, string and file streams retrying forms of load, save and create, each running
 * the plain call up to kAttempts times through Retry. The memory stream can also hand back its
 * bytes as they are, or as text through UTF-7.
 */
#include "foundation/VX.Streams.h"

#include "runtime/Encoding.h"
#include "runtime/Paths.h"
#include "runtime/Random.h"

#include <exception>

namespace vx {

namespace {

constexpr int kAttempts = 5;

// Runs attempt until it does not raise, pausing 10 to 99 ms after each failure; false after the last.
template <typename TAttempt> bool Retry(TAttempt attempt) {
    for (int i = 0; i < kAttempts; ++i) {
        try {
            attempt();
            return true;
        } catch (const std::exception&) {
            Sleep(static_cast<uint32_t>(RandomRange(10, 100)));
        }
    }
    return false;
}

constexpr uint32_t kDefaultRights = 0666;

} // namespace

bool TvxMemoryStream::LoadFromFileRetry(const std::string& fileName) {
    // A missing file answers false at once, without spending attempts or pauses.
    if (!FileExists(fileName)) return false;
    return Retry([&] { LoadFromFile(fileName); });
}

bool TvxMemoryStream::SaveToFileRetry(const std::string& fileName) {
    return Retry([&] { SaveToFile(fileName); });
}

void TvxMemoryStream::WriteString(const std::string& text) {
    WriteBytes(TEncoding::UTF7().GetBytes(text));
}

TBytes TvxMemoryStream::Bytes() {
    TBytes bytes(static_cast<size_t>(Size()));
    // Reads from the stream's current position, then trims to the count Read returns, so fewer
    // bytes than Size() leaves no zero tail.
    bytes.resize(static_cast<size_t>(Read(bytes.data(), Size())));
    return bytes;
}

std::string TvxMemoryStream::DataString() {
    return TEncoding::UTF7().GetString(Bytes());
}

std::string TvxMemoryStream::ByteString() {
    const TBytes bytes = Bytes();
    return std::string(bytes.begin(), bytes.end());
}

bool TvxStringStream::LoadFromFileRetry(const std::string& fileName) {
    if (!FileExists(fileName)) return false;
    return Retry([&] { LoadFromFile(fileName); });
}

bool TvxStringStream::SaveToFileRetry(const std::string& fileName) {
    return Retry([&] { SaveToFile(fileName); });
}

std::unique_ptr<TvxFileStream> TvxFileStream::CreateRetry(const std::string& fileName, uint32_t mode) {
    return CreateRetry(fileName, mode, kDefaultRights);
}

std::unique_ptr<TvxFileStream> TvxFileStream::CreateRetry(const std::string& fileName, uint32_t mode,
                                                          uint32_t rights) {
    std::unique_ptr<TvxFileStream> stream;
    Retry([&] { stream = std::make_unique<TvxFileStream>(fileName, mode, rights); });
    // When all five attempts raise, stream stays empty and the caller gets a null pointer instead
    // of an exception.
    return stream;
}

} // namespace vx
