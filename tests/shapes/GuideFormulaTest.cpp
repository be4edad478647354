/*
 * Tests how DrawingML custom geometry evaluates its guide formulas and how the value cache behind
 * them works. Cases cover each operator and its parse and value errors, built-in names, adjust
 * values, guides that define a name twice, and the adjust-handle solver. Geometry builds a 1000 x
 * 500 EMU spPr snippet with avLst and gdLst lists; Model parses it into a TvxShapeDrawingML. On
 * that model, CalcValue evaluates a name on demand and keeps the result in CachedValues together
 * with the names and numbers it read. Tests that edit a formula remove its name from the cache
 * before evaluating again. The ValueCacheTest cases drive TMLValueCache directly through Intern,
 * Add, transitive Remove and Clear.
 */
#include "shapes/VX.Shape.DrawingML.ValueCache.h"
#include "shapes/VX.Shape.DrawingML.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vx {
namespace {

// A custom geometry of 1000 x 500 EMU with the given adjust values and guides (each "name=formula").
std::string Geometry(const std::vector<std::string>& adjustValues, const std::vector<std::string>& guides,
                     const std::string& extra = {}) {
    const auto list = [](const char* element, const std::vector<std::string>& entries) {
        std::string text = std::string("<") + element + ">";
        for (const std::string& entry : entries) {
            const size_t equals = entry.find('=');
            text +=
                "<gd name=\"" + entry.substr(0, equals) + "\" fmla=\"" + entry.substr(equals + 1) + "\"/>";
        }
        return text + "</" + element + ">";
    };
    // The extra text, used for ahLst, goes after gdLst inside custGeom.
    return "<spPr><xfrm><ext cx=\"1000\" cy=\"500\"/></xfrm><custGeom>" + list("avLst", adjustValues) +
           list("gdLst", guides) + extra + "</custGeom></spPr>";
}

std::shared_ptr<TvxShapeDrawingML> Model(const std::vector<std::string>& adjustValues,
                                         const std::vector<std::string>& guides,
                                         const std::string& extra = {}) {
    return std::make_shared<TvxShapeDrawingML>(Geometry(adjustValues, guides, extra));
}

TEST(GuideFormulaTest, EveryOperatorWithItsOperandCases) {
    struct TCase {
        const char* Formula;
        double Expected;
    };
    const TCase cases[] = {
        {"*/ 6 4 3", 8},        {"*/ 6 4 0", 0},      {"+- 1 2 4", -1},        {"+/ 1 2 3", 1},
        {"+/ 1 2 0", 0},        {"?: 1 2 3", 2},      {"?: 0 2 3", 3},         {"?: -1 2 3", 3},
        {"abs -7", 7},          {"at2 0 0", 0},       {"at2 0 -1", 16200000},  {"at2 0 5", 5400000},
        {"at2 -1 0", 10800000}, {"at2 1 1", 2700000}, {"at2 -1 -1", -8100000}, {"at2 1 -1", -2700000},
        {"cat2 10 1 0", 10},    {"cat2 10 0 1", 0},   {"cos 10 5400000", 0},   {"cos 10 0", 10},
        {"max 3 -4", 3},        {"min 3 -4", -4},     {"mod 3 4 12", 13},      {"pin 1 5 9", 5},
        {"pin 1 0 9", 1},       {"pin 1 9 5", 5},     {"sat2 10 0 1", 10},     {"sin 10 5400000", 10},
        {"sqrt 16", 4},         {"sqrt -16", 0},      {"tan 10 2700000", 10},  {"val -3.5", -3.5},
        {"*/  6   4 3", 8},     {"*/ w 1 2", 500},    {"+- h 0 0", 500},
    };
    for (const TCase& c : cases) {
        // Each formula goes into a guide g of a fresh model, so no cached value carries over
        // between cases.
        auto model = Model({}, {std::string("g=") + c.Formula});
        EXPECT_NEAR(model->CalcValue("g", nullptr), c.Expected, 1e-3) << c.Formula;
    }
    // A right angle in radians is not exact in floating point: "tan" there is large and finite.
    for (const char* formula : {"tan 10 5400000", "tan 10 16200000", "tan 10 -5400000"}) {
        const float value = Model({}, {std::string("g=") + formula})->CalcValue("g", nullptr);
        EXPECT_TRUE(std::isfinite(value) && std::fabs(value) > 1e6f) << formula << " gives " << value;
    }
}

TEST(GuideFormulaTest, FormulaErrors) {
    struct TCase {
        const char* Guide;
        const char* Message;
    };
    const TCase cases[] = {
        {"<gd name=\"g\"/>", "Node does not have fmla attribute"},
        {"<gd name=\"g\" fmla=\"val\"/>", "Invalid formula"},
        {"<gd name=\"g\" fmla=\"*/  1 2\"/>", "Invalid argument count in formula */ 1 2"},
        {"<gd name=\"g\" fmla=\"pow 1 2\"/>", "Unknown formula pow"},
        // A blank at either end makes an empty word.
        {"<gd name=\"g\" fmla=\"*/ 1 \"/>", "Invalid argument count in formula */ 1 "},
        {"<gd name=\"g\" fmla=\"   \"/>", "Unknown formula "},
        {"<gd name=\"g\" fmla=\" val 5\"/>", "Unknown formula "},
    };
    // Loading takes the faulty formula; each evaluation raises.
    for (const TCase& c : cases) {
        auto model = std::make_shared<TvxShapeDrawingML>(std::string("<spPr><custGeom><gdLst>") + c.Guide +
                                                         "</gdLst></custGeom></spPr>");
        // Evaluating twice shows that the failure is raised again rather than kept as a value.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                model->CalcValue("g", nullptr);
                ADD_FAILURE() << c.Guide;
            } catch (const EvxDrawingMLFmlaException& e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
        }
    }
}

