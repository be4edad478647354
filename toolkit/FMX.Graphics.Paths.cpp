/*
 * Stores a path as a flat list of kind-tagged points, where each cubic segment takes three
 * consecutive CurveTo entries, read together by GetBounds, FlattenToPolygon and Data. The building
 * methods append entries and call Change, which runs OnChanged. FStart holds the start of the
 * current figure so that ClosePath can record it. Data and SetData convert the list to and from
 * the SVG-like text of the published "Data" property. SetData sets the handler aside so that a
 * whole text gives a single notification.
 */
#include "toolkit/FMX.Graphics.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tk {

// ---------------------------------------------------------------- paths

const TMetaClass& TPathData::StaticClass() {
    // Built once on first call; the one published property goes through the text form.
    static const TMetaClass meta = [] {
        TMetaClass m("TPathData", &TPersistent::StaticClass());
        m.AddString<TPathData>("Data", &TPathData::Data, &TPathData::SetData);
        return m;
    }();
    return meta;
}

void TPathData::MoveTo(const TPointF& p) {
    FPoints.push_back({TPathPointKind::MoveTo, p});
    FStart = p;
    Change();
}

void TPathData::LineTo(const TPointF& p) {
    // Without a current point there is nothing to draw a line from, so the point starts a figure
    // instead.
    if (FPoints.empty()) return MoveTo(p);
    FPoints.push_back({TPathPointKind::LineTo, p});
    Change();
}

void TPathData::CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& end) {
    // Gives the curve a start point on an empty path; that MoveTo raises a notification of its own
    // before this one.
    if (FPoints.empty()) MoveTo(c1);
    FPoints.push_back({TPathPointKind::CurveTo, c1});
    FPoints.push_back({TPathPointKind::CurveTo, c2});
    FPoints.push_back({TPathPointKind::CurveTo, end});
    Change();
}

void TPathData::QuadCurveTo(const TPointF& control, const TPointF& end) {
    const TPointF start = LastPoint();
    // A quadratic becomes a cubic with each control two thirds of the way to the quadratic
    // control: start (0,0), control (3,0), end (3,3) give c1 (2,0) and c2 (3,1).
    const TPointF c1 = start + (control - start) * (2.0f / 3);
    const TPointF c2 = end + (control - end) * (2.0f / 3);
    CurveTo(c1, c2, end);
}

void TPathData::ClosePath() {
    if (FPoints.empty()) return;
    // The Close entry carries the figure's start, so bounds and flattening get a real coordinate
    // from it.
    FPoints.push_back({TPathPointKind::Close, FStart});
    Change();
}

