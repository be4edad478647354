#pragma once
// A control's picture: an image of its own or one named in a registered image collection (whose
// name may hold "<active_color>"), drawn at the pixel size the control needs and cached until the
// size, the interface colour or the picture changes. Pictures can be cut nine-slice fashion, so an
// SVG drawn at the control's height stretches sideways without distorting its borders.

#include "graphics/VX.Bitmap.h"
#include "shapes/VX.Shape.Color.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Geometry.h"
#include "uikit/VX.Borders.h"
#include "uikit/VX.ImageList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vx {

enum class TvxSvgCutFlag { scfNone, scfHorz, scfVert };

// A bitmap a picture helper drew, with what it drew it from: the helper in its state then (one
// stamp) and the interface colour. Controls sharing a helper from the style book, or switching
// between the helpers of two colours, each keep their own and never get another's picture.
struct TvxPictureCache {
    std::unique_ptr<TvxBitmap> Bitmap;
    uint64_t Stamp = 0;
    std::string ColorName;
    void Clear() {
        Bitmap.reset();
        Stamp = 0;
        ColorName.clear();
    }
};

// The four cut margins of a picture.
class TvxPictureMap : public TvxCustomBorders {
  public:
    TK_CLASS(TvxPictureMap)
};

class TvxPictureHelper : public TvxPersistent {
  public:
    TK_CLASS(TvxPictureHelper)
    TvxPictureHelper();
    ~TvxPictureHelper() override;
    TvxPictureHelper(const TvxPictureHelper&) = delete;
    TvxPictureHelper& operator=(const TvxPictureHelper&) = delete;

    void ClearCache() { FBitmapCache.Clear(); }
    // The own image's content of that kind, else the named collection image's; none when neither.
    TvxSVGImage* GetSVGImage() const;
    TvxBitmap* GetBitmap() const;
    IvxShapePtr GetShape() const;

    // The picture at width x height pixels (0 for a side: from the other by the picture's aspect),
    // in the helper's own cache; none without a picture.
    TvxBitmap* GetCachedBitmap(int width, int height);
    // The same in a cache the caller keeps, drawn again when this helper did not draw it at that
    // size, under this colour and since its last change; without a picture the cache is freed.
    TvxBitmap* GetCachedBitmap(TvxPictureCache& cache, int width, int height);
    // Nine-slice: corners as they are, edges stretched along, the centre both ways. Draws only when
    // dest's canvas can begin a scene.
    static void CutBitmap(tk::TBitmap& dest, const tk::TBitmap& source, const tk::TRect& sides);

    std::string ImageCollectionName() const { return FImageCollectionName; }
    // Every time, even to the same text: registers for the changes of the collections of that name
    // again (a name with "<active_color>" for those of both colours too).
    void SetImageCollectionName(const std::string& value);
    std::string ImageName() const { return FImageName; }
    void SetImageName(const std::string& value);
    TvxPictureMap* PictureMap() const { return FPictureMap.get(); }
    void SetPictureMap(const TvxPictureMap* value) { FPictureMap->Assign(value); }
    TvxImageCollectionImage* Image() const { return FImage.get(); }
    void SetImage(const TvxImageCollectionImage* value) { FImage->Assign(value); }
    TvxSvgCutFlag SVGCutFlag() const { return FSVGCutFlag; }
    void SetSVGCutFlag(TvxSvgCutFlag value);

    // The picture's own size: the SVG's, else the shape's (rounded), else the bitmap's, else 0.
    int Width() const;
    int Height() const;
    bool Transparent() const { return true; }
    bool Valid() const;

    // Clears the cache (and outdates the callers'), then tells the owner.
    void Changed() override;
    using TvxPersistent::Changed;

  protected:
    bool AssignTo(tk::TPersistent* dest) const override;

  private:
    TvxImageCollection* FindImageCollection() const;
    // The own image's picture of that kind when present, else the named collection image's.
    template <class TPicture> const TPicture* FindPicture() const;
    // The picture drawn and measured; none without one.
    const TvxPicture* Picture() const;
    void RegisterChangeLinks();
    void TargetSize(const TvxPicture& picture, int& width, int& height) const;
    void DrawCut(TvxBitmap& cache, const TvxPicture& picture) const;

    TvxPictureCache FBitmapCache; // with the colour name it was drawn under
    uint64_t FStamp;
    std::unique_ptr<TvxImageCollectionImage> FImage;
    std::string FImageCollectionName;
    std::string FImageName;
    std::unique_ptr<TvxImageCollectionChangeLink> FChangeLink;
    // The list matches names as they are: these hear the collections "<active_color>" stands for.
    std::array<std::unique_ptr<TvxImageCollectionChangeLink>, 2> FColorChangeLinks;
    std::unique_ptr<TvxPictureMap> FPictureMap;
    TvxSvgCutFlag FSVGCutFlag = TvxSvgCutFlag::scfNone;
};

// With a text colour for pictures drawn beside text.
class TvxPictureHelperTC : public TvxPictureHelper {
  public:
    TK_CLASS(TvxPictureHelperTC)
    static constexpr TColor DefaultTextColor = TColor(-16777208);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor value);

  private:
    TColor FTextColor = DefaultTextColor;
};

// With integer borders and a default height, both scaled with the control.
class TvxPictureHelperBD : public TvxPictureHelper {
  public:
    TK_CLASS(TvxPictureHelperBD)
    TvxPictureHelperBD();
    ~TvxPictureHelperBD() override;
    TvxBorders* Borders() const { return FBorders.get(); }
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int value);
    // Borders and default height by multiplier / divisor, told once; a divisor of 0 changes nothing.
    void ChangeScale(int multiplier, int divisor);

  private:
    std::unique_ptr<TvxBorders> FBorders;
    int FDefaultHeight = 0;
};

// With float borders and a switch that scales the picture into the space inside them.
class TvxPictureHelperBS : public TvxPictureHelper {
  public:
    TK_CLASS(TvxPictureHelperBS)
    TvxPictureHelperBS();
    ~TvxPictureHelperBS() override;
    tk::TBounds* Borders() const { return FBorders.get(); }
    bool ScaleSize() const { return FScaleSize; }
    void SetScaleSize(bool value);

    // Stretched: the picture fitted into rect by its aspect and centred (up or down); else its own
    // size at the origin.
    static tk::TRectF GetBitmapRect(const tk::TRectF& rect, bool stretch, int pictureWidth,
                                    int pictureHeight);
    // With ScaleSize: fitted into rect less the borders.
    tk::TRectF GetBitmapRect(const tk::TRectF& rect) const;

  protected:
    bool AssignTo(tk::TPersistent* dest) const override;

  private:
    std::unique_ptr<tk::TBounds> FBorders;
    bool FScaleSize = false;
};

} // namespace vx
