// The standard's 187 preset shapes, from its own definitions file: each drawn by name from the installed
// collection and each taken as custom geometry of its own, on both canvases, small and large. Each must
// paint something (fill, unless all its paths are unfilled), and what it paints must stay inside the
// shape's box (widened to where its adjust handles stand: a callout's tail points out of the box by
// design), give or take anti-aliasing and half the stroke.

#include "ShapeCanvasSupport.h"
#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.DrawingML.PresetGeom.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::TCanvasKind;

// Room around the shape's box in the bitmap, so that fill outside the box shows.
constexpr int Margin = 24;
// Anti-aliasing reaches into the pixel next to an edge.
constexpr float EdgeAllowance = 1.5f;
constexpr int Sides[] = {64, 512};

std::shared_ptr<TvxShapeDrawingMLPresetGeoms> LoadDefinitions() {
    static const auto definitions = TvxShapeDrawingMLPresetGeoms::Create(VX_PRESET_DEFINITIONS_FILE);
    return definitions;
}

std::string Extent(int side) {
    const std::string emu = std::to_string(side * 9525);
    return "<xfrm><ext cx=\"" + emu + "\" cy=\"" + emu + "\"/></xfrm>";
}

// The preset by name, expanded from the installed collection.
std::string PresetXML(const std::string& name, int side) {
    return "<spPr>" + Extent(side) + "<prstGeom prst=\"" + name + "\"/></spPr>";
}

// The preset's definition as the shape's own custom geometry.
std::string CustomXML(const IXMLNodePtr& preset, int side) {
    std::string geometry;
    for (const IXMLNodePtr& child : preset->Children())
        geometry += child->ToXML();
    return "<spPr>" + Extent(side) + "<custGeom>" + geometry + "</custGeom></spPr>";
}

// The shape's box in device pixels, joined with the positions of its adjust handles.
tk::TRectF AllowedBox(TvxDrawingMLShape& shape, int side) {
    const IvxShapeDrawingMLPtr model = shape.GetDrawingML();
    float left = 0, top = 0, right = float(side), bottom = float(side);
    const IInterfaceList handles = model->GetAdjustHandleNodes();
    for (const auto& handle : handles) {
        TvxDrawingMLPoints points;
        model->GetChildPosValues(std::dynamic_pointer_cast<IXMLNode>(handle), points);
        for (const auto& p : points) {
            left = std::min(left, EmuToPixels(p.X));
            right = std::max(right, EmuToPixels(p.X));
            top = std::min(top, EmuToPixels(p.Y));
            bottom = std::max(bottom, EmuToPixels(p.Y));
        }
    }
    return tk::TRectF(Margin + left, Margin + top, Margin + right, Margin + bottom);
}

// A thin round stroke reaches half its width past the outline, nowhere further.
constexpr float StrokeSize = 2;

IvxShapePtr StrokedShape(const std::string& xml) {
    auto shape = test::RedFilledDrawingMLShape(xml);
    const IvxShapePaintStylePtr style = shape->GetPaintStyle();
    style->SetAllowStroke(true);
    style->SetStrokeSize(StrokeSize);
    style->SetLineJoin(sljRound);
    style->SetLineCap(slcRound);
    return shape;
}

// Whether a path of the definition is filled and more than one segment (connectors only stroke, and a
// line fills nothing).
bool FillsSomething(const IXMLNodePtr& preset) {
    const IXMLNodePtr paths = preset->ChildByLocalName("pathLst");
    if (!paths) return false;
    for (const IXMLNodePtr& path : paths->Children())
        if (path->GetAttribute("fill") != "none" && path->ChildCount() > 2) return true;
    return false;
}

struct TPainted {
    int Covered = 0;   // pixels covered nearly fully
    int Outside = 0;   // painted pixels beyond the allowed box
    tk::TRectF Extent; // of the painted pixels, in the shape's own pixels
};

TPainted Painted(const tk::TBitmap& bitmap, const tk::TRectF& box, float allowance) {
    TPainted painted;
    int left = bitmap.Width(), top = bitmap.Height(), right = 0, bottom = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const unsigned alpha = bitmap.Pixel(x, y) >> 24;
            if (alpha == 0) continue;
            if (alpha > 200) ++painted.Covered;
            if (x + 1 < box.Left - allowance || x > box.Right + allowance || y + 1 < box.Top - allowance ||
                y > box.Bottom + allowance)
                ++painted.Outside;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    painted.Extent =
        tk::TRectF(float(left - Margin), float(top - Margin), float(right - Margin), float(bottom - Margin));
    return painted;
}

std::string Text(const tk::TRectF& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) +
           ", " + std::to_string(r.Bottom) + ")";
}

