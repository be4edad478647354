// Running out of memory while the engine builds or changes XML: in the XML library (its allocations made
// to fail) or anywhere else (operator new made to fail). Each failure point in turn is reached; each
// raises the XML's out-of-memory exception and leaves what was there as it was.

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.XMLDoc.h"
#include "tests/support/FailingXMLAllocations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// While armed, the allocation of that number (counted from 1) fails; the others go through.
std::atomic<bool> gNewArmed{false};
std::atomic<size_t> gNewCount{0};
std::atomic<size_t> gNewFailAt{0};
std::atomic<bool> gNewFailed{false};

void* Allocate(std::size_t size) {
    if (gNewArmed.load() && ++gNewCount == gNewFailAt.load()) {
        gNewFailed = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace vx {
namespace {

const char* const Square =
    "<spPr><xfrm><ext cx=\"952500\" cy=\"952500\"/></xfrm><custGeom><avLst><gd name=\"a\" fmla=\"val 5\"/>"
    "</avLst><pathLst><path w=\"100\" h=\"100\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" "
    "y=\"0\"/></lnTo><lnTo><pt x=\"100\" y=\"100\"/></lnTo><close/></path></pathLst></custGeom></spPr>";

// Big enough to take several of the library's pages.
std::string Triangle() {
    std::string guides;
    for (int i = 0; i < 2000; ++i)
        guides += "<gd name=\"g" + std::to_string(i) + "\" fmla=\"val " + std::to_string(i) + "\"/>";
    return "<spPr><custGeom><avLst>" + guides +
           "</avLst><pathLst><path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"50\" y=\"0\"/>"
           "</lnTo><lnTo><pt x=\"0\" y=\"50\"/></lnTo><close/></path></pathLst></custGeom></spPr>";
}

// What a case changes, run again and again with the n-th allocation (or every one from the n-th on)
// failing, until it runs through; `state` is what must stay when it fails.
struct TCase {
    const char* Name;
    std::function<void()> Prepare;
    std::function<void()> Change;
    std::function<std::string()> State;
    // It draws with the toolkit, whose Qt painter does not survive operator new failing inside it.
    bool Draws = false;
};

IXMLNodePtr ElementOf(const std::string& xml) {
    return TvxXMLDocument::FromString(xml)->DocumentElement();
}

std::string Serialized(const IvxShapeDrawingMLPtr& model) {
    IXMLNodePtr parent = TvxXMLDocument::Create()->CreateDocumentElement("DMLShape");
    model->SerializeTo(parent);
    return parent->ToXML();
}

// A zigzag of fixed points, long enough for several of the library's pages when `points` is large.
std::string FixedPaths(int points) {
    std::string commands = "<moveTo><pt x=\"0\" y=\"0\"/></moveTo>";
    for (int i = 1; i < points; ++i)
        commands += "<lnTo><pt x=\"" + std::to_string(i) + "\" y=\"" + std::to_string(i % 2) + "\"/></lnTo>";
    return "<spPr><custGeom><pathLst><path>" + commands + "<close/></path></pathLst></custGeom></spPr>";
}

// What the cases work on: the geometries they read, and what they change.
struct TFixture {
    TFixture(std::string snippet, std::string fixed) : Snippet(std::move(snippet)), Fixed(std::move(fixed)) {}
    std::string Snippet;
    std::string Fixed;
    std::shared_ptr<TvxDrawingMLShape> Shape;
    IXMLNodePtr Element;
    IvxShapeDrawingMLPtr Model;
    IvxShapeDrawingMLPtr Source;
    IInterfaceList Handles;
    const std::string PromoID = "1";
};

std::string ModelState(const IvxShapeDrawingMLPtr& model) {
    const tk::TSizeF extent = model->GetEmuExtent();
    float x1 = 0;
    const bool hasX1 = model->GuideValueExists("x1", &x1);
    return Serialized(model) + Format(" %g x %g, w %g, x1 %d %g, %zu handles", extent.cx, extent.cy,
                                      model->CalcValue("w", nullptr), hasX1, x1,
                                      model->GetAdjustHandleNodes().size());
}

std::vector<TCase> ModelCases(TFixture& f) {
    return {
        {"a shape loaded from XML",
         [&] {
             f.Shape = std::make_shared<TvxDrawingMLShape>(Square);
             f.Element = ElementOf("<DMLShape>" + f.Snippet + "</DMLShape>");
         },
         [&] { f.Shape->LoadFromXML(f.Element); }, [&] { return ModelState(f.Shape->GetDrawingML()); }},
        {"a model reloaded from a snippet", [&] { f.Model = NewDrawingMLFromSnippet(Square); },
         [&] { ResetToEmptyCustomGeometry(f.Model); }, [&] { return ModelState(f.Model); }},
        {"a model made from a snippet", [] {}, [&] { NewDrawingMLFromSnippet(f.Snippet); },
         [] { return std::string(); }},
        {"a model made from an element", [&] { f.Element = ElementOf("<x>" + f.Snippet + "</x>"); },
         [&] { NewDrawingML(f.Element, true); }, [] { return std::string(); }},
        {"a size change",
         [&] {
             f.Model = NewDrawingMLFromSnippet(f.Snippet);
             f.Model->CalcValue("w", nullptr);
         },
         [&] { f.Model->SetEmuExtent(123456, 654321); }, [&] { return ModelState(f.Model); }},
        {"a geometry written out",
         [&] {
             f.Model = NewDrawingMLFromSnippet(f.Snippet);
             f.Element = ElementOf("<DMLShape a=\"1\"><old/></DMLShape>");
         },
         [&] { f.Model->SerializeTo(f.Element); }, [&] { return f.Element->ToXML(); }},
        {"an editable copy",
         [&] {
             f.Source = NewDrawingMLFromSnippet(f.Fixed);
             f.Model = NewDrawingMLFromSnippet(
                 "<spPr><custGeom><avLst><gd name=\"x1\" fmla=\"val 7\"/></avLst><ahLst/></custGeom></spPr>");
             f.Model->CalcValue("x1", nullptr);
         },
         [&] { CopyDrawingMLMakeEditablePoints(f.Source, f.Model); }, [&] { return ModelState(f.Model); }},
        {"a drag's end conversion", [&] { f.Shape = std::make_shared<TvxDrawingMLShape>(f.Fixed); },
         [&] { ConvertShapeToEditable(f.Shape, nullptr); },
         [&] { return ModelState(f.Shape->GetDrawingML()); }, true},
        {"a line promoted",
         [&] {
             f.Model = NewEmptyValidDrawingML();
             CopyDrawingMLMakeEditablePoints(NewDrawingMLFromSnippet(f.Fixed), f.Model);
             f.Element = f.Model->GetCustGeomPathLstNode(false);
             f.Handles = f.Model->GetAdjustHandleNodes();
         },
         [&] { PromoteLineToCubic(f.PromoID, f.Element, f.Handles); }, [&] { return ModelState(f.Model); }},
    };
}

// Reaches every failure point of the case in turn, with the failure made by `arm`.
template <class Arm, class Disarm, class Failed>
void RunEveryFailure(const TCase& c, Arm arm, Disarm disarm, Failed failed) {
    SCOPED_TRACE(c.Name);
    for (size_t n = 1;; ++n) {
        ASSERT_LT(n, 100000u) << "the change never ran through";
        c.Prepare();
        const std::string before = c.State();
        std::string outcome = "ran through";
        arm(n);
        try {
            c.Change();
        } catch (const EvxXMLOutOfMemory&) {
            outcome = "out of memory";
        } catch (const std::bad_alloc&) {
            outcome = "std::bad_alloc";
        } catch (const Exception& e) {
            outcome = "raised " + e.Message();
        }
        const bool hit = failed();
        disarm();
        if (!hit) {
            ASSERT_EQ(outcome, "ran through") << n;
            return;
        }
        ASSERT_EQ(outcome, "out of memory") << "failing at allocation " << n;
        ASSERT_EQ(c.State(), before) << "failing at allocation " << n;
    }
}

TEST(XMLOutOfMemoryTest, TheLibraryRunningOutLeavesTheModelAsItWas) {
    TFixture fixture(Triangle(), FixedPaths(300));
    std::unique_ptr<test::TFailingXMLAllocations> failing;
    for (const TCase& c : ModelCases(fixture))
        RunEveryFailure(
            c, [&](size_t n) { failing = std::make_unique<test::TFailingXMLAllocations>(n - 1); },
            [&] { failing.reset(); }, [&] { return failing->Failed(); });
}

TEST(XMLOutOfMemoryTest, OperatorNewRunningOutRaisesTheModelsException) {
    // Every allocation of the C++ runtime is a failure point: small geometries.
    TFixture fixture(Square, FixedPaths(3));
    for (const TCase& c : ModelCases(fixture))
        if (!c.Draws)
            RunEveryFailure(
                c,
                [](size_t n) {
                    gNewFailed = false;
                    gNewCount = 0;
                    gNewFailAt = n;
                    gNewArmed = true;
                },
                [] { gNewArmed = false; }, [] { return gNewFailed.load(); });
}

// The single changes of the XML wrapper, each with a text too long for the library's pages (so that it
// takes an allocation of its own) or after the current page is full.
TEST(XMLOutOfMemoryTest, EveryChangeOfAnElementFailsWholly) {
    const std::string longText(100000, 'v');
    IXMLNodePtr root;
    const auto state = [&] { return root->OwnerDocument()->SaveToString(); };
    const auto prepare = [&] { root = ElementOf("<root a=\"old\"><child/>text</root>"); };
    const TCase cases[] = {
        {"a new attribute", prepare, [&] { root->SetAttribute("b", longText); }, state},
        {"a new value", prepare, [&] { root->SetAttribute("a", longText); }, state},
        {"a long attribute name", prepare, [&] { root->SetAttribute(longText, "1"); }, state},
        {"an appended child", prepare, [&] { root->AppendChild(longText); }, state},
        {"an inserted child", prepare, [&] { root->InsertChild(0, longText); }, state},
        {"a child before another", prepare, [&] { root->InsertChildBefore(root->FirstChild(), longText); },
         state},
        {"a new text", prepare, [&] { root->FirstChild()->SetText(longText); }, state},
        {"a replaced text", prepare, [&] { root->SetText(longText); }, state},
        {"a new document element", prepare, [&] { root->OwnerDocument()->CreateDocumentElement(longText); },
         state},
        {"many children", prepare,
         [&] {
             for (int i = 0; i < 10000; ++i) {
                 const IXMLNodePtr child = root->AppendChild("c");
                 if (!child) throw std::logic_error("nothing appended");
                 child->SetAttribute("n", "1");
             }
         },
         [&] { return std::string(); }},
    };
    std::unique_ptr<test::TFailingXMLAllocations> failing;
    for (const TCase& c : cases)
        RunEveryFailure(
            c, [&](size_t n) { failing = std::make_unique<test::TFailingXMLAllocations>(n - 1); },
            [&] { failing.reset(); }, [&] { return failing->Failed(); });
}

} // namespace
} // namespace vx
