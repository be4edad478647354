// The bitmap codec manager: Qt's image readers and writers, and giflib for writing GIF (Qt reads
// GIF but cannot write it).

#include "toolkit/FMX.Platform.Qt.h"

#include "runtime/Paths.h"
#include "runtime/Utf.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace tk {

using namespace qt;

namespace {

// Normalises an extension or a path to a lowercase format name: the text after the last dot, or
// the whole string when there is none. So "Photo.JPEG" and ".jpeg" both give "jpg", and "tif"
// gives "tiff". Encode and IsCodecSupported compare against these names.
std::string FormatOf(const std::string& extensionOrPath) {
    std::string ext = extensionOrPath;
    const size_t dot = ext.rfind('.');
    if (dot != std::string::npos) ext = ext.substr(dot + 1);
    ext = vx::AsciiLower(ext);
    if (ext == "jpeg") ext = "jpg";
    if (ext == "tif") ext = "tiff";
    return ext;
}

// giflib's output callback. EGifOpen keeps the QByteArray it was given as user data, and each
// chunk giflib emits is appended to it. Returning the full length tells giflib the write
// succeeded.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<QByteArray*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// One frame, 256 colours from Qt's palette conversion; pixels under half alpha become transparent.
bool EncodeGif(const QImage& source, QByteArray& out) {
    // The ARGB copy keeps each pixel's own alpha, and the per-pixel transparency below is decided
    // from it. The indexed copy only supplies palette indices.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    QImage indexed =
        argb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither | Qt::DiffuseDither);
    QList<QRgb> table = indexed.colorTable();
    // The last palette entry with alpha under 128 becomes the transparent index. If there is none,
    // but the source has alpha and the palette has room, a fully transparent entry is appended for
    // it.
    int transparent = -1;
    for (int i = 0; i < table.size(); ++i)
        if (qAlpha(table[i]) < 128) transparent = i;
    if (transparent < 0 && argb.hasAlphaChannel() && table.size() < 256) {
        transparent = int(table.size());
        table.append(qRgba(0, 0, 0, 0));
    }
    // A GIF colour map holds a power of two of entries, and bits is the smallest exponent that
    // fits the table, at least 1. Example: 3 entries give bits 2 and a map of 4, whose spare slot
    // stays zero (black).
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    std::vector<GifColorType> colors(size_t(1) << bits);
    for (int i = 0; i < table.size(); ++i)
        colors[i] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                     GifByteType(qBlue(table[i]))};

    int error = 0;
    // Output goes through WriteToBytes into out. From here on, every path reaches EGifCloseFile,
    // so giflib releases the handle.
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (!gif) return false;
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    // Each step runs only if the previous one succeeded. ok carries the first failure down to the
    // return while the cleanup still runs.
    bool ok = map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK;
    if (ok && transparent >= 0) {
        // The graphics control extension naming the transparent index is written before the image
        // descriptor, so it applies to this frame.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // The row has at least one element, so row.data() points to a buffer even for a zero-width
    // image.
    std::vector<GifPixelType> row(size_t(std::max(indexed.width(), 1)));
    for (int y = 0; ok && y < indexed.height(); ++y) {
        const uchar* src = indexed.constScanLine(y);
        // A pixel whose source alpha is under half takes the transparent index when there is one.
        // Otherwise it keeps the dithered palette index from the scan line.
        for (int x = 0; x < indexed.width(); ++x)
            row[x] = qAlpha(argb.pixel(x, y)) < 128 && transparent >= 0 ? GifPixelType(transparent) : src[x];
        ok = EGifPutLine(gif, row.data(), indexed.width()) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The file is closed even after a failed step. The result is true only if every earlier step
    // and the close all succeeded.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// Empty bitmaps are refused. GIF goes through giflib, and every other format through a
// QImageWriter writing into out via a QBuffer. jpg and bmp get an RGB32 copy, so alpha is dropped
// before writing.
bool Encode(const TBitmap& bitmap, const std::string& format, int quality, QByteArray& out) {
    if (bitmap.IsEmpty()) return false;
    const QImage image = WrapBitmap(bitmap);
    if (format == "gif") return EncodeGif(image, out);
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray::fromStdString(format));
    writer.setQuality(quality);
    const bool opaque = format == "jpg" || format == "bmp";
    return writer.write(opaque ? image.convertToFormat(QImage::Format_RGB32) : image);
}

// Reads the image when its size is within the maximum.
bool Read(QImageReader& reader, TBitmap& bitmap) {
    // The limit is tested twice: first on the size the reader reports before decoding, then on the
    // decoded image. A reader that cannot tell the size up front reports an invalid size, which
    // passes the first test.
    auto tooLarge = [](const QSize& size) {
        return size.width() > TBitmapCodecManager::MaxBitmapSize ||
               size.height() > TBitmapCodecManager::MaxBitmapSize;
    };
    // Every format the system writes tells its size from the header; others are checked once read.
    if (tooLarge(reader.size())) return false;
    const QImage image = reader.read();
    if (image.isNull() || tooLarge(image.size())) return false;
    ImageToBitmap(image, bitmap);
    return true;
}

// No format is named, so QImageReader detects it from the content of the in-memory bytes.
bool Decode(const QByteArray& bytes, TBitmap& bitmap) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return Read(reader, bitmap);
}

