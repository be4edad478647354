// Stored geometry is untrusted: rendering hostile shapes into a small bitmap on either canvas ends with the
// engine's exception or a defined picture (the same pixels every time, finite extents), never a crash,
// a hang or undefined behaviour (run in the sanitizer build).

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include "graphics/FMX.Canvas.AggPas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vx {
namespace {

// Wraps paths in shape properties with the given ext and guides. The default 152400 EMU is 16 px
// (16 × 9525), the side of the test bitmap.
std::string Shape(const std::string& paths, const std::string& ext = "<ext cx=\"152400\" cy=\"152400\"/>",
                  const std::string& guides = {}) {
    return "<spPr><xfrm>" + ext + "</xfrm><custGeom><gdLst>" + guides + "</gdLst><pathLst>" + paths +
           "</pathLst></custGeom></spPr>";
}

// Point coordinates are strings, so guide names, "nan" or "-inf" can be passed.
std::string Pt(const std::string& x, const std::string& y) {
    return "<pt x=\"" + x + "\" y=\"" + y + "\"/>";
}

// A closed square from (lo, lo) to (hi, hi). The default 16 × 16 path space maps 1 unit to 1 px at
// the default extent.
std::string Square(const std::string& lo, const std::string& hi,
                   const std::string& attributes = "w=\"16\" h=\"16\"") {
    return "<path " + attributes + "><moveTo>" + Pt(lo, lo) + "</moveTo><lnTo>" + Pt(hi, lo) +
           "</lnTo><lnTo>" + Pt(hi, hi) + "</lnTo><lnTo>" + Pt(lo, hi) + "</lnTo><close/></path>";
}

// Moves to (8, 8) and then arcs with the given radii, start angle and swing, all passed unparsed.
std::string Arc(const std::string& wR, const std::string& hR, const std::string& st, const std::string& sw) {
    return "<path w=\"16\" h=\"16\"><moveTo>" + Pt("8", "8") + "</moveTo><arcTo wR=\"" + wR + "\" hR=\"" +
           hR + "\" stAng=\"" + st + "\" swAng=\"" + sw + "\"/><close/></path>";
}

// Control points cycle through i mod 17, 13, 16 and 11, so every coordinate stays within 0..16.
// For example, i = 20 gives (3, 16), (16, 7) and (4, 9).
std::string ManyCurves(int count) {
    std::string commands = "<moveTo>" + Pt("0", "0") + "</moveTo>";
    for (int i = 0; i < count; ++i)
        commands += "<cubicBezTo>" + Pt(std::to_string(i % 17), "16") + Pt("16", std::to_string(i % 13)) +
                    Pt(std::to_string(i % 16), std::to_string(i % 11)) + "</cubicBezTo>";
    return "<path w=\"16\" h=\"16\">" + commands + "</path>";
}

// Level i defines a_i and b_i both as d_{i-1} + 0 - 0, and d_i as (a_i + b_i) / 2. Each level
// therefore reads the one below twice while every value stays 8: d1 = (8 + 8) / 2 = 8.
std::string DiamondGuides(int count) {
    std::string guides = "<gd name=\"d0\" fmla=\"val 8\"/>";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i), p = "d" + std::to_string(i - 1);
        guides += "<gd name=\"a" + n + "\" fmla=\"+- " + p + " 0 0\"/><gd name=\"b" + n + "\" fmla=\"+- " +
                  p + " 0 0\"/><gd name=\"d" + n + "\" fmla=\"+/ a" + n + " b" + n + " 2\"/>";
    }
    return guides;
}

// g_i = g_{i-1} + 0 - 0, so g100000 is 8 but only through a chain of 100000 guides.
std::string GuideChain(int count) {
    std::string guides = "<gd name=\"g0\" fmla=\"val 8\"/>";
    for (int i = 1; i <= count; ++i)
        guides += "<gd name=\"g" + std::to_string(i) + "\" fmla=\"+- g" + std::to_string(i - 1) + " 0 0\"/>";
    return guides;
}

