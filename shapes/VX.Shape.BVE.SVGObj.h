#pragma once
// The SVG shape: a shape whose content is an SVG document. It keeps the document's bytes exactly as they
// were loaded and writes them into the shape XML as base64, so that a round trip gives the same bytes;
// reading, measuring and drawing the document is the graphics layer's (graphics/VX.SVGDocument.h), the
// same as for the kit's SVG images.

#include "graphics/VX.SVGDocument.h"
#include "runtime/Streams.h"
#include "shapes/VX.Shape.Intf.h"

#include <memory>
#include <string>
#include <string_view>

namespace vx {

// What an SVG shape answers as its SVG object: the parsed document.
class TvxSVGRoot final : public IvxInterface {
  public:
    explicit TvxSVGRoot(std::unique_ptr<TvxSVGDocument> document) : FDocument(std::move(document)) {}
    const TvxSVGDocument& Document() const { return *FDocument; }

  private:
    std::unique_ptr<TvxSVGDocument> FDocument;
};
using TvxSVGRootPtr = std::shared_ptr<TvxSVGRoot>;

// A document's intrinsic bounds in pixels.
struct TvxSVGBounds {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TvxBVESVGShape final : public IvxShape, public IvxShapeXMLSerialization, public IvxShapeSVGSupport {
  public:
    // No document: empty, of size (0, 0), until LoadFromXML gives it one.
    TvxBVESVGShape() = default;
    // The whole stream, from its start. Bytes that make no document (graphics/VX.SVGDocument.h) fail with
    // "invalid svg shape data".
    explicit TvxBVESVGShape(TStream& svgStream);
    // Only a regular file is opened (EFOpenError otherwise, as for a file that cannot be opened).
    explicit TvxBVESVGShape(const std::string& svgFilePath);

    tk::TSizeF GetSize() override { return FExtents; }
    void SetSize(const tk::TSizeF& value) override { FExtents = value; }
    float GetWidth() override { return FExtents.cx; }
    void SetWidth(float value) override { FExtents.cx = value; }
    float GetHeight() override { return FExtents.cy; }
    void SetHeight(float value) override { FExtents.cy = value; }
    bool GetDefinesTextRect() override { return false; }
    tk::TRectF GetTextRect() override { return tk::TRectF(0, 0, FExtents.cx, FExtents.cy); }
    // Without a document, or with one whose view box has no area (it draws nothing at any size).
    bool GetIsEmpty() override;
    bool GetCanRenderLayers() override { return false; }
    // The intrinsic bounds' width and height; a side beyond the range of float is the largest float.
    tk::TSizeF DesignedDims() override;

    // One child "svgstreamb64": the bytes in base64, 76-character lines separated by CR LF.
    void SaveToXML(const IXMLNodePtr& parentNode) override;
    // Reads the child "svgstreamb64" ("invalid svg shape xml" without one); its text must be base64 of
    // at most MaxSVGDocumentBytes bytes that make a document, else "invalid svg shape data" (followed by
    // what the SVG gate refuses, when it refuses the document: graphics/VX.SVGGate.h). A text that
    // is not such base64 leaves the earlier document drawn; a document that does not load leaves none.
    void LoadFromXML(const IXMLNodePtr& parentNode) override;

    // "shape not initialized" without a document.
    IInterfacePtr GetSVGObject() override;

    // The bytes as loaded; none without a document.
    std::string_view SourceBytes() const;

  private:
    // From the bytes in FSourceStream: the root, the bounds and the size.
    void LoadDocument();
    void ForgetDocument();

    std::unique_ptr<TMemoryStream> FSourceStream;
    TvxSVGRootPtr FSVGRoot;
    tk::TSizeF FExtents;
    TvxSVGBounds FShapeBounds;
};

} // namespace vx
