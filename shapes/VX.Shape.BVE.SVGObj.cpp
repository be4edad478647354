/*
 * Builds an SVG shape from bytes. Each source (stream, file or base64 in XML) ends with the bytes
 * in FSourceStream, and LoadDocument parses them into the root, the bounds and the size. The bytes
 * kept are what SaveToXML writes back. Failures raise Exception with "invalid svg shape data",
 * followed by the verdict text when the document is refused for its cost.
 */
#include "shapes/VX.Shape.BVE.SVGObj.h"

#include "runtime/Base64.h"
#include "shapes/VX.XMLDoc.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace vx {

namespace {

constexpr const char* StreamElementName = "svgstreamb64";

[[noreturn]] void InvalidData() {
    throw Exception("invalid svg shape data");
}

// A refusal for its cost says what the document would have cost.
[[noreturn]] void RefusedData(TvxSVGVerdict verdict) {
    // A verdict that is not about cost gets the plain message.
    if (!SVGVerdictRefusesCost(verdict)) InvalidData();
    throw Exception("invalid svg shape data: " + SVGVerdictText(verdict));
}

// Clamped before narrowing, so a side of 1e300 becomes the largest float.
float SaturatedFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    return float(std::clamp(value, -largest, largest));
}

std::string_view Bytes(TMemoryStream& stream) {
    // A view over the stream's memory, usable only while the stream lives and is not written to.
    return {reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())};
}

// A pipe or a device would block or never end.
std::unique_ptr<TFileStream> OpenRegularFile(const std::string& fileName) {
    std::error_code error;
    // Only a path that exists and is not a regular file is refused here; a missing one is left to
    // TFileStream to fail on.
    if (std::filesystem::exists(fileName, error) && !std::filesystem::is_regular_file(fileName, error))
        throw EFOpenError(Format("Not a regular file: %s", fileName.c_str()));
    return std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
}

} // namespace

TvxBVESVGShape::TvxBVESVGShape(TStream& svgStream) {
    // Larger streams hold no document that loads: they are not copied.
    if (svgStream.Size() > int64_t(MaxSVGDocumentBytes)) InvalidData();
    FSourceStream = std::make_unique<TMemoryStream>();
    FSourceStream->CopyFrom(svgStream, 0);
    LoadDocument();
}

// The file stays open for the other constructor only, also when it fails.
TvxBVESVGShape::TvxBVESVGShape(const std::string& svgFilePath)
    : TvxBVESVGShape(*OpenRegularFile(svgFilePath)) {}

void TvxBVESVGShape::LoadDocument() {
    TvxSVGVerdict verdict = TvxSVGVerdict::Accepted;
    std::unique_ptr<TvxSVGDocument> document = TvxSVGDocument::Load(Bytes(*FSourceStream), &verdict);
    if (!document) RefusedData(verdict);
    // The size starts equal to the document's own width and height and keeps that until a setter
    // or a new load changes it.
    FShapeBounds = {0, 0, document->Width(), document->Height()};
    FSVGRoot = std::make_shared<TvxSVGRoot>(std::move(document));
    FExtents = DesignedDims();
}

bool TvxBVESVGShape::GetIsEmpty() {
    if (!FSVGRoot) return true;
    const tk::TRectF& box = FSVGRoot->Document().ViewBox();
    // Written with ! and >, so a NaN side also counts as empty.
    return !(box.Width() > 0) || !(box.Height() > 0);
}

tk::TSizeF TvxBVESVGShape::DesignedDims() {
    return {SaturatedFloat(FShapeBounds.Right - FShapeBounds.Left),
            SaturatedFloat(FShapeBounds.Bottom - FShapeBounds.Top)};
}

void TvxBVESVGShape::SaveToXML(const IXMLNodePtr& parentNode) {
    if (!FSourceStream) throw Exception("shape has not been initialized");
    const std::string_view bytes = Bytes(*FSourceStream);
    parentNode->AppendChild(StreamElementName)
        ->SetText(EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void TvxBVESVGShape::LoadFromXML(const IXMLNodePtr& parentNode) {
    FSourceStream = std::make_unique<TMemoryStream>();
    const IXMLNodePtr streamNode = parentNode->ChildByLocalName(StreamElementName);
    if (!streamNode) throw Exception("invalid svg shape xml");
    const std::optional<TBytes> bytes = DecodeBase64(streamNode->Text(), MaxSVGDocumentBytes);
    // An empty decode is refused before any parsing; FSVGRoot still holds the earlier document at
    // this point.
    if (!bytes || bytes->empty()) InvalidData();
    FSourceStream->WriteBytes(*bytes);
    try {
        LoadDocument();
    } catch (const Exception&) {
        ForgetDocument();
        throw;
    } catch (...) {
        ForgetDocument();
        InvalidData();
    }
}

void TvxBVESVGShape::ForgetDocument() {
    FSVGRoot.reset();
    FSourceStream.reset();
}

std::string_view TvxBVESVGShape::SourceBytes() const {
    return FSourceStream ? Bytes(*FSourceStream) : std::string_view();
}

IInterfacePtr TvxBVESVGShape::GetSVGObject() {
    if (!FSVGRoot) throw Exception("shape not initialized");
    return FSVGRoot;
}

} // namespace vx
