// What the gate weighs beyond the size of the text: chains of references (each level a stack frame and
// a surface in the renderer), one embedded image drawn many times, layers and wide strokes composited
// over the view, text split into many elements. Each attack is refused; what passes just within a cap
// is drawn at 64 and at 512 pixels in a child whose memory may grow by no more than the bound.

#include "graphics/VX.SVGGate.h"
#include "tests/graphics/SVGDrawnAsLibrsvg.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LayeredSVG.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::TSVGChain;
using V = TvxSVGVerdict;

const std::string Root = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">";

// One short stroked path drawn that many times through use, each scaled that much.
std::string ScaledUses(int uses, double scale) {
    std::string body = "<defs><path id=\"p\" d=\"M50 50 h1\" stroke=\"black\"/></defs>";
    for (int i = 0; i < uses; ++i)
        body += "<use href=\"#p\" transform=\"scale(" + std::to_string(scale) + ")\"/>";
    return Root + body + "</svg>";
}

// The same path nested in that many groups.
std::string NestedGroups(int groups) {
    std::string open, close;
    for (int i = 0; i < groups; ++i)
        open += "<g>", close += "</g>";
    return Root + open + "<rect width=\"10\" height=\"10\"/>" + close + "</svg>";
}

struct CostCase {
    const char* Name;
    std::string Document;
    TvxSVGVerdict Verdict;
};

