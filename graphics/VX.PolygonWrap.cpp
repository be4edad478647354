/*
 * Turns each sub-polygon into a list of edges and a bounding rectangle, plus a geometry hash and
 * two flags, then answers layout queries from that state. A fit search runs row by row. ScanRow
 * finds where one polygon's fill starts or ends right of a point, and FindRowStart and FindRowEnd
 * take the nearest over the polygons. GetFitRect trims that span against edges inside it. FitInRow
 * moves right until a wide enough rectangle remains, and GetNextFitRect tries rows further down.
 * Margins enlarge the needed size during the search and are taken off the result afterwards.
 */
#include "graphics/VX.PolygonWrap.h"

#include "graphics/VX.FNVHash.h"

#include <algorithm>
#include <cmath>

namespace vx {

using tk::TPointF;
using tk::TRectF;
using tk::TSizeF;

namespace {

// Nudge used to step past a position the scan would otherwise stay on, and to inset or pad
// rectangles against float rounding.
constexpr float Tiny = 1e-4f;

TRectF SpannedRect(const TPointF& a, const TPointF& b) {
    return TRectF(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

// The union of two rectangles, also of flat ones (the toolkit's union skips empty rectangles).
TRectF Extended(const TRectF& a, const TRectF& b) {
    return TRectF(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                  std::max(a.Bottom, b.Bottom));
}

bool PointInRect(const TPointF& p, const TRectF& r) {
    return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

float DistanceSquared(const TPointF& a, const TPointF& b) {
    return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y);
}

// The polygon is one axis-aligned rectangle: equal diagonals, and every corner of the bounds one of
// its four points.
bool IsAxisAlignedRectangle(const std::vector<TPointF>& p, const TRectF& bounds) {
    // Only the first four points are checked, and the squared diagonals must be exactly equal.
    // Example: (0,0),(10,0),(10,5),(0,5) with bounds (0,0,10,5): both diagonals are 125 and every
    // corner is present.
    if (p.size() < 4 || DistanceSquared(p[0], p[2]) != DistanceSquared(p[1], p[3])) return false;
    const TPointF corners[] = {
        bounds.TopLeft(), {bounds.Right, bounds.Top}, bounds.BottomRight(), {bounds.Left, bounds.Bottom}};
    return std::all_of(std::begin(corners), std::end(corners), [&](const TPointF& c) {
        return std::find(p.begin(), p.begin() + 4, c) != p.begin() + 4;
    });
}

} // namespace

bool TvxPolygonEdge::IsContainedBy(const TRectF& rect) const {
    return PointInRect(Pt1, rect) && PointInRect(Pt2, rect);
}

TvxPolygonWrap::TvxPolygonWrap(const TvxPolygons& polygons) : Polygons(polygons) {
    Build();
}

TvxPolygonWrap::TvxPolygonWrap(const TvxPolygons& polygons, const tk::TMatrix& matrix)
    : Polygons(TransformPolygons(polygons, matrix)) {
    Build();
}

void TvxPolygonWrap::Build() {
    // Edges and PolygonBounds are only appended to, so this relies on them starting empty, as they
    // do in the constructors.
    Valid = NonRotRect = false;
    PolygonHash = FNV1aInit();
    bool anyPoint = false;
    std::vector<TPointF> firstChain;
    for (const tk::TPolygon& polygon : Polygons) {
        TRectF bounds;
        bool polygonHasPoint = false;
        std::vector<TvxPolygonEdge>& edges = Edges.emplace_back();
        // chain gathers every non-break point of this polygon across its breaks. The closing edge
        // below therefore joins the last point after any break to the very first one.
        std::vector<TPointF> chain;
        const TPointF* previous = nullptr;
        for (const TPointF& p : polygon) {
            // The hash covers every point in order, breaks included, so the same outline listed
            // from another start point hashes differently.
            FNV1aUpdate(&p.X, sizeof p.X, PolygonHash);
            FNV1aUpdate(&p.Y, sizeof p.Y, PolygonHash);
            if (IsPolygonBreak(p)) {
                previous = nullptr;
                continue;
            }
            // The first real point seeds the bounds instead of extending a default-constructed
            // rectangle.
            bounds =
                polygonHasPoint ? Extended(bounds, TRectF(p.X, p.Y, p.X, p.Y)) : TRectF(p.X, p.Y, p.X, p.Y);
            polygonHasPoint = true;
            // previous points into Polygons, which does not change while building. It is reset at
            // each break, so no edge spans one.
            if (previous) edges.push_back({*previous, p, SpannedRect(*previous, p)});
            previous = &p;
            chain.push_back(p);
        }
        // A polygon given without its closing point is still closed.
        if (chain.size() > 2 && !(chain.front() == chain.back()))
            edges.push_back({chain.back(), chain.front(), SpannedRect(chain.back(), chain.front())});
        // At least one polygon needs four real points. A listed closing point counts, so a
        // triangle given as four points with the first repeated is valid and one given as three
        // points is not.
        if (chain.size() >= 4) Valid = true;
        // Pushed even for a polygon without points, so PolygonBounds, Edges and Polygons share
        // indices.
        PolygonBounds.push_back(bounds);
        if (polygonHasPoint) Bounds = anyPoint ? Extended(Bounds, bounds) : bounds;
        anyPoint = anyPoint || polygonHasPoint;
        // Kept only when there is exactly one polygon; otherwise NonRotRect ends up false.
        if (Polygons.size() == 1) firstChain = chain;
    }
    NonRotRect = Polygons.size() == 1 && IsAxisAlignedRectangle(firstChain, Bounds);
}

uint32_t TvxPolygonWrap::GetFNVHash() const {
    uint32_t hash = PolygonHash;
    const float margins[4] = {Margin.Left, Margin.Top, Margin.Right, Margin.Bottom};
    // The margins are hashed after the shape, so IsEqual treats the same polygons with different
    // margins as different.
    FNV1aUpdate(margins, sizeof margins, hash);
    return hash;
}

std::shared_ptr<IvxPolygonWrap> TvxPolygonWrap::Clone() const {
    return std::make_shared<TvxPolygonWrap>(*this);
}

void TvxPolygonWrap::SetMargins(float left, float top, float right, float bottom) {
    Margin = TRectF(left, top, right, bottom);
}

bool TvxPolygonWrap::IsPtInPolygons(const TPointF& point, int fromIndex) const {
    // Bounds is the union over all polygons, so this is a cheap reject. After it, any single
    // polygon from fromIndex on that contains the point is enough.
    if (!PointInRect(point, Bounds)) return false;
    for (size_t i = size_t(std::max(fromIndex, 0)); i < Polygons.size(); ++i)
        if (PtInPolygon(point, Polygons[i])) return true;
    return false;
}

bool TvxPolygonWrap::RectFitsInFill(const TRectF& rect, int index) const {
    if (index < 0 || size_t(index) >= Polygons.size()) return false;
    // The rectangle must lie inside polygon index and touch none of the polygons listed after it.
    if (!PolygonBounds[index].Contains(rect) || !PolygonContainsRect(Polygons[index], rect)) return false;
    for (size_t hole = size_t(index) + 1; hole < Polygons.size(); ++hole)
        if (PolygonIntersectsRect(rect, Polygons[hole])) return false;
    return true;
}

// ---------------------------------------------------------------- row scans

std::optional<float> TvxPolygonWrap::ScanRow(int index, const TPointF& point, TScanMode mode) const {
    const TRectF& b = PolygonBounds[index];
    // Rows are half-open like the edges, and nothing can start at or right of the right bound.
    if (point.Y < b.Top || point.Y >= b.Bottom || point.X >= b.Right) return std::nullopt;
    std::vector<float> crossings;
    for (const TvxPolygonEdge& e : Edges[index]) {
        if (e.Pt1.Y == e.Pt2.Y) continue;
        // Half-open in y, so a vertex shared by two edges is counted once.
        if (point.Y < e.Bounds.Top || point.Y >= e.Bounds.Bottom) continue;
        const float x = e.Pt1.X + (e.Pt2.X - e.Pt1.X) * (point.Y - e.Pt1.Y) / (e.Pt2.Y - e.Pt1.Y);
        // x is where the edge crosses the row; only crossings at or right of the point are kept.
        if (x >= point.X) crossings.push_back(x);
    }
    if (crossings.empty()) return std::nullopt;
    // An odd count means the point is inside, so the fill starts at the point. Otherwise the
    // nearest crossing is used, and End mode always uses it. Example: square 0..10 at (3,5) has
    // one crossing at 10, so Start gives 3 and End gives 10. From (-5,5) the crossings are 0 and
    // 10, and Start gives 0.
    if (mode == TScanMode::Start && crossings.size() % 2 == 1) return point.X; // inside the fill
    return *std::min_element(crossings.begin(), crossings.end());
}

std::optional<TvxPolygonWrap::TRowHit> TvxPolygonWrap::FindRowStart(const TPointF& point) const {
    std::optional<TRowHit> best;
    for (int i = 0; i < int(Polygons.size()); ++i)
        if (const auto x = ScanRow(i, point, TScanMode::Start); x && (!best || *x <= best->X))
            best = TRowHit{*x, i};
    return best;
}

std::optional<float> TvxPolygonWrap::FindRowEnd(const TPointF& point, int fromIndex) const {
    std::optional<float> best;
    for (int i = std::max(fromIndex, 0); i < int(Polygons.size()); ++i)
        if (const auto x = ScanRow(i, point, TScanMode::End); x && (!best || *x < *best)) best = x;
    return best;
}

TRectF TvxPolygonWrap::GetFitRect(const TPointF& start, const TSizeF& needed, int index, float& nextX) const {
    const std::optional<float> end = FindRowEnd(start, index);
    // With no end, nextX lands right of the bounds, which makes FitInRow stop.
    nextX = end ? *end : Bounds.Right + 1;
    if (!end || *end - start.X < needed.Width()) {
        if (nextX == start.X) nextX += Tiny; // a row end on the start itself: step past it
        return {};
    }
    // The candidate spans from the start to the row end, with the needed height.
    TRectF r(start.X, start.Y, *end, start.Y + needed.Height());
    for (int i = index; i < int(Polygons.size()) && !r.IsEmpty(); ++i) {
        const TRectF& pb = PolygonBounds[i];
        // A whole polygon lying inside the candidate caps its right side at that polygon's left.
        if (!pb.IsEmpty() && r.Contains(pb)) r.Right = std::min(r.Right, pb.Left);
        for (const TvxPolygonEdge& e : Edges[i]) {
            if (r.IsEmpty()) break;
            // Edges along the rectangle's sides (the fill's own border) only touch it.
            TRectF inner = r;
            // Inset by 2·Tiny so that edges lying on the candidate's sides are not counted.
            inner.Inflate(-2 * Tiny, -2 * Tiny);
            if (e.IsContainedBy(inner)) {
                r.Right = std::min(r.Right, e.Bounds.Left);
                continue;
            }
            TPointF a = e.Pt1, b = e.Pt2;
            if (!ClipSegmentToRect(a, b, inner)) continue;
            const float left = std::min(a.X, b.X), right = std::max(a.X, b.X);
            // An edge crossing the whole inset width blocks the row. One reaching the left side
            // pushes Left past it. Any other caps Right at the edge's leftmost x inside.
            if (left <= inner.Left && right >= inner.Right)
                r = TRectF();
            else if (left <= inner.Left)
                r.Left = std::max(r.Left, right);
            else
                r.Right = std::min(r.Right, left);
        }
    }
    // The next search resumes at the trimmed right end.
    if (!r.IsEmpty()) nextX = r.Right;
    if (nextX == start.X) nextX += Tiny;
    // Trimming can leave a span in a gap outside the fill, so its centre must lie in some polygon
    // from index on.
    if (r.Width() > Tiny && !IsPtInPolygons(r.CenterPoint(), index)) return {};
    return r;
}

// The first rectangle of the needed size on the row through `point`, scanning right from it.
std::optional<TvxPolygonWrap::TFit> TvxPolygonWrap::FitInRow(TPointF point, const TSizeF& needed) const {
    // Each pass starts where the last one stopped. It ends when no polygon starts further right,
    // or when nextX fails to move right or reaches the right bound. Example: square fill 0..100
    // with hole 40..60, needing 30x10 at (0,45). The fill's own edge at x=0 is the row end, so
    // nextX becomes Tiny. The next pass ends at the hole's 40 and yields (Tiny,45,40,55).
    for (;;) {
        const std::optional<TRowHit> start = FindRowStart(point);
        if (!start) return std::nullopt;
        float nextX = 0;
        const TRectF r = GetFitRect(TPointF(start->X, point.Y), needed, start->Index, nextX);
        if (!r.IsEmpty() && r.Width() >= needed.Width()) return TFit{r, start->Index};
        if (!(nextX < Bounds.Right) || !(nextX > point.X)) return std::nullopt;
        point.X = nextX;
    }
}

TRectF TvxPolygonWrap::GetNextFitRect(TPointF start, int& index, bool sameRow, bool ignoreMargins,
                                      float height, float width) const {
    // index stays -1 unless a fit is found.
    index = -1;
    if (!Valid || !(height > 0) || !(width >= 0)) return {};
    // Right and bottom margins always widen the need. Left and top do so only when margins apply,
    // and then the start moves up and left so the margin area lies inside the searched rectangle.
    TSizeF needed(width + Margin.Right, height + Margin.Bottom);
    if (!ignoreMargins) {
        needed = TSizeF(needed.cx + Margin.Left, needed.cy + Margin.Top);
        start = TPointF(start.X - Margin.Left, start.Y - Margin.Top);
    }
    auto finish = [&](const TFit& fit) {
        TRectF r = fit.Rect;
        // finish takes the margins back off, so the result starts inside them.
        if (!ignoreMargins) r.Left += Margin.Left, r.Top += Margin.Top;
        r.Right -= Margin.Right;
        // Bottom is set from Top so the height is the requested one. If float rounding leaves it
        // short, Tiny is added.
        r.Bottom = r.Top + height;
        if (r.Height() < height) r.Bottom += Tiny;
        index = fit.Index;
        return r;
    };
    // Rows at or below one unit above the bottom are never tried.
    const float lastRow = Bounds.Bottom - 1;
    auto fitAt = [&](float y, float x) {
        return y < lastRow ? FitInRow(TPointF(x, y), needed) : std::nullopt;
    };

    if (const auto fit = fitAt(start.Y, start.X)) return finish(*fit);
    // With margins ignored, only the start row is tried.
    if (ignoreMargins) return {};
    // The row step is half the needed height, truncated, and at least 1. Example: a need of 21
    // steps by 10. If y+10 fails and y+20 fits, bisection tries y+15 and keeps halving until the
    // fitting row is within 1 of a failing one.
    const float step = std::max(1.0f, std::trunc(needed.Height() / 2));
    float y = start.Y;
    if (sameRow) {
        // sameRow continues one line height below, from the left of the bounds.
        y += height;
        if (const auto fit = fitAt(y, Bounds.Left)) return finish(*fit);
    }
    if (step == 1) {
        // Whole rows only: y = 3.5 tries 5, 6, 7 and so on.
        for (y = std::ceil(y) + 1; y < lastRow; y = std::ceil(y) + 1)
            if (const auto fit = fitAt(y, Bounds.Left)) return finish(*fit);
        return {};
    }
    // Coarse steps down to a row that fits, then bisection back to the first such row.
    float failing = y;
    std::optional<TFit> fit;
    for (y = failing + step; y < lastRow; failing = y, y += step)
        if ((fit = fitAt(y, Bounds.Left))) break;
    if (!fit) return {};
    while (y - failing > 1) {
        const float middle = (failing + y) / 2;
        if (const auto better = fitAt(middle, Bounds.Left)) {
            y = middle;
            fit = better;
        } else {
            failing = middle;
        }
    }
    return finish(*fit);
}

TRectF TvxPolygonWrap::GetFirstFitRect(int& index, float height, float width) const {
    // A positive top margin moves the start down by it. GetNextFitRect subtracts it again, so the
    // search begins at the top of the bounds while results start at least that margin below it.
    const TPointF start(Bounds.Left, Bounds.Top + std::max(Margin.Top, 0.0f));
    return GetNextFitRect(start, index, false, false, height, width);
}

std::vector<TRectF> TvxPolygonWrap::GetAllFitRects(float height, float width) const {
    std::vector<TRectF> result;
    int index = -1;
    TRectF r = GetFirstFitRect(index, height, width);
    // Stops at an empty result or one starting at or below the bottom of the bounds.
    while (!r.IsEmpty() && r.Top < Bounds.Bottom) {
        // Each rectangle lies right of or below the one before, or the search is over.
        if (!result.empty() &&
            !(r.Top > result.back().Top || (r.Top == result.back().Top && r.Left > result.back().Left)))
            break;
        result.push_back(r);
        // The next search starts just right of this rectangle on its row, then moves to the rows
        // below.
        r = GetNextFitRect(TPointF(r.Right + Tiny, r.Top), index, true, false, height, width);
    }
    return result;
}

} // namespace vx