void TPathData::AddEllipse(const TRectF& r) {
    // The usual factor for drawing a quarter ellipse as one cubic; the four arcs start at the
    // right-most point and pass the bottom, left and top (y growing downward).
    const float k = 0.5522847498f;
    const float cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const float rx = r.Width() / 2, ry = r.Height() / 2;
    MoveTo({cx + rx, cy});
    CurveTo({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
    CurveTo({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
    CurveTo({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
    CurveTo({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
    ClosePath();
}

void TPathData::AddRectangle(const TRectF& r) {
    MoveTo(r.TopLeft());
    LineTo({r.Right, r.Top});
    LineTo(r.BottomRight());
    LineTo({r.Left, r.Bottom});
    ClosePath();
}

void TPathData::Clear() {
    FPoints.clear();
    Change();
}

TPointF TPathData::LastPoint() const {
    // An empty path answers a default-constructed point.
    return FPoints.empty() ? TPointF() : FPoints.back().Point;
}

TRectF TPathData::GetBounds() const {
    if (FPoints.empty()) return TRectF();
    // Seeded with the first point, so a default rectangle at the origin never widens the bounds.
    TRectF b(FPoints[0].Point.X, FPoints[0].Point.Y, FPoints[0].Point.X, FPoints[0].Point.Y);
    for (const TPathPoint& p : FPoints) {
        b.Left = std::min(b.Left, p.Point.X);
        b.Top = std::min(b.Top, p.Point.Y);
        b.Right = std::max(b.Right, p.Point.X);
        b.Bottom = std::max(b.Bottom, p.Point.Y);
    }
    return b;
}

void TPathData::ApplyMatrix(const TMatrix& m) {
    for (TPathPoint& p : FPoints)
        p.Point = m.Transform(p.Point);
    // The figure start moves too, so that a later ClosePath lands on the transformed start.
    FStart = m.Transform(FStart);
    Change();
}

void TPathData::FitToRect(const TRectF& r) {
    const TRectF b = GetBounds();
    // A flat extent keeps scale 1 instead of dividing by zero: bounds 0..0 by 0..10 fitted to a
    // 100 by 50 rect give sx 1 and sy 5.
    const float sx = b.Width() > 0 ? r.Width() / b.Width() : 1;
    const float sy = b.Height() > 0 ? r.Height() / b.Height() : 1;
    // Applied left to right: the bounds' corner goes to the origin, is scaled, then is moved to
    // r's corner.
    ApplyMatrix(TMatrix::CreateTranslation(-b.Left, -b.Top) * TMatrix::CreateScaling(sx, sy) *
                TMatrix::CreateTranslation(r.Left, r.Top));
}

namespace {

// Steps for a curve of this length: one to 256. A length past the bound in float (infinite from a point
// far out) takes the bound before any conversion, and one that is not a number a single step.
int CurveSteps(float length, float flatness) {
    // Control-polygon length 100 at flatness 0.25 gives ceil(100 / 2) = 50 steps.
    const float wanted = std::ceil(length / (flatness * 8));
    // Written negated so that NaN, zero and negative counts all fall into the single step.
    if (!(wanted >= 1)) return 1;
    return wanted < 256 ? int(wanted) : 256;
}

} // namespace

TPolygon TPathData::FlattenToPolygon(float flatness) const {
    TPolygon out;
    // Zero, negative or NaN flatness falls back to the default.
    if (!(flatness > 0)) flatness = 0.25f;
    TPointF current, start;
    for (size_t i = 0; i < FPoints.size(); ++i) {
        const TPathPoint& p = FPoints[i];
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            // A break goes between figures only: never first, never twice in a row.
            if (!out.empty() && !(out.back() == PolygonPointBreak)) out.push_back(PolygonPointBreak);
            out.push_back(p.Point);
            current = start = p.Point;
            break;
        case TPathPointKind::LineTo:
            out.push_back(p.Point);
            current = p.Point;
            break;
        case TPathPointKind::CurveTo: {
            // A CurveTo run without all three entries is skipped.
            if (i + 2 >= FPoints.size()) break;
            const TPointF c1 = p.Point, c2 = FPoints[i + 1].Point, end = FPoints[i + 2].Point;
            // The control polygon is at least as long as the curve, so the step count never comes
            // out too small.
            const float length = (c1 - current).Length() + (c2 - c1).Length() + (end - c2).Length();
            const int steps = CurveSteps(length, flatness);
            // Starts at t = 1/steps because the current point is already in the output; the last
            // step lands exactly on end.
            for (int s = 1; s <= steps; ++s) {
                const float t = float(s) / steps, u = 1 - t;
                out.push_back(current * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) +
                              end * (t * t * t));
            }
            current = end;
            // Skips the second control and the end, already consumed.
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            // Closing repeats the figure's first point, so the polygon ends where the figure
            // began.
            out.push_back(start);
            current = start;
            break;
        }
    }
    return out;
}

std::string TPathData::Data() const {
    std::ostringstream s;
    // Nine significant digits round-trip any float.
    s.precision(9); // enough digits that the text reads back to the same floats
    for (size_t i = 0; i < FPoints.size(); ++i) {
        const TPathPoint& p = FPoints[i];
        if (i) s << ' ';
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            s << "M " << p.Point.X << ' ' << p.Point.Y;
            break;
        case TPathPointKind::LineTo:
            s << "L " << p.Point.X << ' ' << p.Point.Y;
            break;
        case TPathPointKind::Close:
            s << 'Z';
            break;
        case TPathPointKind::CurveTo:
            // A trailing CurveTo run that lacks its three entries writes nothing.
            if (i + 2 < FPoints.size()) {
                s << "C " << p.Point.X << ' ' << p.Point.Y << ' ' << FPoints[i + 1].Point.X << ' '
                  << FPoints[i + 1].Point.Y << ' ' << FPoints[i + 2].Point.X << ' ' << FPoints[i + 2].Point.Y;
                i += 2;
            }
            break;
        }
    }
    return s.str();
}

void TPathData::SetData(const std::string& text) {
    // The old points and the handler are kept so that malformed text can restore the path and
    // throw without having notified anyone.
    std::vector<TPathPoint> saved = FPoints;
    auto handler = std::move(OnChanged);
    FPoints.clear();
    size_t pos = 0;
    char command = 0;
    auto skip = [&] {
        while (pos < text.size() && (std::isspace((unsigned char)text[pos]) || text[pos] == ','))
            ++pos;
    };
    auto number = [&]() -> float {
        skip();
        const char* begin = text.c_str() + pos;
        char* end = nullptr;
        const float v = std::strtof(begin, &end);
        // The offset reported is where a number was expected, after skipping separators.
        if (end == begin) {
            FPoints = saved;
            OnChanged = std::move(handler);
            throw EPropertyError(vx::Format("Invalid path data at offset %zu", pos));
        }
        pos += size_t(end - begin);
        return v;
    };
    auto point = [&] {
        const float x = number();
        // x is read in its own statement because two number() calls in one argument list would
        // read in unspecified order; 'C' and 'Q' below do the same.
        return TPointF(x, number());
    };
    for (skip(); pos < text.size(); skip()) {
        // A letter sets the command; without one the previous command repeats, and case is
        // ignored.
        if (std::isalpha((unsigned char)text[pos])) command = text[pos++];
        switch (std::toupper(command)) {
        case 'M':
            MoveTo(point());
            // Further pairs after M are lines: "M 0 0 10 0" gives MoveTo(0,0), then LineTo(10,0).
            command = 'L';
            break;
        case 'L':
            LineTo(point());
            break;
        case 'C': {
            const TPointF a = point(), b = point();
            CurveTo(a, b, point());
            break;
        }
        case 'Q': {
            const TPointF a = point();
            QuadCurveTo(a, point());
            break;
        }
        case 'Z':
            ClosePath();
            // After Z a number without a letter reaches the default branch and throws, as does
            // text that starts with a number.
            command = 0;
            break;
        default:
            FPoints = saved;
            OnChanged = std::move(handler);
            throw EPropertyError(vx::Format("Invalid path command at offset %zu", pos));
        }
    }
    // The handler returns before Change, so the whole text gives a single notification.
    OnChanged = std::move(handler);
    Change();
}

void TPathData::Assign(const TPersistent* source) {
    // FStart is copied too, so a ClosePath after the copy closes to the source's figure start.
    if (auto* p = dynamic_cast<const TPathData*>(source)) {
        FPoints = p->FPoints;
        FStart = p->FStart;
        Change();
        return;
    }
    TPersistent::Assign(source);
}

} // namespace tk