// A path whose first command sits below that many unknown elements.
std::string DeeplyNested(int depth) {
    std::string open, close;
    // Reserves 3 characters per level for "<u>" and 4 for "</u>".
    open.reserve(size_t(depth) * 3);
    close.reserve(size_t(depth) * 4);
    for (int i = 0; i < depth; ++i) {
        open += "<u>";
        close += "</u>";
    }
    return "<path w=\"16\" h=\"16\">" + open + "<moveTo>" + Pt("0", "0") + "</moveTo>" + close + "</path>";
}

struct THostileShape {
    const char* Name;
    std::string XML;
};

// Built once on first use. A path space of 1e-30 mapped onto 16 px scales by 1.6e31, so a point at
// 1e30 lands near 1.6e61, beyond float range. 3e38 sits just below the largest float, and the
// swing 2160000000 is 100 full turns at 60000 per degree.
const std::vector<THostileShape>& HostileShapes() {
    static const std::vector<THostileShape> shapes = {
        {"square of 1e9 around the bitmap", Shape(Square("-1e9", "1e9"))},
        {"square of 1e30 around the bitmap", Shape(Square("-1e30", "1e30"))},
        {"points of 3e38", Shape(Square("-3e38", "3e38"))},
        {"path space of 1e-30: device points overflow",
         Shape(Square("-1e30", "1e30", "w=\"1e-30\" h=\"1e-30\""))},
        {"extent of 1e30", Shape(Square("0", "16"), "<ext cx=\"1e30\" cy=\"1e30\"/>")},
        {"extent of 0 x 0", Shape(Square("0", "16"), "<ext cx=\"0\" cy=\"0\"/>")},
        {"extent of 0 x 16", Shape(Square("0", "16"), "<ext cx=\"0\" cy=\"152400\"/>")},
        {"extent of 1 EMU", Shape(Square("0", "16"), "<ext cx=\"1\" cy=\"1\"/>")},
        {"negative extent", Shape(Square("0", "16"), "<ext cx=\"-152400\" cy=\"-152400\"/>")},
        {"path sides of 0", Shape(Square("0", "16", "w=\"0\" h=\"0\""))},
        {"negative path sides", Shape(Square("0", "16", "w=\"-16\" h=\"-16\""))},
        {"NaN path side", Shape(Square("0", "16", "w=\"nan\" h=\"16\""))},
        {"NaN point", Shape(Square("nan", "16"))},
        {"infinite point", Shape(Square("-inf", "16"))},
        {"arc radii of 1e30", Shape(Arc("1e30", "1e30", "0", "5400000"))},
        {"arc radii of 1e30 and 1e-30", Shape(Arc("1e30", "1e-30", "0", "5400000"))},
        {"arc angles of 1e30", Shape(Arc("4", "4", "1e30", "-1e30"))},
        {"arc swing of many turns", Shape(Arc("4", "4", "0", "2160000000"))},
        {"arc of zero swing", Shape(Arc("4", "4", "0", "0"))},
        {"arc radius named by a guide",
         Shape(Arc("r", "r", "0", "5400000"), "<ext cx=\"152400\" cy=\"152400\"/>",
               "<gd name=\"r\" fmla=\"sqrt -4\"/>")},
        {"arc radius of an overflowing guide",
         Shape(Arc("r", "4", "0", "5400000"), "<ext cx=\"152400\" cy=\"152400\"/>",
               "<gd name=\"r\" fmla=\"*/ 1e38 1e38 1\"/>")},
        {"self-referencing guide in a point", Shape(Square("g", "16"), "<ext cx=\"152400\" cy=\"152400\"/>",
                                                    "<gd name=\"g\" fmla=\"*/ g 1 1\"/>")},
        {"mutually referencing guides in a point",
         Shape(Square("p", "16"), "<ext cx=\"152400\" cy=\"152400\"/>",
               "<gd name=\"p\" fmla=\"val q\"/><gd name=\"q\" fmla=\"val p\"/>")},
        {"chain of 100,000 guides in a point",
         Shape(Square("g100000", "16"), "<ext cx=\"152400\" cy=\"152400\"/>", GuideChain(100000))},
        {"1,000,000-deep nesting", Shape(DeeplyNested(1000000))},
        {"diamond chain of guides",
         Shape(Square("d60", "16"), "<ext cx=\"152400\" cy=\"152400\"/>", DiamondGuides(60))},
        {"10,000 curves", Shape(ManyCurves(10000))},
        {"commands outside any path",
         Shape("<moveTo>" + Pt("0", "0") + "</moveTo><lnTo>" + Pt("16", "16") + "</lnTo>")},
        {"close only", Shape("<path><close/><close/></path>")},
        {"unknown fill", Shape(Square("0", "16", "fill=\"bright\""))},
        {"prstGeom without presets", "<spPr><prstGeom prst=\"star5\"/></spPr>"},
        {"nothing at all", ""},
    };
    return shapes;
}

