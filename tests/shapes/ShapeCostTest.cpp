// What stored shapes cost: each generated input read from its shape XML and fitted into a 64 by 64 bitmap
// on both canvases, in a child process whose processor time and peak memory the kernel reports. A shape
// past a cap is refused with an error that names the cap; one within the caps is drawn, well within
// generous bounds (the exact figures are the benchmark's, bench/shapes/ShapeCostBench.cpp).

#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.XML.h"
#include "tests/support/ChildUsage.h"
#include "tests/support/CostlyShapes.h"

#include "ShapeCanvasSupport.h"
#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

namespace vx {
namespace {

using namespace test;

// Five times the target of 2 s and twice its 256 MiB (the child starts as a copy of the test process).
constexpr double ProcessorSecondsBound = 10;
constexpr long PeakMiBBound = 512;
// A child past this much processor time is stopped by the kernel.
constexpr rlim_t ProcessorSecondsLimit = 30;

struct TOutcome : TChildUsage {
    std::string Verdict; // "drawn", "nothing drawn", "no shape" or the error
};

std::string ReadAndDraw(const std::string& xml, TCanvasKind canvas) {
    try {
        const IvxShapePtr shape = ShapeFromXML(xml);
        if (!shape) return "no shape";
        const auto bitmap = NewBitmap(canvas, 64, 64);
        TvxShapeBitmapFactory::RenderShapeFit(shape, *bitmap, true);
        return IsAllEmpty(*bitmap) ? "nothing drawn" : "drawn";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The input is made in the child too, so that only the child holds it.
TOutcome RunInChild(const TCostlyShape& c, TCanvasKind canvas) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const rlimit limit{ProcessorSecondsLimit, ProcessorSecondsLimit};
        setrlimit(RLIMIT_CPU, &limit);
        const std::string verdict = ReadAndDraw(c.ShapeXML(), canvas);
        [[maybe_unused]] const auto written = write(ends[1], verdict.data(), verdict.size());
        _exit(0);
    }
    close(ends[1]);
    TOutcome outcome;
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        outcome.Verdict.append(buffer, size_t(n));
    close(ends[0]);
    static_cast<TChildUsage&>(outcome) = WaitForChild(child);
    return outcome;
}

TEST(ShapeCost, EveryShapeIsRefusedPastItsCapsOrDrawnWellWithinBounds) {
    for (const TCostlyShape& c : CostlyShapes()) {
        for (TCanvasKind canvas : BothCanvases) {
            SCOPED_TRACE(std::string(c.Name) + " on the " + NameOf(canvas));
            const TOutcome outcome = RunInChild(c, canvas);
            ASSERT_TRUE(outcome.Ended) << "stopped after " << outcome.ProcessorSeconds << " s";
            if (c.Refusal)
                EXPECT_NE(outcome.Verdict.find(c.Refusal), std::string::npos) << outcome.Verdict;
            else
                EXPECT_EQ(outcome.Verdict, "drawn");
            EXPECT_LE(outcome.ProcessorSeconds, ProcessorSecondsBound);
            EXPECT_LE(outcome.PeakMiB, PeakMiBBound);
        }
    }
}

// A custom geometry of one path of that many commands (a move, lines, a close) and that many elements
// more in its guide list.
std::string GeometryOf(size_t commands, size_t extraElements = 0) {
    return "<spPr><custGeom><gdLst>" + Repeated("<x/>", extraElements) +
           "</gdLst><pathLst><path w=\"10\" h=\"10\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo>" +
           Repeated("<lnTo><pt x=\"1\" y=\"1\"/></lnTo>", commands - 2) +
           "<close/></path></pathLst></custGeom></spPr>";
}

TEST(ShapeCost, DrawingMLGeometryIsRefusedPastItsElementsOrCommandsBeforeItIsCopied) {
    // spPr, custGeom, gdLst, pathLst and path, a move with its point, the lines with theirs, the close.
    const size_t fixedElements = 7, commandsAtCap = MaxDrawingMLPathCommands;
    const size_t elementsOfCommands = fixedElements + 2 * (commandsAtCap - 2) + 1;
    struct TCase {
        const char* Name;
        std::string Geometry;
        const char* Refusal;
    } cases[] = {
        {"commands at the cap", GeometryOf(commandsAtCap), nullptr},
        {"commands past the cap", GeometryOf(commandsAtCap + 1),
         "The shape has more than 16384 path commands"},
        {"elements at the cap", GeometryOf(commandsAtCap, MaxDrawingMLElements - elementsOfCommands),
         nullptr},
        {"elements past the cap", GeometryOf(commandsAtCap, MaxDrawingMLElements - elementsOfCommands + 1),
         "The shape has more than 262144 elements"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string snippet = MessageOf([&] { NewDrawingMLFromSnippet(c.Geometry); });
        const IXMLNodePtr root =
            TvxXMLDocument::FromString("<xml>" + c.Geometry + "</xml>")->DocumentElement();
        const std::string copied = MessageOf([&] { NewDrawingML(root, true); });
        EXPECT_EQ(snippet, c.Refusal ? c.Refusal : "(nothing raised)");
        EXPECT_EQ(copied, c.Refusal ? c.Refusal : "(nothing raised)");
    }
}

TEST(ShapeCost, XMLTextsLongerThanTheCapAreRefusedBeforeTheyAreParsed) {
    const std::string atCap = "<a>" + std::string(MaxXMLDocumentBytes - 7, ' ') + "</a>";
    const std::string pastCap = atCap + " ";
    EXPECT_TRUE(TvxXMLDocument::FromString(atCap)->DocumentElement());
    TBytesStream stream(TBytes(pastCap.begin(), pastCap.end()));
    for (const std::function<void()>& load : std::initializer_list<std::function<void()>>{
             [&] { TvxXMLDocument::FromString(pastCap); },
             [&] { TvxXMLDocument::FromOwnedString(std::string(pastCap)); },
             [&] { TvxXMLDocument::FromStream(stream); }, [&] { ShapeFromXML(pastCap); }}) {
        EXPECT_THROW(load(), EvxXMLError);
        EXPECT_EQ(MessageOf(load), "XML of 8388609 bytes is longer than the limit of 8388608 bytes");
    }
}

} // namespace
} // namespace vx
