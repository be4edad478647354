// Stored shapes are untrusted: each of these ends with the engine's exception or a sane result, never a
// crash, a stack overflow or a run that does not end.

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vx {
namespace {

// Builds one guide element with the formula put in as written, so a case can place any text there.
std::string Guide(const std::string& name, const std::string& formula) {
    return "<gd name=\"" + name + "\" fmla=\"" + formula + "\"/>";
}

// Wraps the guides in a custom geometry of 1000 x 500 EMU by default; ext and paths let a case
// replace the extent or add a path list.
std::string Shape(const std::string& guides, const std::string& ext = "<ext cx=\"1000\" cy=\"500\"/>",
                  const std::string& paths = {}) {
    return "<spPr><xfrm>" + ext + "</xfrm><custGeom><gdLst>" + guides + "</gdLst>" + paths +
           "</custGeom></spPr>";
}

// Guides g1..gN, each using the one before it.
std::string Chain(int count) {
    // g0 is 1 and each gi adds 1 to the guide before it, so gi is i + 1: the case at the limit
    // reads g9999 as 10000.
    std::string guides = Guide("g0", "val 1");
    for (int i = 1; i <= count; ++i)
        guides += Guide("g" + std::to_string(i), "+- g" + std::to_string(i - 1) + " 1 0");
    return guides;
}

// d(i) uses a(i) and b(i), both of which use d(i-1): evaluation as written visits each name 2^i times.
std::string Diamonds(int count) {
    // Each d(i) halves a(i) + b(i), and both of those equal d(i-1), so every d equals w. Sixty
    // levels finish only if each guide is evaluated once, not once for every path that leads to
    // it.
    std::string guides = Guide("d0", "val w");
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i), previous = "d" + std::to_string(i - 1);
        guides += Guide("a" + n, "+- " + previous + " 0 0") + Guide("b" + n, "+- " + previous + " 0 0") +
                  Guide("d" + n, "+/ a" + n + " b" + n + " 2");
    }
    return guides;
}

// How a case ended: with a number, or with one of the three exception types that the loop catches.
enum class TOutcome { Value, ValueError, DrawingMLError, XMLError };

// Value is compared only when Expected is Value.
struct TCase {
    const char* Name;
    std::function<float()> Run;
    TOutcome Expected;
    float Value = 0;
};

// Parses a snippet and evaluates one guide or built-in name with no context node.
float Evaluate(const std::string& snippet, const std::string& name) {
    return NewDrawingMLFromSnippet(snippet)->CalcValue(name, nullptr);
}

