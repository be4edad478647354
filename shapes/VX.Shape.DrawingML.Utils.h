#pragma once
// What the DrawingML model, its renderers and its editor share: the engine's exceptions, unit
// conversions, the one number and Boolean reading of DrawingML text, and small XML helpers.

#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// EvxDrawingMLException itself is declared with the shape interfaces.
VX_DECLARE_EXCEPTION(EvxDrawingMLFmlaException, Exception)
VX_DECLARE_EXCEPTION(EvxDrawingMLValException, Exception)
VX_DECLARE_EXCEPTION(EvxDrawingMLTransformException, Exception)

// The DrawingML main namespace, and the one the engine's own elements live in.
inline constexpr const char* DrawingMLNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* PresentationMLNamespace =
    "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* VesperanShapeNamespace = "urn:vesperan:shape-engine";

float EmuToPixels(float emu);
float PixelsToEmu(float pixels);
double AngleToRadians(double angle);
double RadiansToAngle(double radians);

// Reading of numbers in DrawingML text: "." is the decimal point whatever the locale; an optional sign,
// digits, a fraction and an exponent; the whole text must be the number.
enum class TvxNumberText {
    NotANumber, // a name, not a number
    Number,
    Refused // looks like a number but is nan, inf, hex or beyond the range of a 32-bit float
};
TvxNumberText ParseDrawingMLNumber(std::string_view text, float& value);
// Whether the text starts with a letter of no non-finite word, so that ParseDrawingMLNumber answers
// NotANumber: most names are told apart by that alone, without the call.
constexpr bool StartsAsName(std::string_view text) {
    if (text.empty()) return false;
    const char lower = static_cast<char>(text.front() | 0x20);
    return lower >= 'a' && lower <= 'z' && lower != 'i' && lower != 'n';
}
// Raises EvxDrawingMLValException for anything but a finite number.
float DrawingMLStrToFloat(std::string_view text);
// A whole number within the 32-bit range; raises EvxDrawingMLValException otherwise.
int32_t DrawingMLStrToInt(std::string_view text);
// "true" in any case and "1" are true; every other text (also "yes", "-1", empty) is false.
bool DrawingMLStrToBool(std::string_view text);
// The shortest text that reads back as the same float ("1905000", "0.5").
std::string DrawingMLFloatToStr(float value);
// Rounds halves to even, then clamps into the 32-bit range (NaN gives 0).
int32_t RoundToInt32(long double value);
// The engine's equality of coordinates: |a - b| <= 1.25e-6 x max(|a|, |b|) in single precision, the
// bound 6.25e-37 where that is 0.
bool SameShapeValue(float a, float b);
bool SameShapePoint(const tk::TPointF& a, const tk::TPointF& b);

struct TvxShapeCubicCurve {
    tk::TPointF CtlPt1;
    tk::TPointF CtlPt2;
    tk::TPointF EndPt;

    TvxShapeCubicCurve() = default;
    TvxShapeCubicCurve(tk::TPointF ctlPt1, tk::TPointF ctlPt2, tk::TPointF endPt)
        : CtlPt1(ctlPt1), CtlPt2(ctlPt2), EndPt(endPt) {}
};

// Copies Source under Dest (a Source named "xml" copies its children straight into Dest). Namespace
// declarations (xmlns and xmlns:...) are copied only when asked, but a prefixed attribute keeps the
// declaration of its prefix (made on the copy when the target does not see it). Elements only;
// iterative, any depth.
void CopyXMLNode(const IXMLNodePtr& dest, const IXMLNodePtr& source, bool copyNamespaceDecls = false);
// "fill", "stroke", then with includeSize "w" and "h", then "penEdit", each only when Source has it.
void CopyPathAttributes(const IXMLNodePtr& source, const IXMLNodePtr& dest, bool includeSize);
// The nearest "path" at or above node has "penEdit" true.
bool IsInPenEditPath(const IXMLNodePtr& node);
// Node is the last command of a path whose "penEdit" is true.
bool IsPenEditPathEnd(const IXMLNodePtr& node);
// The last drawing command child of a path, or nothing.
IXMLNodePtr GetLastPathCommand(const IXMLNodePtr& pathNode);
bool IsPathCommandName(std::string_view localName);
// The texts of a handle's pos "x" and "y"; raises EvxDrawingMLException without pos, x or y.
void ReadHandlePos(const IXMLNodePtr& handleNode, std::string& x, std::string& y);
// The brightest fill style of the paths below node; a prstGeom reads the shape's expanded preset.
TvxShapePaintFillStyle GetMaxFillStyle(const std::shared_ptr<IvxShapeDrawingMLSupport>& shape,
                                       const IXMLNodePtr& node);

} // namespace vx
