/*
 * Declares the wrap interface and its polygon implementation. A TvxPolygonWrap takes the polygons,
 * transformed by a matrix if one is given, and builds edges, bounds, a hash and flags once in its
 * constructor. After that only the margins change, and every fit query is const and reads that
 * state. GetAllFitRects chains GetFirstFitRect with GetNextFitRect, each call starting just right
 * of the previous rectangle.
 */
#pragma once
// Finds horizontal rectangles of a given size inside a filled polygon, row by row, for laying text
// into a shape. The first sub-polygon is the fill; later ones are holes in it.

#include "graphics/VX.PolygonUtils.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

struct TvxPolygonEdge {
    tk::TPointF Pt1, Pt2;
    tk::TRectF Bounds; // normalised rectangle spanned by the two points
    // True only when both end points lie in the rectangle, sides included.
    bool IsContainedBy(const tk::TRectF& rect) const;
};

class IvxPolygonWrap {
  public:
    virtual ~IvxPolygonWrap() = default;
    virtual tk::TRectF GetBounds() const = 0;
    virtual uint32_t GetFNVHash() const = 0;
    // Non-virtual shorthand for GetFNVHash.
    uint32_t FNVHash() const { return GetFNVHash(); }
    virtual bool GetValid() const = 0;
    virtual std::shared_ptr<IvxPolygonWrap> Clone() const = 0;
    virtual tk::TRectF GetFirstFitRect(int& index, float height, float width) const = 0;
    virtual tk::TRectF GetNextFitRect(tk::TPointF start, int& index, bool sameRow, bool ignoreMargins,
                                      float height, float width) const = 0;
    virtual std::vector<tk::TRectF> GetAllFitRects(float height, float width) const = 0;
    virtual TvxPolygons GetPolygons() const = 0;
    virtual bool IsPtInPolygons(const tk::TPointF& point, int fromIndex) const = 0;
    virtual bool RectFitsInFill(const tk::TRectF& rect, int index) const = 0;
    virtual bool IsNonRotatedRectangle() const = 0;
    virtual void SetMargins(float left, float top, float right, float bottom) = 0;
    virtual void SetMargins(const tk::TRectF& margins) = 0;
    virtual tk::TRectF GetMargins() const = 0;
    virtual bool IsEqual(const IvxPolygonWrap& other) const = 0;
};

class TvxPolygonWrap : public IvxPolygonWrap {
  public:
    explicit TvxPolygonWrap(const TvxPolygons& polygons);
    TvxPolygonWrap(const TvxPolygons& polygons, const tk::TMatrix& matrix);
    TvxPolygonWrap(const TvxPolygonWrap& source) = default;

    tk::TRectF GetBounds() const override { return Bounds; }
    uint32_t GetFNVHash() const override;
    bool GetValid() const override { return Valid; }
    // Copy-constructs, so edges, bounds, hash and margins are all duplicated.
    std::shared_ptr<IvxPolygonWrap> Clone() const override;
    // index receives the polygon the rectangle was found in, or -1 when none.
    tk::TRectF GetFirstFitRect(int& index, float height, float width) const override;
    tk::TRectF GetNextFitRect(tk::TPointF start, int& index, bool sameRow, bool ignoreMargins, float height,
                              float width) const override;
    std::vector<tk::TRectF> GetAllFitRects(float height, float width) const override;
    TvxPolygons GetPolygons() const override { return Polygons; }
    bool IsPtInPolygons(const tk::TPointF& point, int fromIndex) const override;
    bool RectFitsInFill(const tk::TRectF& rect, int index) const override;
    bool IsNonRotatedRectangle() const override { return NonRotRect; }
    void SetMargins(float left, float top, float right, float bottom) override;
    void SetMargins(const tk::TRectF& margins) override { Margin = margins; }
    tk::TRectF GetMargins() const override { return Margin; }
    // Equal hashes count as equal; the hash covers the points and the margins.
    bool IsEqual(const IvxPolygonWrap& other) const override { return GetFNVHash() == other.GetFNVHash(); }

  private:
    // Where a row's fill begins, and the polygon it belongs to.
    struct TRowHit {
        float X;
        int Index;
    };
    // A found rectangle, margins still included, and its polygon.
    struct TFit {
        tk::TRectF Rect;
        int Index = -1;
    };
    // Start gives where the fill begins on the row, which is the point itself when it is inside.
    // End gives the nearest crossing to the right.
    enum class TScanMode { Start, End };

    void Build();
    std::optional<float> ScanRow(int index, const tk::TPointF& point, TScanMode mode) const;
    std::optional<TRowHit> FindRowStart(const tk::TPointF& point) const;
    std::optional<float> FindRowEnd(const tk::TPointF& point, int fromIndex) const;
    tk::TRectF GetFitRect(const tk::TPointF& start, const tk::TSizeF& needed, int index, float& nextX) const;
    std::optional<TFit> FitInRow(tk::TPointF point, const tk::TSizeF& needed) const;

    // As given, or already transformed by the constructor's matrix.
    TvxPolygons Polygons;
    // Union of all non-break points; left default-constructed when there are none.
    tk::TRectF Bounds;
    // One entry per polygon, at the same index as in Polygons and Edges.
    std::vector<tk::TRectF> PolygonBounds;
    // Per polygon: edges between consecutive points, plus the closing edge added by Build.
    std::vector<std::vector<TvxPolygonEdge>> Edges;
    // Left, Top, Right and Bottom hold the four margins rather than a rectangle.
    tk::TRectF Margin;
    // Hash of the points only; GetFNVHash adds the margins.
    uint32_t PolygonHash = 0;
    // True when some polygon has at least four points; otherwise GetNextFitRect returns empty.
    bool Valid = false;
    // Set only for a single polygon that is an axis-aligned rectangle.
    bool NonRotRect = false;
};

} // namespace vx
