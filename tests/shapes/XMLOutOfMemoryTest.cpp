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
};

IXMLNodePtr ElementOf(const std::string& xml) {
    return TvxXMLDocument::FromString(xml)->DocumentElement();
}

std::string Serialized(const IvxShapeDrawingMLPtr& model) {
    IXMLNodePtr parent = TvxXMLDocument::Create()->CreateDocumentElement("DMLShape");
    model->SerializeTo(parent);
    return parent->ToXML();
}

std::vector<TCase> ModelCases(std::shared_ptr<TvxDrawingMLShape>& shape, IXMLNodePtr& element,
                              IvxShapeDrawingMLPtr& model, const std::string& snippet) {
    return {
        {"a shape loaded from XML",
         [&] {
             shape = std::make_shared<TvxDrawingMLShape>(Square);
             element = ElementOf("<DMLShape>" + snippet + "</DMLShape>");
         },
         [&] { shape->LoadFromXML(element); }, [&] { return Serialized(shape->GetDrawingML()); }},
        {"a model reloaded from a snippet", [&] { model = NewDrawingMLFromSnippet(Square); },
         [&] { ResetToEmptyCustomGeometry(model); }, [&] { return Serialized(model); }},
        {"a model made from a snippet", [] {}, [&] { NewDrawingMLFromSnippet(snippet); },
         [] { return std::string(); }},
        {"a model made from an element", [&] { element = ElementOf(std::string("<x>") + Square + "</x>"); },
         [&] { NewDrawingML(element, true); }, [] { return std::string(); }},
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
    std::shared_ptr<TvxDrawingMLShape> shape;
    IXMLNodePtr element;
    IvxShapeDrawingMLPtr model;
    std::unique_ptr<test::TFailingXMLAllocations> failing;
    const std::string snippet = Triangle();
    for (const TCase& c : ModelCases(shape, element, model, snippet))
        RunEveryFailure(
            c, [&](size_t n) { failing = std::make_unique<test::TFailingXMLAllocations>(n - 1); },
            [&] { failing.reset(); }, [&] { return failing->Failed(); });
}

TEST(XMLOutOfMemoryTest, OperatorNewRunningOutRaisesTheModelsException) {
    std::shared_ptr<TvxDrawingMLShape> shape;
    IXMLNodePtr element;
    IvxShapeDrawingMLPtr model;
    const std::string snippet = Square; // every allocation of the C++ runtime is a failure point
    for (const TCase& c : ModelCases(shape, element, model, snippet))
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
