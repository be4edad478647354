#pragma once
// The pictures an image collection's image holds: an SVG document, a bitmap or a shape. Each kind
// knows its stored form (one named binary property), its size and how it draws itself, so the image
// and the picture helper treat all kinds alike. A picture may hold nothing; it is measured and drawn
// only while Present.

#include "graphics/VX.Bitmap.h"
#include "runtime/Streams.h"
#include "shapes/VX.Shape.Intf.h"
#include "toolkit/FMX.Graphics.h"
#include "uikit/VX.SVGImage.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

namespace vx {

// Bad stored collection data; the message names the entry.
VX_DECLARE_EXCEPTION(EvxImageCollectionError, EReadError)

// A size fits a bitmap: no side below 0 or above MaxPictureSize.
bool ValidPictureSize(int width, int height);
// Halves to even, as the runtime rounds; sides that do not fit a bitmap give -1.
int RoundPictureSide(double value);

class TvxPicture {
  public:
    virtual ~TvxPicture() = default;

    // The stored property: "SVG", "Bitmap" or "Shape".
    virtual const char* StoredName() const = 0;
    // The property's data; none when there is nothing to write.
    virtual std::optional<TBytes> Stored() const = 0;
    // Replaces the content with the stored property's; raises EvxImageCollectionError for data that
    // cannot be read.
    virtual void Load(const TBytes& data) = 0;

    // Holds content that does not report itself empty.
    virtual bool Present() const = 0;
    // The picture's own size in pixels (a side that fits no bitmap may be -1).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Width / height; 1.0 where that has no meaning.
    virtual double AspectRatio() const = 0;
    // The bitmap size for drawing into a width x height box: the box itself, but an SVG keeps its
    // aspect in a bitmap shrunk to it.
    virtual void FitBox(int& width, int& height) const;
    // Sizes the bitmap to width x height (a size that fits a bitmap) and draws the picture into it.
    virtual void Draw(tk::TBitmap& bitmap, int width, int height) const = 0;
    // The pixels of a picture made of them (a bitmap), which nine-slice cuts take as they are; none
    // for a picture drawn at any size.
    virtual const tk::TBitmap* Pixels() const { return nullptr; }
};

class TvxSVGPicture : public TvxPicture {
  public:
    TvxSVGPicture() = default;
    // A copy of the other's document.
    TvxSVGPicture& operator=(const TvxSVGPicture& other);
    TvxSVGImage* Content() const { return FSVG.get(); }
    // A copy of the value (none clears).
    void Set(const TvxSVGImage* value);

    const char* StoredName() const override { return "SVG"; }
    std::optional<TBytes> Stored() const override;
    void Load(const TBytes& data) override;
    bool Present() const override { return FSVG && !FSVG->Empty(); }
    int Width() const override { return FSVG->Width(); }
    int Height() const override { return FSVG->Height(); }
    double AspectRatio() const override { return FSVG->AspectRatio(); }
    void FitBox(int& width, int& height) const override;
    void Draw(tk::TBitmap& bitmap, int width, int height) const override;

  private:
    std::unique_ptr<TvxSVGImage> FSVG;
};

class TvxBitmapPicture : public TvxPicture {
  public:
    TvxBitmapPicture() = default;
    TvxBitmapPicture& operator=(const TvxBitmapPicture& other);
    TvxBitmap* Content() const { return FBitmap.get(); }
    // A GUI bitmap assigned from the value (none clears).
    void Set(const TvxBitmap* value);

    const char* StoredName() const override { return "Bitmap"; }
    std::optional<TBytes> Stored() const override;
    void Load(const TBytes& data) override;
    bool Present() const override { return FBitmap && !FBitmap->IsEmpty(); }
    int Width() const override { return FBitmap->Width(); }
    int Height() const override { return FBitmap->Height(); }
    double AspectRatio() const override;
    // The bitmap assigned and resized.
    void Draw(tk::TBitmap& bitmap, int width, int height) const override;
    const tk::TBitmap* Pixels() const override { return FBitmap.get(); }

  private:
    std::unique_ptr<TvxBitmap> FBitmap;
};

// Stored as the shape engine's shape XML. A stored text the engine reads no shape from (malformed,
// failing, or holding no shape element) is kept as it came, so that saving writes it back unchanged.
class TvxShapePicture : public TvxPicture {
  public:
    TvxShapePicture() = default;
    TvxShapePicture& operator=(const TvxShapePicture& other);
    const IvxShapePtr& Content() const { return FShape; }
    const std::string& UnreadXML() const { return FUnreadXML; }
    // A copy made through the shape XML (none clears); drops an unread text.
    void Set(const IvxShapePtr& value);

    const char* StoredName() const override { return "Shape"; }
    std::optional<TBytes> Stored() const override;
    // A leading UTF-8 byte-order mark is skipped; a text the engine cannot read is kept unread.
    void Load(const TBytes& data) override;
    bool Present() const override { return FShape && !FShape->GetIsEmpty(); }
    int Width() const override { return RoundPictureSide(FShape->GetWidth()); }
    int Height() const override { return RoundPictureSide(FShape->GetHeight()); }
    double AspectRatio() const override;
    // Fitted and centred by the shape engine; a shape that fails to draw leaves the bitmap clear.
    void Draw(tk::TBitmap& bitmap, int width, int height) const override;

  private:
    IvxShapePtr FShape;
    std::string FUnreadXML;
};

// An image's pictures, in the order of precedence and of the stored properties.
using TvxPictures = std::tuple<TvxSVGPicture, TvxBitmapPicture, TvxShapePicture>;

// The pictures through their interface, in that order (const with const pictures).
template <class TPictures> auto PictureList(TPictures& pictures) {
    using TBase = std::conditional_t<std::is_const_v<TPictures>, const TvxPicture, TvxPicture>;
    return std::apply([](auto&... picture) { return std::array<TBase*, sizeof...(picture)>{&picture...}; },
                      pictures);
}

// The picture's content, or none without a picture.
template <class TPicture> auto ContentOf(const TPicture* picture) {
    using TContent = std::remove_cvref_t<decltype(picture->Content())>;
    return picture ? TContent(picture->Content()) : TContent();
}

} // namespace vx