// An operator takes the arguments it needs: words past them are neither read nor evaluated (the
// standard's own circular arrows write "+- xH 0 dxB 0"); fewer still raise.
TEST(GuideFormulaTest, WordsPastTheArgumentsAreIgnored) {
    struct TCase {
        const char* Formula;
        double Expected;
    };
    const TCase cases[] = {
        {"+- 7 0 2 0", 5},     {"val 5 6", 5},
        {"abs -3 missing", 3}, {"*/ 6 4 3 missing more", 8},
        {"val 5 ", 5},         {"at2 0 -1 0 0 0 0 0", 16200000},
        {"sqrt 16  ", 4},      {"?: 1 2 3 missing", 2},
    };
    for (const TCase& c : cases) {
        auto model = Model({}, {std::string("g=") + c.Formula});
        EXPECT_NEAR(model->CalcValue("g", nullptr), c.Expected, 1e-3) << c.Formula;
        // EvaluateFormula lists the names and numbers it read; a word past the needed arguments
        // never shows up among them.
        TCacheDependencyList dependencies;
        model->EvaluateFormula(model->GuideNodes().at(0), dependencies);
        EXPECT_TRUE(std::find(dependencies.begin(), dependencies.end(), "missing") == dependencies.end())
            << c.Formula;
    }
    for (const char* formula : {"*/ 1 2", "+- xH dxB", "pin 0 adj1", "at2 5", "sqrt"}) {
        auto model = Model({}, {std::string("g=") + formula});
        EXPECT_THROW(model->CalcValue("g", nullptr), EvxDrawingMLFmlaException) << formula;
    }
}

