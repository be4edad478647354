/*
 * Checks the paint style: the built-in values, a process-wide default that new styles are cloned
 * from, clones that deep-copy their colours, how each fill mode derives a colour from the base
 * fill, and how fill-mode text is parsed. Shape stubs show that only shapes offering DrawingML
 * support answer a style. The last test covers the bit layout of the enum sets. The fixture
 * finalises the shared style after each test, so a default set in one test cannot leak into the
 * next.
 */
#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

tk::TAlphaColor ColorOf(const IvxShapeColorPtr& color) {
    return color->GetAlphaColor();
}

class PaintStyleTest : public testing::Test {
  protected:
    // Without this, a default set by SetDefaultShapePaintStyle would outlive the test and change
    // what NewDefaultPaintStyle returns in later tests.
    void TearDown() override { FinalizeShapePaintStyle(); }
};

TEST_F(PaintStyleTest, BuiltInDefault) {
    auto style = NewDefaultPaintStyle();
    EXPECT_EQ(ColorOf(style->GetFillColor()), 0xFF87CEEBu);
    EXPECT_EQ(ColorOf(style->GetStrokeColor()), 0xFF000000u);
    EXPECT_EQ(ColorOf(style->GetTraceColor()), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(style->GetStrokeSize(), 1.0f);
    EXPECT_TRUE(style->GetAllowStroke());
    EXPECT_TRUE(style->GetAllowFill());
    EXPECT_FALSE(style->GetTracePaths());
    EXPECT_FALSE(style->GetAlwaysTracePenPathEnd());
    EXPECT_EQ(style->GetLineCap(), slcRound);
    EXPECT_EQ(style->GetLineJoin(), sljRound);
    EXPECT_EQ(style->GetStrokeAlignment(), ssaCenter);
}

TEST_F(PaintStyleTest, ProcessWideDefaultIsClonedNotShared) {
    auto mine = NewDefaultPaintStyle();
    mine->SetStrokeSize(3.5f);
    mine->SetLineCap(slcSquare);
    // From here on NewDefaultPaintStyle clones mine, so the new style has mine's values but is a
    // different object.
    SetDefaultShapePaintStyle(mine);
    auto style = NewDefaultPaintStyle();
    EXPECT_NE(style, mine);
    EXPECT_FLOAT_EQ(style->GetStrokeSize(), 3.5f);
    EXPECT_EQ(style->GetLineCap(), slcSquare);
    FinalizeShapePaintStyle();
    EXPECT_EQ(DefaultShapePaintStyle(), nullptr);
    // After finalisation there is no default, and new styles fall back to the built-in stroke size
    // of 1.
    EXPECT_FLOAT_EQ(NewDefaultPaintStyle()->GetStrokeSize(), 1.0f);
    // A start after a style was set begins again from the built-in one.
    SetDefaultShapePaintStyle(mine);
    // Initialisation clears any default that was set earlier.
    InitializeShapePaintStyle();
    EXPECT_EQ(DefaultShapePaintStyle(), nullptr);
}

TEST_F(PaintStyleTest, ColourSettersKeepTheObjectAndCloneCopiesIt) {
    auto style = NewDefaultPaintStyle();
    auto fill = TvxShapeColor::FromIntegers(1, 2, 3, 4);
    style->SetFillColor(fill);
    style->SetTracePaths(true);
    style->SetStrokeAlignment(ssaInside);
    EXPECT_EQ(style->GetFillColor(), fill);
    auto clone = style->Clone();
    // Each of the three colours is a new object in the clone, while its value matches the
    // original's.
    EXPECT_NE(clone->GetFillColor(), fill);
    EXPECT_NE(clone->GetStrokeColor(), style->GetStrokeColor());
    EXPECT_NE(clone->GetTraceColor(), style->GetTraceColor());
    EXPECT_EQ(ColorOf(clone->GetFillColor()), ColorOf(fill));
    EXPECT_TRUE(clone->GetTracePaths());
    EXPECT_EQ(clone->GetStrokeAlignment(), ssaInside);
    fill->SetRGBA(0, 0, 0, 0);
    // Clearing the original fill after cloning leaves the clone's fill as it was, which proves
    // that the clone copied the colour and does not share it.
    EXPECT_FALSE(clone->GetFillColor()->GetIsClear());
}

TEST_F(PaintStyleTest, CloneWithoutAColourIsRefused) {
    auto style = NewDefaultPaintStyle();
    style->SetStrokeColor(nullptr);
    // A null stroke colour cannot be copied, so Clone raises rather than returning a style without
    // it.
    EXPECT_THROW(style->Clone(), EvxDrawingMLException);
}

struct FillCase {
    TvxShapePaintFillStyle mode;
    int r, g, b, a;
    tk::TAlphaColor expected;
};

class FillColorTest : public testing::TestWithParam<FillCase> {};

// Each case sets a base fill and asks for the colour of one mode. The expected value is the whole
// ARGB word. In the darkenLess case the alpha of 90 (0x5A) survives, the clear mode gives all
// zeros whatever the base, and the out-of-range mode 17 returns the base value unchanged.
TEST_P(FillColorTest, ScalesTheBaseLuminance) {
    const auto& c = GetParam();
    auto style = NewDefaultPaintStyle();
    auto base = TvxShapeColor::FromIntegers(c.r, c.g, c.b, c.a);
    style->SetFillColor(base);
    auto fill = style->GetFillColor(c.mode);
    EXPECT_EQ(ColorOf(fill), c.expected);
    // Even in norm mode the result is a new colour object, not the stored fill.
    EXPECT_NE(fill, base);
}

// Grey 128 has luminance 120; grey 245 has 230, grey 213 has 200.
INSTANTIATE_TEST_SUITE_P(Modes, FillColorTest,
                         testing::Values(FillCase{spfsClear, 200, 100, 50, 255, 0x00000000},
                                         FillCase{spfsNorm, 128, 128, 128, 255, 0xFF808080},
                                         FillCase{spfsDarken, 128, 128, 128, 255, 0xFF666666},
                                         FillCase{spfsDarkenLess, 128, 128, 128, 90, 0x5A737373},
                                         FillCase{spfsLightenLess, 128, 128, 128, 255, 0xFF8C8C8C},
                                         FillCase{spfsLighten, 128, 128, 128, 255, 0xFF999999},
                                         // 276 becomes 255; 240 stays: both white.
                                         FillCase{spfsLighten, 245, 245, 245, 255, 0xFFFFFFFF},
                                         FillCase{spfsLighten, 213, 213, 213, 255, 0xFFFFFFFF},
                                         FillCase{TvxShapePaintFillStyle(17), 128, 128, 128, 255,
                                                  0xFF808080}));

TEST(FillStyleFromStringTest, MapsTheDrawingMLValues) {
    // The parser accepts exactly these six spellings, with DrawingML's camel case.
    const std::pair<const char*, TvxShapePaintFillStyle> cases[] = {
        {"none", spfsClear}, {"darken", spfsDarken},           {"darkenLess", spfsDarkenLess},
        {"norm", spfsNorm},  {"lightenLess", spfsLightenLess}, {"lighten", spfsLighten}};
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(FillStyleFromString(text), mode) << text;
}

TEST(FillStyleFromStringTest, OtherTextRaisesNamingIt) {
    // Case, an empty string, trailing space and a lowercase variant are all refused, so the match
    // is exact and case-sensitive.
    for (const char* text : {"Norm", "", "norm ", "lightenless"}) {
        try {
            FillStyleFromString(text);
            // Reached only if no exception was raised.
            ADD_FAILURE() << text;
        } catch (const EvxDrawingMLException& e) {
            // The message ends with the offending text unchanged, so an empty string gives the
            // bare prefix with its trailing space.
            EXPECT_EQ(e.Message(), std::string("Invalid fill mode ") + text);
        }
    }
}

// An IvxShape with every member stubbed and no DrawingML support, used to show that such shapes
// answer no style.
class BareShape : public IvxShape {
  public:
    tk::TSizeF GetSize() override { return {}; }
    void SetSize(const tk::TSizeF&) override {}
    float GetWidth() override { return 0; }
    void SetWidth(float) override {}
    float GetHeight() override { return 0; }
    void SetHeight(float) override {}
    bool GetDefinesTextRect() override { return false; }
    tk::TRectF GetTextRect() override { return {}; }
    bool GetIsEmpty() override { return true; }
    bool GetCanRenderLayers() override { return false; }
    tk::TSizeF DesignedDims() override { return {}; }
};

// Adds IvxShapeDrawingMLSupport to the bare shape; the style is only stored and returned, and the
// DrawingML model is always null.
class DrawingMLShape : public BareShape, public IvxShapeDrawingMLSupport {
  public:
    IvxShapeDrawingMLPtr GetDrawingML() override { return nullptr; }
    void SetPaintStyle(const IvxShapePaintStylePtr& style) override { FStyle = style; }
    IvxShapePaintStylePtr GetPaintStyle() override { return FStyle; }

  private:
    IvxShapePaintStylePtr FStyle;
};

TEST(ShapePaintStyleTest, OnlyDrawingMLShapesAnswerAStyle) {
    auto shape = std::make_shared<DrawingMLShape>();
    auto style = NewDefaultPaintStyle();
    shape->SetPaintStyle(style);
    EXPECT_EQ(GetShapePaintStyle(shape), style);
    // A shape without the support interface, and a null shape, both give null rather than raising.
    EXPECT_EQ(GetShapePaintStyle(std::make_shared<BareShape>()), nullptr);
    EXPECT_EQ(GetShapePaintStyle(nullptr), nullptr);
}

TEST(EnumSetTest, MembersAreBitsOfTheirOrdinals) {
    TvxShapeRenderLayers layers{srlFill, srlHandles};
    // srlFill is bit 0 and srlHandles is bit 2, so each member sets the bit of its ordinal.
    EXPECT_EQ(layers.Bits(), 0b101u);
    EXPECT_TRUE(layers.Contains(srlHandles));
    EXPECT_FALSE(layers.Contains(srlStroke));
    layers.Exclude(srlFill);
    layers.Include(srlStroke);
    EXPECT_EQ(layers, (TvxShapeRenderLayers{srlStroke, srlHandles}));
    EXPECT_TRUE(TvxShapeTransformerHandles{}.IsEmpty());
    // Bit 4 set means stfHideControlPoints has ordinal 4.
    EXPECT_EQ(TvxShapeTransformerHandles{stfHideControlPoints}.Bits(), 0b10000u);
}

} // namespace
} // namespace vx