// Rethrows the captured exception; true for the four engine exception types, false for anything
// else.
bool IsEngineError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EvxDrawingMLException&) {
    } catch (const EvxDrawingMLValException&) {
    } catch (const EvxDrawingMLFmlaException&) {
    } catch (const EvxXMLError&) {
    } catch (...) {
        return false;
    }
    return true;
}

bool IsFinite(const tk::TRectF& r) {
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom);
}

// Draws fill and stroke into a 16 × 16 bitmap cleared to 0, on the AGG canvas when agg is set and
// on the default canvas otherwise, and returns its raw bytes.
std::vector<uint8_t> Pixels(bool agg, const IvxShapePtr& shape) {
    tk::TBitmap bitmap(16, 16);
    if (agg) bitmap.SetCanvasFactory(CreateAggPasCanvas);
    bitmap.Clear(0);
    NewDrawingMLBitmapRenderer(bitmap)->Render(shape, {srlFill, srlStroke});
    return bitmap.Bits();
}

// Everything the renderer does with a shape.
void Exercise(const std::string& xml) {
    auto shape = std::make_shared<TvxDrawingMLShape>(xml);
    for (bool agg : {false, true}) {
        SCOPED_TRACE(agg ? "AGG canvas" : "Qt canvas");
        // Two renders on the same canvas must give identical bytes.
        EXPECT_EQ(Pixels(agg, shape), Pixels(agg, shape));
    }
    // Extents are taken at origin (0, 0) and zoom 1. Calculate2 returns the full extent and fills
    // fillOnly with the extent of the fills alone.
    auto renderer = TvxDrawingMLShapeFMXRender::CreateMem(16, 16);
    tk::TRectF fillOnly;
    EXPECT_TRUE(IsFinite(renderer->Calculate2(shape, {0, 0}, fillOnly, 1, 1)));
    EXPECT_TRUE(IsFinite(fillOnly));
    for (const tk::TPolygon& polygon : renderer->RenderFillsToPolygons(shape))
        for (const tk::TPointF& p : polygon)
            EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    float x, y;
    // Flattening is run only for whether it throws; its results are not checked.
    FlattenShape(shape, true, x, y);
}

TEST(DrawingMLRenderHostileTest, HostileShapesDrawDefinedPictures) {
    for (const THostileShape& hostile : HostileShapes()) {
        SCOPED_TRACE(hostile.Name);
        // The first exception ends Exercise for that shape, and it must be one of the engine's
        // types.
        try {
            Exercise(hostile.XML);
        } catch (...) {
            EXPECT_TRUE(IsEngineError(std::current_exception())) << "not the engine's exception";
        }
    }
}

// A square far larger than the bitmap still covers it on both canvases (AGG's fixed point would wrap).
TEST(DrawingMLRenderHostileTest, HugeSquaresCoverTheBitmap) {
    // At the default extent one path unit is one pixel, so even the smallest half-side of 1e6
    // reaches far outside the 16 px bitmap.
    for (const char* half : {"1e6", "9e6", "1e9", "1e30", "3e38"}) {
        SCOPED_TRACE(half);
        auto shape = std::make_shared<TvxDrawingMLShape>(Shape(Square(std::string("-") + half, half)));
        for (bool agg : {false, true}) {
            SCOPED_TRACE(agg ? "AGG canvas" : "Qt canvas");
            const std::vector<uint8_t> pixels = Pixels(agg, shape);
            // The fourth byte of pixel (8, 8), at offset (8 × 16 + 8) × 4 + 3 = 547, is read as
            // its alpha, which must be fully opaque.
            EXPECT_EQ(pixels[(8 * 16 + 8) * 4 + 3], 255);
        }
    }
}

} // namespace
} // namespace vx