void PrintTo(const CostCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<CostCase> ReferenceChains() {
    return {
        // A masked element holds two layers, so 32 masks stand at the layer cap.
        {"MasksAtTheCap", test::SVGChainOf(TSVGChain::Mask, 32), V::Accepted},
        {"MasksPastTheCap", test::SVGChainOf(TSVGChain::Mask, 33), V::ReferencesTooDeep},
        {"TheMasksThatTake314MB", test::SVGChainOf(TSVGChain::Mask, 250), V::ReferencesTooDeep},
        {"TheMasksThatOverflowTheStack", test::SVGChainOf(TSVGChain::Mask, 750), V::ReferencesTooDeep},
        {"TenThousandMasks", test::SVGChainOf(TSVGChain::Mask, 10000), V::ReferencesTooDeep},
        {"TwoFiltersOneShowingTheOther", test::SVGChainOf(TSVGChain::Filter, 2), V::Accepted},
        {"ThreeFiltersEachShowingTheLast", test::SVGChainOf(TSVGChain::Filter, 3), V::ReferencesTooDeep},
        // 250 filters weigh more than the filter cap allows, which is judged before the depth.
        {"FiltersWithFeImage", test::SVGChainOf(TSVGChain::Filter, 250), V::TooManyFilters},
        {"PatternsAtTheCap", test::SVGChainOf(TSVGChain::Pattern, 64), V::Accepted},
        {"PatternsPastTheCap", test::SVGChainOf(TSVGChain::Pattern, 65), V::ReferencesTooDeep},
        {"ThePatternsThatOverflowTheStack", test::SVGChainOf(TSVGChain::Pattern, 1000), V::ReferencesTooDeep},
        // Clip paths hold no layer; each level is a clip path and its content, 2 deep, with the root and
        // the rectangle drawn 256.
        {"ClipPathsAtTheDepthCap", test::SVGChainOf(TSVGChain::Clip, 127), V::Accepted},
        {"ClipPathsPastTheDepthCap", test::SVGChainOf(TSVGChain::Clip, 128), V::ReferencesTooDeep},
        {"TenThousandClipPaths", test::SVGChainOf(TSVGChain::Clip, 10000), V::ReferencesTooDeep},
        // Each level is a use and the group it shows: 127 of them with the root and the rectangle 256 deep.
        {"UsesAtTheDepthCap", test::SVGChainOf(TSVGChain::Use, 127), V::Accepted},
        {"UsesPastTheDepthCap", test::SVGChainOf(TSVGChain::Use, 128), V::ReferencesTooDeep},
        {"TheUsesThatOverflowTheStack", test::SVGChainOf(TSVGChain::Use, 1000), V::ReferencesTooDeep},
        // Nesting in the text is as deep as the parser goes; it is drawn.
        {"GroupsNestedInTheText", NestedGroups(250), V::Accepted},
    };
}

std::vector<CostCase> Composites() {
    return {
        // A 2000 by 2000 image weighs 4,000,000 pixels at each draw.
        {"ImageDrawnAtTheCap", test::SVGImageDrawnTimes(2000, 16), V::Accepted},
        {"ImageDrawnPastTheCap", test::SVGImageDrawnTimes(2000, 17), V::TooManyImageDraws},
        {"ImageDrawn900Times", test::SVGImageDrawnTimes(2000, 900), V::TooManyImageDraws},
        // A rectangle over the view with an opacity weighs a layer and a sixth of one for its fill.
        {"LayersWithinTheCap", test::SVGRectsWithOpacity(1750), V::Accepted},
        {"LayersPastTheCap", test::SVGRectsWithOpacity(1760), V::TooManyLayers},
        {"RectsWithOpacity", test::SVGRectsWithOpacity(45000), V::TooManyLayers},
        {"GroupsWithOpacity", test::SVGGroupsWithOpacity(22000), V::TooManyLayers},
        // A mask weighs ten layers at every element it masks, and its content besides.
        {"RectsSharingAMaskWithinTheCap", test::SVGRectsSharingAMask(180), V::Accepted},
        {"RectsSharingAMask", test::SVGRectsSharingAMask(10000), V::TooManyLayers},
        {"WideStrokes", test::SVGWideStrokes(40000, 1000), V::TooManyLayers},
        {"NarrowStrokes", test::SVGWideStrokes(40000, 1), V::Accepted},
        // Through use a short path drawn a thousand times larger covers the view each time.
        {"SmallPathsDrawnLarge", ScaledUses(20000, 1000), V::TooManyLayers},
        {"SmallPathsDrawnSmall", ScaledUses(20000, 1), V::Accepted},
    };
}

std::vector<CostCase> Texts() {
    return {
        {"TspansOfTwoLetters", test::SVGTspansOf(30000, 2), V::TextTooLong},
        {"TextsOfTwoLetters", test::SVGTextsOf(30000, 2), V::TextTooLong},
        // Each run weighs 8 letters more: 6,500 runs of 2 weigh 65,000.
        {"TspansWithinTheCap", test::SVGTspansOf(6500, 2), V::Accepted},
        {"TextsWithinTheCap", test::SVGTextsOf(6500, 2), V::Accepted},
        {"TspansPastTheCap", test::SVGTspansOf(6600, 2), V::TextTooLong},
    };
}

class SVGGateCostTest : public testing::TestWithParam<CostCase> {};

TEST_P(SVGGateCostTest, GivesItsVerdict) {
    EXPECT_EQ(int(CheckSVGDocument(GetParam().Document)), int(GetParam().Verdict))
        << SVGVerdictText(CheckSVGDocument(GetParam().Document));
}

// The cases that pass.
std::vector<CostCase> Passing(const std::vector<CostCase>& cases) {
    std::vector<CostCase> passing;
    for (const CostCase& c : cases)
        if (c.Verdict == V::Accepted) passing.push_back(c);
    return passing;
}

class SVGGateCostDrawTest : public SVGGateCostTest {};

// What passes is drawn at both sizes without a crash and within the memory bound: the child's address
// space may grow by no more than 256 MB beyond what it held.
TEST_P(SVGGateCostDrawTest, DrawsAtBothSizesWithinTheMemoryBound) {
    const std::string document = GetParam().Document;
    if (!test::kAddressSpaceCanBeLimited) GTEST_SKIP() << "the sanitizers map more than the bound";
    test::TChildProcess child([&](const test::TChildChannel&) {
        if (!test::LimitAddressSpaceGrowth(size_t(256) << 20)) return 4;
        return test::DrawAtBothVouchedSizes(document);
    });
    ASSERT_GT(child.Pid(), 0);
    EXPECT_EQ(child.WaitWithin(std::chrono::minutes(3)), std::optional<int>(0));
}

const auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

INSTANTIATE_TEST_SUITE_P(ReferenceChains, SVGGateCostTest, testing::ValuesIn(ReferenceChains()), CaseName);
INSTANTIATE_TEST_SUITE_P(Composites, SVGGateCostTest, testing::ValuesIn(Composites()), CaseName);
INSTANTIATE_TEST_SUITE_P(Texts, SVGGateCostTest, testing::ValuesIn(Texts()), CaseName);
INSTANTIATE_TEST_SUITE_P(ReferenceChains, SVGGateCostDrawTest, testing::ValuesIn(Passing(ReferenceChains())),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Composites, SVGGateCostDrawTest, testing::ValuesIn(Passing(Composites())), CaseName);
INSTANTIATE_TEST_SUITE_P(Texts, SVGGateCostDrawTest, testing::ValuesIn(Passing(Texts())), CaseName);

} // namespace
} // namespace vx