// Drawn once filled only, once filled and stroked.
void ExpectDrawnInsideTheBox(const std::string& xml, bool fills, TCanvasKind kind, int side) {
    const auto paint = [&](const IvxShapePtr& shape, const TvxShapeRenderLayers& layers) {
        auto bitmap = test::NewBitmap(kind, side + 2 * Margin, side + 2 * Margin);
        NewDrawingMLBitmapRenderer(*bitmap)->Render(shape, tk::TPointF(Margin, Margin), layers, 1, 1);
        return bitmap;
    };
    auto filledShape = test::RedFilledDrawingMLShape(xml);
    const tk::TRectF box = AllowedBox(*filledShape, side);
    const TPainted filled = Painted(*paint(filledShape, {srlFill}), box, EdgeAllowance);
    EXPECT_EQ(filled.Covered > 0, fills) << "fill covers " << filled.Covered << " pixels";
    EXPECT_EQ(filled.Outside, 0) << "fill painted " << Text(filled.Extent);
    const TPainted stroked =
        Painted(*paint(StrokedShape(xml), {srlFill, srlStroke}), box, StrokeSize / 2 + EdgeAllowance);
    EXPECT_GT(stroked.Covered, 0);
    EXPECT_EQ(stroked.Outside, 0) << "stroke painted " << Text(stroked.Extent);
}

enum class TSource { ByName, AsCustomGeometry };

void DrawEvery(TSource source) {
    const auto definitions = LoadDefinitions();
    test::TPresetCollection installed(definitions);
    ASSERT_EQ(definitions->GetShapeCount(), 187);
    for (int i = 0; i < definitions->GetShapeCount(); ++i) {
        const std::string name = definitions->GetShapeName(i);
        const IXMLNodePtr preset = definitions->FindShape(name);
        for (TCanvasKind kind : test::BothCanvases)
            for (int side : Sides) {
                SCOPED_TRACE(name + " on the " + test::NameOf(kind) + " at " + std::to_string(side));
                try {
                    ExpectDrawnInsideTheBox(source == TSource::ByName ? PresetXML(name, side)
                                                                      : CustomXML(preset, side),
                                            FillsSomething(preset), kind, side);
                } catch (const Exception& e) {
                    ADD_FAILURE() << e.Message();
                }
            }
    }
}

TEST(PresetShapeCorpusTest, EveryPresetDrawsByName) {
    DrawEvery(TSource::ByName);
}

TEST(PresetShapeCorpusTest, EveryPresetDrawsAsCustomGeometry) {
    DrawEvery(TSource::AsCustomGeometry);
}

std::unique_ptr<tk::TBitmap> Render(const std::string& xml, TCanvasKind kind, int side) {
    auto bitmap = test::NewBitmap(kind, side, side);
    NewDrawingMLBitmapRenderer(*bitmap)->Render(test::RedFilledDrawingMLShape(xml), {srlFill});
    return bitmap;
}

// Pixels whose coverage differs much from the pixel the mirror (about the vertical centre line) or the
// half turn (about the centre) puts there.
int CountAsymmetric(const tk::TBitmap& bitmap, bool halfTurn) {
    int asymmetric = 0;
    const int w = bitmap.Width(), h = bitmap.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned a = bitmap.Pixel(x, y) >> 24;
            const unsigned b = bitmap.Pixel(w - 1 - x, halfTurn ? h - 1 - y : y) >> 24;
            if (std::abs(int(a) - int(b)) > 100) ++asymmetric;
        }
    return asymmetric;
}

// The shapes that define a name twice (the gears, the curved ribbons, the circular arrows) or write a
// formula with words past its arguments (the circular arrows): by name and as custom geometry, each
// fills the same pixels, and the symmetric ones stay symmetric.
TEST(PresetShapeCorpusTest, ShapesThatRedefineNamesOrWriteExtraWordsDraw) {
    const auto definitions = LoadDefinitions();
    test::TPresetCollection installed(definitions);
    enum class TSymmetry { None, Mirror, HalfTurn };
    const std::pair<const char*, TSymmetry> shapes[] = {
        {"gear6", TSymmetry::HalfTurn},
        {"gear9", TSymmetry::None},
        {"ellipseRibbon", TSymmetry::Mirror},
        {"ellipseRibbon2", TSymmetry::Mirror},
        {"circularArrow", TSymmetry::None},
        {"leftCircularArrow", TSymmetry::None},
        {"leftRightCircularArrow", TSymmetry::Mirror},
    };
    constexpr int Side = 64;
    for (const auto& [name, symmetry] : shapes)
        for (TCanvasKind kind : test::BothCanvases) {
            SCOPED_TRACE(std::string(name) + " on the " + test::NameOf(kind));
            try {
                const auto byName = Render(PresetXML(name, Side), kind, Side);
                const auto custom = Render(CustomXML(definitions->FindShape(name), Side), kind, Side);
                EXPECT_GT(test::CountInk(*byName), Side * Side / 10);
                EXPECT_EQ(test::CountCoverageDifferences(*byName, *custom), 0);
                if (symmetry != TSymmetry::None) {
                    EXPECT_LE(CountAsymmetric(*byName, symmetry == TSymmetry::HalfTurn), Side / 4);
                }
            } catch (const Exception& e) {
                ADD_FAILURE() << e.Message();
            }
        }
}

} // namespace
} // namespace vx
