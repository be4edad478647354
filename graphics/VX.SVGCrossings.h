#pragma once
// The crossings the rasteriser meets in one path, for the gate's cost (graphics/VX.SVGCost.h). The scan
// converter's work beyond a pass over the segments grows with the pairs of segments that cross: each
// pair swaps places in its sorted list of edges. Pairs are bounded by those that meet in a cell of a grid
// whose cells are as large as the path's segments are long on average: an outline's neighbours share a
// cell with a few others, segments that run across each other meet wherever they cross. Degenerate
// segments cross nothing and are left out.

#include <cstdint>
#include <vector>

namespace vx {

class TvxSVGCrossings {
  public:
    void Begin();
    void Segment(double x0, double y0, double x1, double y1);
    // The pairs of the path's segments that meet in a cell (each pair once for every cell they share).
    double End();

  private:
    // As precise as a cell needs.
    struct TSegment {
        float X0, Y0, X1, Y1;
    };
    void Register(const TSegment& segment, double cell, double left, double top);
    double CountPairs();
    std::vector<TSegment> FSegments;
    std::vector<uint64_t> FCells;
    // The cells met, by an open-addressed table of their keys (0 free) and the segments met in each.
    std::vector<uint64_t> FKeys;
    std::vector<uint32_t> FCounts;
    double FLength = 0;
    double FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

} // namespace vx
