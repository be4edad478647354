#include "graphics/VX.SVGCrossings.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Cells along a side at most: an index fits in 24 bits, and a segment is cut into no more than this.
constexpr double MostCells = 1 << 22;

uint64_t CellKey(int64_t column, int64_t row) {
    return uint64_t(column) << 32 | uint64_t(row);
}

} // namespace

void TvxSVGCrossings::Begin() {
    FSegments.clear();
    FLength = 0;
}

void TvxSVGCrossings::Segment(double x0, double y0, double x1, double y1) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (!(length > 0) || !std::isfinite(length)) return;
    FSegments.push_back({x0, y0, x1, y1});
    FLength += length;
}

// The cells the segment passes through, walked from one end to the other.
void TvxSVGCrossings::Register(const TSegment& s, double cell, double left, double top) {
    const double x0 = (s.X0 - left) / cell, y0 = (s.Y0 - top) / cell;
    const double x1 = (s.X1 - left) / cell, y1 = (s.Y1 - top) / cell;
    int64_t column = int64_t(std::floor(x0)), row = int64_t(std::floor(y0));
    const int64_t lastColumn = int64_t(std::floor(x1)), lastRow = int64_t(std::floor(y1));
    const double dx = x1 - x0, dy = y1 - y0;
    const int64_t stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
    // The distance along the segment (0 to 1) to the next column and row boundary, and between them.
    const double deltaX = dx != 0 ? std::fabs(1 / dx) : INFINITY,
                 deltaY = dy != 0 ? std::fabs(1 / dy) : INFINITY;
    double nextX = dx != 0 ? (dx > 0 ? column + 1 - x0 : x0 - column) * deltaX : INFINITY;
    double nextY = dy != 0 ? (dy > 0 ? row + 1 - y0 : y0 - row) * deltaY : INFINITY;
    FCells.push_back(CellKey(column, row));
    while (column != lastColumn || row != lastRow) {
        if (nextX < nextY) {
            if (column == lastColumn) break;
            column += stepX;
            nextX += deltaX;
        } else {
            if (row == lastRow) break;
            row += stepY;
            nextY += deltaY;
        }
        FCells.push_back(CellKey(column, row));
    }
}

double TvxSVGCrossings::End() {
    const double segments = double(FSegments.size());
    // A few segments are counted as all pairs: the grid would hardly find fewer.
    if (FSegments.size() <= 8) return segments * (segments - 1) / 2;
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const TSegment& s : FSegments) {
        left = std::min({left, s.X0, s.X1}), right = std::max({right, s.X0, s.X1});
        top = std::min({top, s.Y0, s.Y1}), bottom = std::max({bottom, s.Y0, s.Y1});
    }
    const double side = std::max(right - left, bottom - top);
    const double cell = std::max(FLength / segments, side / MostCells);
    if (!(cell > 0) || !std::isfinite(cell)) return segments * (segments - 1) / 2;
    FCells.clear();
    for (const TSegment& s : FSegments)
        Register(s, cell, left, top);
    std::sort(FCells.begin(), FCells.end());
    double pairs = 0;
    for (size_t i = 0; i < FCells.size();) {
        size_t end = i + 1;
        while (end < FCells.size() && FCells[end] == FCells[i])
            ++end;
        const double sharing = double(end - i);
        pairs += sharing * (sharing - 1) / 2;
        i = end;
    }
    return pairs;
}

} // namespace vx