TEST(GuideFormulaTest, ValueErrorsAndVisibility) {
    struct TCase {
        std::vector<std::string> AdjustValues, Guides;
        const char* Name;
        const char* Message;
    };
    // Names are resolved only backwards: a guide cannot see a later guide, and an adjust value
    // sees no guide. The numbers are limited to float: 1e300 does not parse, and 3e38 * 10, 1 /
    // 1e-45 and 3e38 + 3e38 exceed the float maximum of about 3.4e38. An empty name gives "Value
    // expected".
    const TCase cases[] = {
        {{}, {"g=val g"}, "g", "Node references self"},
        {{"a=val a"}, {}, "a", "Node references self"},
        {{}, {"g=val later", "later=val 1"}, "g", "Guide \"later\" not found"},
        {{"a=val g"}, {"g=val 1"}, "a", "Guide \"g\" not found"}, // adjust values see no guide
        {{}, {"g=val missing"}, "g", "Guide \"missing\" not found"},
        {{}, {"g=?: 1 2 missing"}, "g", "Guide \"missing\" not found"}, // all three are evaluated
        {{}, {"g=*/ 1 2 1e300"}, "g", "\"1e300\" is not a valid number"},
        {{}, {"g=val nan"}, "g", "\"nan\" is not a valid number"},
        {{}, {"g=*/ 3e38 10 1"}, "g", "Formula \"*/ 3e38 10 1\" gives no finite value"},
        {{}, {"g=*/ 1 1 1e-45"}, "g", "Formula \"*/ 1 1 1e-45\" gives no finite value"},
        {{}, {"g=+- 3e38 3e38 0"}, "g", "Formula \"+- 3e38 3e38 0\" gives no finite value"},
        {{}, {"g=tan 3e38 5400000"}, "g", "Formula \"tan 3e38 5400000\" gives no finite value"},
        {{}, {}, "", "Value expected"},
    };
    for (const TCase& c : cases) {
        auto model = Model(c.AdjustValues, c.Guides);
        try {
            model->CalcValue(c.Name, nullptr);
            ADD_FAILURE() << c.Name << " " << c.Message;
        } catch (const EvxDrawingMLValException& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(GuideFormulaTest, BuiltInGuidesAndShadowing) {
    // A guide named w does not hide the built-in width, so g = w * 1 / 1 = 1000. fam reaches the
    // family name wd7 through a guide.
    auto model = Model({}, {"w=val 7", "g=*/ w 1 1", "fam=val wd7"});
    struct TCase {
        const char* Name;
        double Expected;
    };
    // ss and ls are the shorter and longer side (500, 1000). wdN and hdN divide by N, so wd0.5 =
    // 2000, and hd0 gives 0. The cd names are fractions of a full circle, 21600000.
    const TCase cases[] = {
        {"w", 1000},         {"h", 500},          {"l", 0},           {"t", 0},
        {"r", 1000},         {"b", 500},          {"hc", 500},        {"vc", 250},
        {"ss", 500},         {"ls", 1000},        {"wd2", 500},       {"hd4", 125},
        {"ssd8", 62.5},      {"wd7", 1000.0 / 7}, {"hd0", 0},         {"wd0.5", 2000},
        {"cd2", 10800000},   {"cd4", 5400000},    {"cd8", 2700000},   {"3cd4", 16200000},
        {"3cd8", 8100000},   {"5cd8", 13500000},  {"7cd8", 18900000}, {"g", 1000},
        {"fam", 1000.0 / 7},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(model->CalcValue(c.Name, nullptr), c.Expected, 1e-2) << c.Name;
    float value = 0;
    EXPECT_TRUE(model->GuideValueExists("w", &value));
    EXPECT_FLOAT_EQ(value, 1000);
    EXPECT_FALSE(model->GuideValueExists("nothing", &value));
    EXPECT_FALSE(model->GuideValueExists("12", nullptr)); // numbers are not guide names
}

TEST(GuideFormulaTest, LaterDefinitionsReplaceEarlierOnes) {
    // The second adjust value a replaces the first, leaving one node. The guide a = 9 does not
    // hide the adjust value, so k reads 2.
    auto model = Model({"a=val 1", "a=val 2"}, {"g=val 3", "g=val 4", "a=val 9", "k=val a"});
    EXPECT_FLOAT_EQ(model->CalcValue("a", nullptr), 2);
    EXPECT_FLOAT_EQ(model->CalcValue("g", nullptr), 4);
    EXPECT_FLOAT_EQ(model->CalcValue("k", nullptr), 2); // adjust values come before guides
    EXPECT_EQ(model->AdjustValueNodes().size(), 1u);
}

// A guide sees the latest definition of a name before it: the guides between two definitions of a name
// use the first (the standard's gears and curved ribbons define a name twice), those after and the paths
// use the second. Each definition keeps a value of its own, whatever is evaluated first.
TEST(GuideFormulaTest, GuidesBetweenTwoDefinitionsSeeTheFirst) {
    // With w = 1000 and h = 500: the first a = 100, m = 200, the second a = 50, n = 100, and p =
    // 50 + 200 = 250.
    const std::vector<std::string> guides{"a=*/ w 1 10", "m=*/ a 2 1", "a=*/ h 1 10", "n=*/ a 2 1",
                                          "p=+- a m 0"};
    struct TCase {
        std::vector<const char*> Order;
    };
    // Three evaluation orders check that no order lets one definition's cached value leak into the
    // other.
    const TCase orders[] = {{{"m", "n", "a", "p"}}, {{"a", "p", "n", "m"}}, {{"p", "a", "m", "n"}}};
    const std::pair<const char*, float> expected[] = {{"a", 50}, {"m", 200}, {"n", 100}, {"p", 250}};
    for (const TCase& order : orders) {
        auto model = Model({}, guides);
        for (const char* name : order.Order) {
            const auto want = std::find_if(std::begin(expected), std::end(expected),
                                           [&](const auto& e) { return std::string(e.first) == name; });
            EXPECT_FLOAT_EQ(model->CalcValue(name, nullptr), want->second)
                << name << " of " << order.Order[0];
        }
        // Both definitions of a remain as separate guide nodes.
        EXPECT_EQ(model->GuideNodes().size(), 5u);
        float value = 0;
        // Looking the name up outside any guide gives the last definition's value.
        EXPECT_TRUE(model->GuideValueExists("a", &value));
        EXPECT_FLOAT_EQ(value, 50);
        // A size change reaches the values computed from either definition.
        model->SetEmuExtent(2000, 1000);
        // At 2000 x 1000 the first a is 200 and the second 100, so m = 400, n = 200 and p = 100 +
        // 400 = 500.
        EXPECT_FLOAT_EQ(model->CalcValue("m", nullptr), 400);
        EXPECT_FLOAT_EQ(model->CalcValue("p", nullptr), 500);
        EXPECT_FLOAT_EQ(model->CalcValue("n", nullptr), 200);
        // The evaluation of a guide's own element sees what the guide sees.
        TCacheDependencyList dependencies;
        EXPECT_FLOAT_EQ(model->EvaluateFormula(model->GuideNodes().at(1), dependencies), 400);
        // The operands are listed in formula order, numbers included.
        EXPECT_EQ(dependencies, (TCacheDependencyList{"a", "2", "1"}));
        // With a context node, a resolves as that node sees it: from n (guide 3) it is the second
        // a, 100; from m (guide 1) it is the first, 200.
        EXPECT_FLOAT_EQ(model->CalcValue("a", model->GuideNodes().at(3)), 100);
        EXPECT_FLOAT_EQ(model->CalcValue("a", model->GuideNodes().at(1)), 200);
    }
}

TEST(GuideFormulaTest, RedefinedNamesCases) {
    struct TCase {
        const char* Name;
        std::vector<std::string> AdjustValues, Guides;
        const char* Asked;
        float Expected;
    };
    const TCase cases[] = {
        {"a redefinition sees the definition before it", {}, {"a=val 1", "a=+- a 1 0", "k=*/ a 3 1"}, "k", 6},
        {"three definitions",
         {},
         {"a=val 1", "m=val a", "a=val 2", "n=val a", "a=val 3", "k=+- m n 0"},
         "k",
         3},
        {"three definitions, the last", {}, {"a=val 1", "a=val 2", "a=val 3"}, "a", 3},
        {"an adjust value still hides the guides", {"a=val 7"}, {"a=val 1", "g=val a", "a=val 2"}, "g", 7},
        {"a built-in name still wins", {}, {"w=val 1", "g=val w", "w=val 2"}, "g", 1000},
    };
    for (const TCase& c : cases) {
        auto model = Model(c.AdjustValues, c.Guides);
        EXPECT_FLOAT_EQ(model->CalcValue(c.Asked, nullptr), c.Expected) << c.Name;
    }
    // A guide before any definition of a finds none, even though two come later.
    const std::pair<std::vector<std::string>, const char*> faults[] = {
        {{"g=val a", "a=val 1", "a=val 2"}, "Guide \"a\" not found"},
        // With no definition before it, a guide that names itself still refers to itself.
        {{"a=val a", "g=val a", "a=val 2"}, "Node references self"},
    };
    for (const auto& [guides, message] : faults) {
        try {
            Model({}, guides)->CalcValue("g", nullptr);
            ADD_FAILURE() << message;
        } catch (const EvxDrawingMLValException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // A formula edited after loading is read again and still sees the definition before it.
    auto edited = Model({}, {"a=val 1", "m=val a", "a=val 2"});
    EXPECT_FLOAT_EQ(edited->CalcValue("a", nullptr), 2);
    EXPECT_FLOAT_EQ(edited->CalcValue("m", nullptr), 1);
    edited->GuideNodes().at(1)->SetAttribute("fmla", "*/ a 5 1");
    edited->CachedValues()->Remove({"m"});
    EXPECT_FLOAT_EQ(edited->CalcValue("m", nullptr), 5);
}

// A handle whose position guide is reached through the first of two definitions: each trial of the
// solver removes what the adjust value reaches, through that definition too.
TEST(GuideFormulaTest, SolverSeesThroughARedefinedName) {
    // adj = 50000 gives the first a = pin(0, 50000, 100000) = 50000 and pos = 1000 * 50000 /
    // 100000 = 500. The second a, 7, is never read by pos.
    auto model = Model({"adj=val 50000"}, {"a=pin 0 adj 100000", "pos=*/ w a 100000", "a=val 7"},
                       "<ahLst><ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"100000\"><pos x=\"pos\" y=\"0\"/>"
                       "</ahXY></ahLst>");
    EXPECT_FLOAT_EQ(model->CalcValue("pos", nullptr), 500);
    const IXMLNodePtr handle = std::dynamic_pointer_cast<IXMLNode>(model->GetAdjustHandleNodes().at(0));
    model->AdjustHandle(handle, 300, 0, 1);
    EXPECT_NEAR(model->CalcValue("pos", nullptr), 300, 1);
    // Since pos = adj / 100 at this width, a tolerance of 150 on adj matches the tolerance of 1.5
    // on pos.
    EXPECT_NEAR(model->CalcValue("adj", nullptr), 30000, 150);
    EXPECT_FLOAT_EQ(model->CalcValue("a", nullptr), 7);
}

// A parsed formula is kept while its document is unchanged; an edit of the text, in place (no longer than
// the text it replaces) or not, is read again.
TEST(GuideFormulaTest, EditedFormulasAreParsedAgain) {
    // g = 12 gives k = 24. The edits include a shorter text ("val 5") as well as longer ones.
    auto model = Model({}, {"g=val 12", "k=*/ g 2 1"});
    EXPECT_FLOAT_EQ(model->CalcValue("k", nullptr), 24);
    const IXMLNodePtr g = model->GuideNodes().at(0);
    const struct {
        const char* Formula;
        float Expected;
    } edits[] = {{"val 34", 68}, {"val 5", 10}, {"+- 100 20 10", 220}, {"max 7 1", 14}};
    for (const auto& edit : edits) {
        g->SetAttribute("fmla", edit.Formula);
        model->CachedValues()->Remove({"g"});
        EXPECT_FLOAT_EQ(model->CalcValue("k", nullptr), edit.Expected) << edit.Formula;
    }
    // An invalid formula in g makes the evaluation of k raise, since k reads g again.
    g->SetAttribute("fmla", "val");
    model->CachedValues()->Remove({"g"});
    EXPECT_THROW(model->CalcValue("k", nullptr), EvxDrawingMLFmlaException);
}

TEST(GuideFormulaTest, SizeChangeRemovesWhatDependsOnTheSize) {
    auto model = Model({}, {"half=*/ w 1 2", "quarter=*/ half 1 2", "tall=*/ h 1 1", "odd=val wd7"});
    EXPECT_FLOAT_EQ(model->CalcValue("quarter", nullptr), 250);
    EXPECT_FLOAT_EQ(model->CalcValue("tall", nullptr), 500);
    EXPECT_NEAR(model->CalcValue("odd", nullptr), 1000.0 / 7, 1e-3);
    // A zero height leaves the height at 500, as the extent check below shows, so only the
    // width-dependent values leave the cache.
    model->SetEmuExtent(2000, 0);
    ICachedMLValuePtr cached;
    EXPECT_FALSE(model->CachedValues()->TryGetValue("half", cached));
    EXPECT_TRUE(model->CachedValues()->TryGetValue("tall", cached)); // height names stay
    // quarter was removed through half as well, and now gives 2000 / 2 / 2 = 500.
    EXPECT_FLOAT_EQ(model->CalcValue("quarter", nullptr), 500);
    EXPECT_NEAR(model->CalcValue("odd", nullptr), 2000.0 / 7, 1e-3); // a family name off the standard's list
    EXPECT_EQ(model->GetEmuExtent(), tk::TSizeF(2000, 500));
}

// The position guide is w * adj / 100000, the adjust value ranges over 0 to 100000.
std::shared_ptr<TvxShapeDrawingML> HandleModel(const std::string& posX) {
    return Model({"adj=val 50000"}, {"pos=*/ w adj 100000"},
                 "<ahLst><ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"100000\"><pos x=\"" + posX +
                     "\" y=\"0\"/></ahXY></ahLst>");
}

TEST(GuideFormulaTest, SolverLandsWithinToleranceOrAtTheRangeEnd) {
    struct TCase {
        float TargetX;
        float Expected;
    };
    // Targets inside the range are reached within 1. 5000 stops at adj = 100000 (pos 1000), and
    // -300 stops at adj = 0 (pos 0).
    for (const TCase& c : {TCase{250, 250}, TCase{731, 731}, TCase{5000, 1000}, TCase{-300, 0}}) {
        auto model = HandleModel("pos");
        const IXMLNodePtr handle = std::dynamic_pointer_cast<IXMLNode>(model->GetAdjustHandleNodes().at(0));
        model->AdjustHandle(handle, c.TargetX, 0, 1);
        EXPECT_NEAR(model->CalcValue("pos", nullptr), c.Expected, 1) << c.TargetX;
        // The solver writes the adjust value back as a plain "val" formula.
        EXPECT_EQ(model->AdjustValueNodes().at(0)->GetAttribute("fmla").rfind("val ", 0), 0u);
    }
}

TEST(GuideFormulaTest, HandlesThatCannotMove) {
    // The handle's position is the built-in l, which does not depend on adj, so dragging it leaves
    // the adjust value unchanged.
    auto builtIn = HandleModel("l");
    const IXMLNodePtr handle = std::dynamic_pointer_cast<IXMLNode>(builtIn->GetAdjustHandleNodes().at(0));
    builtIn->AdjustHandle(handle, 900, 0, 1);
    EXPECT_EQ(builtIn->AdjustValueNodes().at(0)->GetAttribute("fmla"), "val 50000");

    // A plain number as a position guide is reported as an undefined guide.
    auto number = HandleModel("12");
    const IXMLNodePtr numberHandle =
        std::dynamic_pointer_cast<IXMLNode>(number->GetAdjustHandleNodes().at(0));
    try {
        number->AdjustHandle(numberHandle, 900, 0, 1);
        ADD_FAILURE();
    } catch (const EvxDrawingMLException& e) {
        EXPECT_EQ(e.Message(), "Undefined guide: 12");
    }
    // A standalone document of handle elements. An ahXY with no range is invalid; with ranges it
    // is XY. An ahPolar with only a radius range is R, and with angle and radius ranges it is RA.
    // cxn is not an adjust handle at all.
    TvxXMLDocumentPtr document = TvxXMLDocument::FromString(
        "<l><ahXY gdRefX='a'><pos x='1' y='2'/></ahXY><ahXY gdRefX='a' maxX='1' gdRefY='b' minY='0'/>"
        "<ahPolar gdRefR='r' maxR='1' gdRefX='a' maxX='1'/><ahPolar gdRefAng='a' minAng='0' gdRefR='r' "
        "maxR='1'/><cxn/></l>");
    const std::vector<IXMLNodePtr> handles = document->DocumentElement()->Children();
    EXPECT_EQ(number->GetHandleAdjustStyle(nullptr), srhsInvalid);
    EXPECT_EQ(number->GetHandleAdjustStyle(handles[0]), srhsInvalid);
    EXPECT_EQ(number->GetHandleAdjustStyle(handles[1]), srhsXY);
    EXPECT_EQ(number->GetHandleAdjustStyle(handles[2]), srhsR);
    EXPECT_EQ(number->GetHandleAdjustStyle(handles[3]), srhsRA);
    try {
        number->AdjustHandle(handles[4], 0, 0, 1);
        ADD_FAILURE();
    } catch (const EvxDrawingMLException& e) {
        EXPECT_EQ(e.Message(), "Invalid adjustment handle cxn");
    }
}

TEST(GuideFormulaTest, WideAngleRangeTakesTheDirectionAroundTheCentre) {
    // The angle ranges over a full circle, 0 to 21600000, and the position guides are fixed at 0.
    auto model =
        Model({"ang=val 0"}, {"px=val 0", "py=val 0"},
              "<ahLst><ahPolar gdRefAng=\"ang\" minAng=\"0\" maxAng=\"21600000\"><pos x=\"px\" y=\"py\"/>"
              "</ahPolar></ahLst>");
    const IXMLNodePtr handle = std::dynamic_pointer_cast<IXMLNode>(model->GetAdjustHandleNodes().at(0));
    // The angle comes from the direction from the centre (500, 250): straight below gives 5400000,
    // and to the left gives 10800000.
    model->AdjustHandle(handle, 500, 500, 1); // straight below the centre (500, 250)
    EXPECT_EQ(model->AdjustValueNodes().at(0)->GetAttribute("fmla"), "val 5400000");
    model->AdjustHandle(handle, 400, 250, 1); // to the left
    EXPECT_FLOAT_EQ(model->CalcValue("ang", nullptr), 10800000);
}

// Short names are told apart by their first eight bytes and their length, longer ones by all their text:
// names that share a start or a length keep ids of their own, across the table's growth.
TEST(ValueCacheTest, NamesSharingStartsOrLengthsKeepTheirOwnIds) {
    TMLValueCache cache;
    // The names include an empty name, equal lengths, a shared eight-byte start, and longer names
    // that differ only at the end. The 500 generated names make the table grow.
    std::vector<std::string> names{"",
                                   "a",
                                   "ab",
                                   "ba",
                                   "abc",
                                   "abcd",
                                   "abcdefgh",
                                   "abcdefgi",
                                   "abcdefghi",
                                   "abcdefghj",
                                   "abcdefghij",
                                   "abcdefghijklmnopq",
                                   "abcdefghijklmnopr"};
    for (int i = 0; i < 500; ++i)
        names.push_back("g" + std::to_string(i));
    std::vector<TMLNameId> ids;
    for (const std::string& name : names)
        ids.push_back(cache.Intern(name));
    // Interning again returns the same id, and NameOf gives back the exact text.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(cache.Intern(names[i]), ids[i]) << names[i];
        EXPECT_EQ(cache.NameOf(ids[i]), names[i]);
    }
    // After sorting, no two neighbouring ids are equal, so every id is distinct.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(ValueCacheTest, RemovalIsTransitiveAndVisitsEachNameOnce) {
    TMLValueCache cache;
    std::vector<std::string> visits;
    cache.SetVisitObserver([&](const std::string& name) { visits.push_back(name); });
    // A chain of 40 diamonds: d(i) uses a(i) and b(i), both of which use d(i-1).
    cache.Add("d0", 1, {"w"});
    for (int i = 1; i <= 40; ++i) {
        const std::string previous = "d" + std::to_string(i - 1), n = std::to_string(i);
        cache.Add("a" + n, 1, {previous});
        cache.Add("b" + n, 1, {previous, "3"});
        cache.Add("d" + n, 1, {"a" + n, "b" + n});
    }
    // other depends only on h, so removing w must not reach it.
    cache.Add("other", 1, {"h"});
    cache.Remove({"w"});
    // The observer sees w, then d0, then a, b and d of each of the 40 levels, once each. Without
    // this, each diamond would double the visits below it.
    EXPECT_EQ(visits.size(), 1u + 1u + 40u * 3u);
    EXPECT_EQ(cache.Count(), 1u);
    ICachedMLValuePtr cached;
    EXPECT_TRUE(cache.TryGetValue("other", cached));
    // Adding a name that is already cached raises.
    EXPECT_THROW(cache.Add("other", 2, {}), EListError);
    visits.clear();
    // Removing nothing, or the empty name, visits no entry.
    cache.Remove({});
    cache.Remove({""});
    EXPECT_TRUE(visits.empty());
    cache.Add("d0", 2, {"w"}); // re-added entries are found again by their dependencies
    cache.Remove({"w"});
    EXPECT_FALSE(cache.TryGetValue("d0", cached));
}

// Entries removed and added again leave their old lists behind until the cache rebuilds its pools; every
// removal before and after the rebuilds still reaches each dependent, and entries that stay keep theirs.
TEST(ValueCacheTest, RemovalStaysTransitiveWhileEntriesComeAndGo) {
    TMLValueCache cache;
    cache.Add("kept", 1, {"h"});
    for (int round = 0; round < 3000; ++round) {
        // Each round adds the same three names and removes them again through w; b lists a twice.
        cache.Add("a", 1, {"w"});
        cache.Add("b", 1, {"a", "a"});
        cache.Add("c", 1, {"b", "h"});
        cache.Remove({"w"});
        ASSERT_EQ(cache.Count(), 1u) << round;
    }
    cache.Add("a", 1, {"w"});
    cache.Add("c", 1, {"a", "h"});
    // kept and c depend on h and go; a does not, and its dependency list is still just w.
    cache.Remove({"h"});
    float value = 0;
    EXPECT_FALSE(cache.TryGetValue("kept", value));
    EXPECT_FALSE(cache.TryGetValue("c", value));
    EXPECT_TRUE(cache.TryGetValue("a", value));
    ICachedMLValuePtr cached;
    ASSERT_TRUE(cache.TryGetValue("a", cached));
    EXPECT_EQ(cached->GetDependencies(), TCacheDependencyList{"w"});
    cache.Clear();
    cache.Add("a", 2, {"w"}); // names outlive Clear, values do not
    EXPECT_TRUE(cache.TryGetValue("a", value));
    EXPECT_EQ(value, 2);
}

} // namespace
} // namespace vx
