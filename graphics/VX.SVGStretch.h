#pragma once
// The linear part of SVG transforms, for the gate's cost (graphics/VX.SVGCost.h): how much a transform
// list, and transforms nested in each other, can enlarge what they draw. Translations enlarge nothing and
// are left out; what is kept is the 2 by 2 matrix that maps lengths.

#include <string_view>

namespace vx {

struct TvxSVGStretch {
    // x' = A x + C y, y' = B x + D y, as SVG's matrix(a, b, c, d, e, f) names them.
    double A = 1, B = 0, C = 0, D = 1;

    static TvxSVGStretch Uniform(double scale) { return {scale, 0, 0, scale}; }
    // A transform list as an attribute ("translate(4) scale(2, 0.5) rotate(30)") or a style sheet
    // ("scaleX(2) skew(10deg)") writes it; what it does not know maps lengths as they are.
    static TvxSVGStretch Parse(std::string_view text);

    // This map after `inner` (inner is applied to the points first).
    TvxSVGStretch operator*(const TvxSVGStretch& inner) const;
    // The most and the least it stretches a length: its singular values.
    double Largest() const;
    double Smallest() const;
    bool Finite() const;
};

} // namespace vx
