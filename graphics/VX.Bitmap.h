#pragma once
// The system's bitmap: a toolkit bitmap made by bitmap type, whose copies, thumbnails, resizes and
// rotations keep its class; it remembers the image type it was loaded from and saves in it, caches
// whether it has transparent pixels and its luminance coverage, scales through the pixel conversion
// and maps its pixels as an AGG drawing object.

#include "graphics/Agg2D.h"
#include "graphics/VX.Agg2DBase.h"
#include "graphics/VX.BitmapTypes.h"

#include "toolkit/FMX.Graphics.h"

#include <memory>
#include <string>

namespace vx {

class TvxBitmap;

// A class of bitmaps: makes an empty instance of it.
using TvxBitmapClass = std::unique_ptr<TvxBitmap> (*)();

template <class T> TvxBitmapClass BitmapClassOf() {
    return []() -> std::unique_ptr<TvxBitmap> { return std::make_unique<T>(); };
}

class TvxBitmap : public tk::TBitmap {
  public:
    TvxBitmap();
    ~TvxBitmap() override;

    static void SetSafeBitmapClass(TvxBitmapClass cls);
    static void SetLocalBitmapClass(TvxBitmapClass cls);
    static TvxBitmapClass GetBitmapClass(TvxBitmapType type);
    static std::unique_ptr<TvxBitmap> CreateBitmap(TvxBitmapType type);
    static std::unique_ptr<TvxBitmap> CreateBitmap(TvxBitmapType type, int width, int height);
    // Raise the toolkit's loading exception when the data cannot be decoded.
    static std::unique_ptr<TvxBitmap> CreateBitmapFromStream(TvxBitmapType type, TStream& stream);
    static std::unique_ptr<TvxBitmap> CreateBitmapFromFile(TvxBitmapType type, const std::string& fileName);
    // An empty bitmap of the same type (not of the same size).
    static std::unique_ptr<TvxBitmap> CreateSameBitmap(const TvxBitmap& bitmap);

    TvxBitmapType BitmapType() const { return FBitmapType; }
    const std::string& LoadDataType() const { return FLoadDataType; }

    // An empty bitmap of this object's own class and canvas.
    virtual std::unique_ptr<TvxBitmap> CreateSizedInstance(int width, int height) const;

    void Assign(const tk::TPersistent* source) override;
    // Into another system bitmap: its remembered load type and cached values only; anything else is
    // left to the toolkit (which knows no other way).
    bool AssignTo(tk::TPersistent* dest) const override;
    // The remembered load type and the cached values; never the pixels.
    void AssignBasic(const TvxBitmap& source);
    // The surface's pixels, with the cached values updated from them.
    void AssignSurface(tk::TBitmapSurface& surface);

    void Clear(tk::TAlphaColor color) override;
    void Clear(int width, int height);

    // False, loading nothing and forgetting the load type, when the data is of no known image type; a
    // known type that does not decode raises the toolkit's loading exception and keeps the pixels.
    bool LoadFromFile(const std::string& fileName);
    bool LoadFromStream(TStream& stream);
    // In the loaded image type, else in the toolkit's default encoding.
    void SaveToStream(TStream& stream) const;
    void SaveToStream(TStream& stream, const std::string& extension) const;
    // A bitmap stored in a stream of properties: a 64-bit size, then that many bytes of image. The
    // stream ends up after them, also when decoding fails; a size of 0 fails like undecodable bytes.
    void ReadData(TStream& stream);

    // Updates the cached values it is asked to keep, then unmaps.
    void Unmap(tk::TBitmapData& data) override;

    // Sizes above the toolkit's largest bitmap side raise EBitmapSizeTooBig before any allocation,
    // the bitmap keeping its pixels.
    std::unique_ptr<TvxBitmap> CreateThumbnail(int width, int height, TvxResampleQuality quality);
    void Resize(int width, int height);
    // Fits the picture into the box, keeping its aspect ratio.
    void ResizeMaintainScale(int width, int height);
    void ResampleBitmap(TvxBitmap& source, TvxResampleQuality quality);
    // Degrees; the bitmap grows to the rotated corners' bounding box, uncovered corners transparent.
    // A box above the largest bitmap side raises EBitmapSizeTooBig, the bitmap keeping its pixels.
    void Rotate(float angle);

    // Null when the pixels cannot be mapped; hand the object back to UnMapAgg.
    std::unique_ptr<TvxAgg2DBase> MapAgg(tk::TMapAccess access);
    void UnMapAgg(std::unique_ptr<TvxAgg2DBase>& agg);
    std::unique_ptr<TAgg2DImage> MapAggImg(tk::TMapAccess access);
    void UnMapAggImg(std::unique_ptr<TAgg2DImage>& image);

    bool WantIsTransparent() const { return FWantIsTransparent; }
    void SetWantIsTransparent(bool want) { FWantIsTransparent = want; }
    bool WantLuminaceCoverage() const { return FWantLuminaceCoverage; }
    void SetWantLuminaceCoverage(bool want) { FWantLuminaceCoverage = want; }
    bool IsTransparent();
    void SetIsTransparent(bool value);
    int LuminaceCoverage();
    void SetLuminaceCoverage(int value);

  protected:
    void SetBitmapType(TvxBitmapType type) { FBitmapType = type; }
    void UpdateCachedProperties(const TvxBitmapData& data);

  private:
    void ReplacePixels(tk::TBitmap& decoded);

    TvxBitmapType FBitmapType = TvxBitmapType::btGUI;
    std::string FLoadDataType;
    bool FMappedAgg = false;
    bool FMappedAggImg = false;
    tk::TBitmapData FAggBD;
    tk::TBitmapData FAggImgBD;
    bool FWantIsTransparent = false;
    bool FIsTransparent = true;
    bool FIsTransparentSet = true;
    bool FWantLuminaceCoverage = false;
    int FLuminaceCoverage = 0;
    bool FLuminaceCoverageSet = true;
};

} // namespace vx
