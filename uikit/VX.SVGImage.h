#pragma once
// An SVG document kept as text and drawn on demand at any pixel size. The text is parsed (by librsvg)
// before a query or a render when it changed; a document that does not parse, or that the SVG gate
// refuses, is empty and draws nothing. No external reference (file, URL, stylesheet) is ever loaded.

#include "graphics/VX.SVGDocument.h"
#include "runtime/Streams.h"
#include "toolkit/FMX.Geometry.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Types.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vx {

// The largest bitmap side; a render asked for more draws into an empty bitmap.
inline constexpr int MaxPictureSize = tk::TBitmapCodecManager::MaxBitmapSize;

class TvxSVGImage : public tk::TPersistent {
  public:
    TK_CLASS(TvxSVGImage)
    TvxSVGImage();
    ~TvxSVGImage() override;

    // The document text, byte for byte.
    const std::string& SVG() const { return FSVG; }
    void SetSVG(const std::string& text);
    const std::string& RootID() const { return FRootID; }
    // Draws only the element with this id (the whole document when there is none).
    void SetRootID(const std::string& id);

    // Width / height; 1 when the height is 0.
    double AspectRatio();
    bool Empty();
    int Width();
    int Height();
    tk::TRectF ViewBox();
    tk::TPointF Size();

    void Assign(const tk::TPersistent* source) override;
    // The rest of the stream becomes the text.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream& stream) const;

    // Sizes the bitmap to width x height, clears it and draws the view box into it, centred and
    // fitted when keepAspect, else stretched. A size below 0 or above MaxPictureSize gives an empty
    // bitmap.
    void RenderToBitmap(tk::TBitmap& bitmap, int width, int height, bool keepAspect);
    // Into a new local bitmap with the aspect kept, assigned to dest.
    void RenderToBitmap(tk::TPersistent& dest, int width, int height);

  private:
    void Parse();
    void MarkForParsing() { FNeedsParsing = true; }
    void DrawDocument(const tk::TBitmapData& data, bool keepAspect);

    std::unique_ptr<TvxSVGDocument> FDocument;
    std::string FSVG;
    std::string FRootID;
    bool FNeedsParsing = false;
};

} // namespace vx
