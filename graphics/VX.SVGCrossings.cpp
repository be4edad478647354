#include "graphics/VX.SVGCrossings.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Cells along a side at most: an index fits in 24 bits, and a segment is cut into no more than this.
constexpr double MostCells = 1 << 22;

// Never 0, which marks a free slot.
uint64_t CellKey(int64_t column, int64_t row) {
    return (uint64_t(column) << 32 | uint64_t(row)) + 1;
}

// Scatters neighbouring cells over the table.
size_t Slot(uint64_t key, size_t mask) {
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

void TvxSVGCrossings::Begin() {
    FSegments.clear();
    FLength = 0;
    FLeft = FTop = INFINITY;
    FRight = FBottom = -INFINITY;
}

void TvxSVGCrossings::Segment(double x0, double y0, double x1, double y1) {
    const double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    if (!(length > 0) || !std::isfinite(length)) return;
    FSegments.push_back({float(x0), float(y0), float(x1), float(y1)});
    FLength += length;
    FLeft = std::min(FLeft, std::min(x0, x1)), FRight = std::max(FRight, std::max(x0, x1));
    FTop = std::min(FTop, std::min(y0, y1)), FBottom = std::max(FBottom, std::max(y0, y1));
}

// The cells the segment passes through, walked from one end to the other.
void TvxSVGCrossings::Register(const TSegment& s, double cell, double left, double top) {
    const double perCell = 1 / cell;
    const double x0 = (s.X0 - left) * perCell, y0 = (s.Y0 - top) * perCell;
    const double x1 = (s.X1 - left) * perCell, y1 = (s.Y1 - top) * perCell;
    // Not below the box's corner: truncation is the floor.
    int64_t column = int64_t(x0), row = int64_t(y0);
    const int64_t lastColumn = int64_t(x1), lastRow = int64_t(y1);
    FCells.push_back(CellKey(column, row));
    if (column == lastColumn && row == lastRow) return; // most segments of a detailed outline
    const double dx = x1 - x0, dy = y1 - y0;
    const int64_t stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
    // The distance along the segment (0 to 1) to the next column and row boundary, and between them.
    const double deltaX = dx != 0 ? std::fabs(1 / dx) : INFINITY,
                 deltaY = dy != 0 ? std::fabs(1 / dy) : INFINITY;
    double nextX = dx != 0 ? (dx > 0 ? column + 1 - x0 : x0 - column) * deltaX : INFINITY;
    double nextY = dy != 0 ? (dy > 0 ? row + 1 - y0 : y0 - row) * deltaY : INFINITY;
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
    const double side = std::max(FRight - FLeft, FBottom - FTop);
    const double cell = std::max(FLength / segments, side / MostCells);
    if (!(cell > 0) || !std::isfinite(cell)) return segments * (segments - 1) / 2;
    FCells.clear();
    for (const TSegment& s : FSegments)
        Register(s, cell, FLeft, FTop);
    return CountPairs();
}

// Each cell's segments pair with those that met it before.
double TvxSVGCrossings::CountPairs() {
    size_t capacity = 16;
    while (capacity < 2 * FCells.size())
        capacity *= 2;
    FKeys.assign(capacity, 0);
    FCounts.assign(capacity, 0);
    const size_t mask = capacity - 1;
    double pairs = 0;
    uint64_t lastKey = 0;
    size_t slot = 0;
    for (const uint64_t key : FCells) {
        // Neighbours along an outline mostly share their cell.
        if (key == lastKey) {
            pairs += FCounts[slot]++;
            continue;
        }
        lastKey = key;
        slot = Slot(key, mask);
        while (FKeys[slot] != 0 && FKeys[slot] != key)
            slot = (slot + 1) & mask;
        FKeys[slot] = key;
        pairs += FCounts[slot]++;
    }
    return pairs;
}

} // namespace vx