// Matches the first bytes against fixed signatures and returns the extension with a leading dot.
// The result is empty when fewer than four bytes were read or nothing matches.
std::string ImageTypeOfHeader(const uint8_t* h, int64_t size) {
    if (size < 4) return {};
    if (std::memcmp(h, "GIF8", 4) == 0) return ".gif";
    if (h[0] == 'B' && h[1] == 'M') return ".bmp";
    if (std::memcmp(h, "\x89PNG", 4) == 0) return ".png";
    if (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0) return ".tiff";
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return ".jpg";
    return {};
}

QByteArray ReadAll(vx::TStream& stream) {
    QByteArray bytes;
    // Only what remains after the current position is read. A position at or past the end gives an
    // empty array rather than a negative size.
    bytes.resize(qsizetype(std::max<int64_t>(stream.Size() - stream.Position(), 0)));
    if (!bytes.isEmpty()) stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

// GIF counts as supported because giflib writes it. Any other format counts if Qt can either read
// or write it.
bool TBitmapCodecManager::IsCodecSupported(const std::string& extension) {
    EnsureGuiApplication();
    const std::string format = FormatOf(extension);
    if (format == "gif") return true;
    const QByteArray name = QByteArray::fromStdString(format);
    return QImageReader::supportedImageFormats().contains(name) ||
           QImageWriter::supportedImageFormats().contains(name);
}

// Reads up to four bytes and seeks back to where it started, so the caller's position is
// unchanged. The count actually read bounds the signature test.
std::string TBitmapCodecManager::ImageTypeOf(vx::TStream& stream) {
    const int64_t start = stream.Position();
    uint8_t header[4] = {};
    const int64_t got = stream.Read(header, sizeof header);
    stream.SetPosition(start);
    return ImageTypeOfHeader(header, got);
}

// Content wins over the name. The path's lowercased extension, dot included, is used only when the
// file cannot be opened or its header matches no signature.
std::string TBitmapCodecManager::ImageTypeOfFile(const std::string& path) {
    try {
        vx::TFileStream file(path, vx::fmOpenRead | vx::fmShareDenyNone);
        const std::string type = ImageTypeOf(file);
        if (!type.empty()) return type;
    } catch (const vx::Exception&) {
        // An unreadable file is told by its name alone.
    }
    return vx::AsciiLower(vx::ExtractFileExt(path));
}

// Qt reads straight from the file, under the same size limits as Decode.
bool TBitmapCodecManager::LoadFromFile(const std::string& path, TBitmap& bitmap) {
    EnsureGuiApplication();
    QImageReader reader(ToQString(path));
    return Read(reader, bitmap);
}

// The whole rest of the stream is loaded into memory before decoding starts.
bool TBitmapCodecManager::LoadFromStream(vx::TStream& stream, TBitmap& bitmap) {
    EnsureGuiApplication();
    return Decode(ReadAll(stream), bitmap);
}

// The image is fully encoded in memory first, so a failed encode never creates or truncates the
// file. The format comes from the path's extension.
bool TBitmapCodecManager::SaveToFile(const std::string& path, const TBitmap& bitmap, int quality) {
    EnsureGuiApplication();
    QByteArray bytes;
    if (!Encode(bitmap, FormatOf(path), quality, bytes)) return false;
    try {
        vx::TFileStream file(path, vx::fmCreate);
        file.WriteBuffer(bytes.constData(), bytes.size());
    } catch (const vx::Exception&) {
        return false;
    }
    return true;
}

// extension may be a bare format name, a dotted extension or a whole path, since FormatOf accepts
// all three.
bool TBitmapCodecManager::SaveToStream(vx::TStream& stream, const TBitmap& bitmap,
                                       const std::string& extension, int quality) {
    EnsureGuiApplication();
    QByteArray bytes;
    if (!Encode(bitmap, FormatOf(extension), quality, bytes)) return false;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    return true;
}

// Asks the reader only for the size. It fails when the reader reports no valid size, for example
// for an unreadable file or an unknown format.
bool TBitmapCodecManager::GetImageSize(const std::string& path, TSize& size) {
    EnsureGuiApplication();
    QImageReader reader(ToQString(path));
    const QSize s = reader.size();
    if (!s.isValid()) return false;
    size = TSize{s.width(), s.height()};
    return true;
}

} // namespace tk