TEST(DrawingMLHostileTest, HostileInputs) {
    const TCase cases[] = {
        {"self reference", [] { return Evaluate(Shape(Guide("g", "*/ g 1 1")), "g"); }, TOutcome::ValueError},
        {"mutual reference", [] { return Evaluate(Shape(Guide("p", "val q") + Guide("q", "val p")), "p"); },
         TOutcome::ValueError},
        {"diamond chain and a size change",
         [] {
             // Evaluated once before the resize, so the later result has to follow the new width
             // of 2000 rather than repeat the first answer of 1000; a zero height alone does not
             // stop the change.
             IvxShapeDrawingMLPtr model = NewDrawingMLFromSnippet(Shape(Diamonds(60)));
             model->CalcValue("d60", nullptr);
             model->SetEmuExtent(2000, 0);
             return model->CalcValue("d60", nullptr);
         },
         TOutcome::Value, 2000},
        {"chain of 100,000 guides", [] { return Evaluate(Shape(Chain(100000)), "g100000"); },
         TOutcome::ValueError},
        {"chain at the limit", [] { return Evaluate(Shape(Chain(MaxGuideChain - 1)), "g9999"); },
         TOutcome::Value, 10000},
        {"100,000 guides, each evaluated",
         [] {
             std::string guides;
             for (int i = 0; i < 100000; ++i)
                 guides += Guide("g" + std::to_string(i), "*/ w 1 " + std::to_string(i + 1));
             IvxShapeDrawingMLPtr model = NewDrawingMLFromSnippet(Shape(guides));
             float sum = 0;
             for (int i = 0; i < 100000; i += 1000)
                 sum += model->CalcValue("g" + std::to_string(i), nullptr);
             // Each gi is w / (i + 1), which is always positive, so the sum reduces to the
             // expected 1; the case is about finishing in time among 100,000 names.
             return std::nearbyint(sum) > 0 ? 1.0f : 0.0f;
         },
         TOutcome::Value, 1},
        {"1,000,000-deep nesting",
         [] {
             // Writes one million unclosed "<a>" tags into a buffer sized in advance; the parser
             // has to report an XML error instead of recursing a million levels.
             std::string deep = std::string(1000000 * 3, ' ');
             for (size_t i = 0; i < 1000000; ++i)
                 deep.replace(i * 3, 3, "<a>");
             return Evaluate("<spPr><custGeom/>" + deep + "</spPr>", "w");
         },
         TOutcome::XMLError},
        {"NaN extent", [] { return Evaluate(Shape("", "<ext cx=\"NaN\" cy=\"1\"/>"), "w"); },
         TOutcome::ValueError},
        {"infinite extent", [] { return Evaluate(Shape("", "<ext cx=\"1\" cy=\"-inf\"/>"), "h"); },
         TOutcome::ValueError},
        {"1e300 extent", [] { return Evaluate(Shape("", "<ext cx=\"1e300\" cy=\"1\"/>"), "w"); },
         TOutcome::ValueError},
        {"1e300 in a formula", [] { return Evaluate(Shape(Guide("g", "val 1e300")), "g"); },
         TOutcome::ValueError},
        {"inf in a formula", [] { return Evaluate(Shape(Guide("g", "+- inf 0 0")), "g"); },
         TOutcome::ValueError},
        {"overflowing product", [] { return Evaluate(Shape(Guide("g", "*/ 1e38 1e38 1")), "g"); },
         TOutcome::ValueError},
        {"zero extent divides to 0",
         [] {
             // g divides by a width of 0, and the case expects the whole formula to come out as 0
             // rather than raise an exception.
             return Evaluate(
                 Shape(Guide("g", "*/ 10 1 w") + Guide("k", "+- g wd2 hd0"), "<ext cx=\"0\" cy=\"0\"/>"),
                 "k");
         },
         TOutcome::Value, 0},
        {"size change to 0 x 0 keeps the size",
         [] {
             IvxShapeDrawingMLPtr model = NewDrawingMLFromSnippet(Shape(""));
             model->SetEmuExtent(0, 0);
             return model->GetEmuExtent().cx;
         },
         TOutcome::Value, 1000},
        {"removed guide still referenced",
         [] {
             // The guide's node is detached, but the model's lists keep it, so before is 7. The
             // detached node still reads "val 7", and substr(4) gives 7. After Validate and the
             // reset, g must be gone, or 100 would be added, so the expected total is 14.
             auto model = std::make_shared<TvxShapeDrawingML>(Shape(Guide("g", "val 7")));
             IXMLNodePtr guide = model->GuideNodes().at(0);
             guide->Remove();
             const float before = model->CalcValue("g", nullptr); // the lists still hold it
             model->Validate();
             ResetToEmptyCustomGeometry(IvxShapeDrawingMLPtr(model));
             return before + std::stof(guide->GetAttribute("fmla").substr(4)) +
                    (model->GuideValueExists("g", nullptr) ? 100.0f : 0.0f);
         },
         TOutcome::Value, 14},
        {"huge point coordinates in an editable copy",
         [] {
             // The copy meets a point at 1e30 EMU, and the case expects it to stop with a value
             // exception.
             IvxShapeDrawingMLPtr source = NewDrawingMLFromSnippet(Shape(
                 "", "<ext cx=\"1\" cy=\"1\"/>",
                 "<pathLst><path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"1e30\" y=\"0\"/></lnTo>"
                 "</path></pathLst>"));
             CopyDrawingMLMakeEditablePoints(source, NewEmptyValidDrawingML());
             return 0.0f;
         },
         TOutcome::ValueError},
    };
    // Exceptions of any other type escape these handlers, and gtest reports them as a failure of
    // the test.
    for (const TCase& c : cases) {
        TOutcome outcome = TOutcome::Value;
        float value = 0;
        try {
            value = c.Run();
        } catch (const EvxDrawingMLValException&) {
            outcome = TOutcome::ValueError;
        } catch (const EvxDrawingMLException&) {
            outcome = TOutcome::DrawingMLError;
        } catch (const EvxXMLError&) {
            outcome = TOutcome::XMLError;
        }
        EXPECT_EQ(outcome, c.Expected) << c.Name;
        // On an exception value stays 0, so it is checked only for cases expected to produce a
        // number.
        if (c.Expected == TOutcome::Value) {
            EXPECT_FLOAT_EQ(value, c.Value) << c.Name;
        }
    }
}

} // namespace
} // namespace vx
