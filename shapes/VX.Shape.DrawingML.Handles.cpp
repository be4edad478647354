// Moving an adjust handle: the handle's position guides are solved for the adjust value that brings them
// closest to the target, and the result is written back as a whole-number adjust value.

#include "shapes/VX.Shape.DrawingML.h"

#include <cmath>
#include <numbers>

namespace vx {

namespace {

// The loop normally ends once the positions at both ends agree within the tolerance; this count
// only caps it.
constexpr int MaxSolveTrials = 1000;
// Angle ranges this wide are set from the direction of the target around the centre.
constexpr float DirectAngleRange = 13500000;

// A zero tolerance becomes 0.0001 of the smaller magnitude, at least 0.0001: for 50000 and 50004
// it is 5, so they match.
bool SameWithin(float a, float b, float tolerance) {
    if (tolerance == 0) tolerance = std::max(0.0001f, 0.0001f * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(static_cast<double>(a) - b) <= tolerance;
}

// Written back as a "val" formula of the rounded value: 24999.6 becomes val 25000.
std::string ValText(long double value) {
    return Format("val %d", RoundToInt32(value));
}

// What one axis of a handle needs for solving.
struct TAxis {
    IXMLNodePtr Adjust;
    float Min = 0;
    float Max = 0;
    // True only when the guide exists and the bounds differ; an empty range leaves nothing to
    // solve.
    bool Adjustable = false;
};

} // namespace

void TvxShapeDrawingML::AdjustHandle(const IXMLNodePtr& handleNode, float targetXEmus, float targetYEmus,
                                     float toleranceEmus) {
    if (handleNode->HasLocalName("ahXY"))
        AdjustXYHandle(handleNode, targetXEmus, targetYEmus, toleranceEmus);
    else if (handleNode->HasLocalName("ahPolar"))
        AdjustPolarHandle(handleNode, targetXEmus, targetYEmus, toleranceEmus);
    else
        throw EvxDrawingMLException(Format("Invalid adjustment handle %s", handleNode->LocalName().c_str()));
}

// An absent bound counts as 0, so a handle with only maxX ranges from 0 to that value.
float TvxShapeDrawingML::CalcBound(const std::string& text) {
    return text.empty() ? 0 : CalcValue(text, nullptr);
}

void TvxShapeDrawingML::AdjustXYHandle(const IXMLNodePtr& handleNode, float targetX, float targetY,
                                       float tolerance) {
    std::string posX, posY;
    GetHandlePos(handleNode, posX, posY);
    float scratch = 0;
    const auto prepare = [&](const char* ref, const char* min, const char* max, const std::string& pos) {
        TAxis axis;
        const std::string refText = handleNode->GetAttribute(ref), minText = handleNode->GetAttribute(min),
                          maxText = handleNode->GetAttribute(max);
        // An axis is left alone without gdRef, without any bound, or when its position resolves as
        // a built-in guide.
        if (refText.empty() || (minText.empty() && maxText.empty()) || TryGetBuiltInGuide(pos, scratch))
            return axis;
        axis.Min = CalcBound(minText);
        axis.Max = CalcBound(maxText);
        axis.Adjust = FindGuideNode(refText, nullptr, true);
        axis.Adjustable = axis.Adjust && axis.Max != axis.Min;
        return axis;
    };
    // Both axes are prepared before either is solved, so the y bounds use the adjust values from
    // before the x solve.
    const TAxis x = prepare("gdRefX", "minX", "maxX", posX);
    const TAxis y = prepare("gdRefY", "minY", "maxY", posY);
    if (x.Adjustable) {
        SolveAdjustValue(x.Adjust, posX, x.Min, x.Max, targetX, tolerance);
        CopyAdjustValueToShape(x.Adjust);
    }
    if (y.Adjustable) {
        SolveAdjustValue(y.Adjust, posY, y.Min, y.Max, targetY, tolerance);
        CopyAdjustValueToShape(y.Adjust);
    }
}

// When both position guides exist, the y solve runs last and its value is the one kept.
void TvxShapeDrawingML::SolveAgainstPos(const IXMLNodePtr& adjustNode, const std::string& posX,
                                        const std::string& posY, float minValue, float maxValue,
                                        float targetX, float targetY, float tolerance) {
    if (FindGuideNode(posX, nullptr, false))
        SolveAdjustValue(adjustNode, posX, minValue, maxValue, targetX, tolerance);
    if (FindGuideNode(posY, nullptr, false))
        SolveAdjustValue(adjustNode, posY, minValue, maxValue, targetY, tolerance);
}

void TvxShapeDrawingML::SetAngleDirectly(const IXMLNodePtr& adjustNode, float minValue, float maxValue,
                                         float targetX, float targetY) {
    const double dx = double(targetX) - FEmuExtent.cx / 2.0, dy = double(targetY) - FEmuExtent.cy / 2.0;
    // A target on the shape's centre has no direction, so the value is left unchanged.
    if (dx == 0 && dy == 0) return;
    double radians;
    if (dx == 0) {
        radians = dy < 0 ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2;
    } else {
        radians = std::atan2(dy, dx);
        // Moves atan2's negative half onto 0..2π: dx = dy = -1 gives -3π/4, then 5π/4.
        if (radians < 0) radians += 2 * std::numbers::pi;
    }
    const double angle = std::max<double>(std::min<double>(RadiansToAngle(radians), maxValue), minValue);
    adjustNode->SetAttribute("fmla", ValText(angle));
    // Drops the cached value so later evaluations read the new formula.
    RemoveFromCache({adjustNode->GetAttribute("name")});
}

void TvxShapeDrawingML::AdjustPolarHandle(const IXMLNodePtr& handleNode, float targetX, float targetY,
                                          float tolerance) {
    std::string posX, posY;
    GetHandlePos(handleNode, posX, posY);
    const auto attribute = [&](const char* name) { return handleNode->GetAttribute(name); };
    const std::string refR = attribute("gdRefR"), refAng = attribute("gdRefAng");
    // A polar axis is handled only with a guide reference and at least one bound; the angle is
    // solved before the radius.
    const bool radial = !refR.empty() && (!attribute("maxR").empty() || !attribute("minR").empty());
    const bool angular = !refAng.empty() && (!attribute("maxAng").empty() || !attribute("minAng").empty());
    if (angular) {
        const float min = CalcBound(attribute("minAng")), max = CalcBound(attribute("maxAng"));
        IXMLNodePtr adjust = FindGuideNode(refAng, nullptr, true);
        if (adjust && max != min) {
            // Ranges as wide as DirectAngleRange, such as 0 to 21600000, take the target's
            // direction around the centre; narrower ones are bisected against the position guides.
            if (double(max) - min < DirectAngleRange)
                SolveAgainstPos(adjust, posX, posY, min, max, targetX, targetY, tolerance);
            else
                SetAngleDirectly(adjust, min, max, targetX, targetY);
        }
        if (adjust) CopyAdjustValueToShape(adjust);
    }
    if (radial) {
        const float min = CalcBound(attribute("minR")), max = CalcBound(attribute("maxR"));
        IXMLNodePtr adjust = FindGuideNode(refR, nullptr, true);
        if (adjust && max != min) SolveAgainstPos(adjust, posX, posY, min, max, targetX, targetY, tolerance);
        if (adjust) CopyAdjustValueToShape(adjust);
    }
}

void TvxShapeDrawingML::SolveAdjustValue(const IXMLNodePtr& adjustNode, const std::string& posGuideName,
                                         float minValue, float maxValue, float target, float tolerance) {
    const std::string name = adjustNode->GetAttribute("name");
    IXMLNodePtr posNode = FindGuideNode(posGuideName, nullptr, false);
    if (!posNode) throw EvxDrawingMLException("Undefined guide: " + posGuideName);
    TCacheDependencyList scratch;
    // Each trial puts its value in the override for this adjust node, then restores this starting
    // value.
    FOverrideAdjustHandleValue = EvaluateFormula(adjustNode, scratch);
    FOverrideAdjustHandle = adjustNode;
    // Clears the override handle on every exit, including an exception from a formula; the
    // override value is not reset.
    struct TClearOverride {
        IXMLNodePtr& Override;
        ~TClearOverride() { Override.reset(); }
    } clearOverride{FOverrideAdjustHandle};
    const float current = FOverrideAdjustHandleValue;
    const auto trial = [&](float value) {
        // Drops the adjust guide's cached value so this trial does not reuse the last one.
        RemoveFromCache({name});
        FOverrideAdjustHandleValue = value;
        const float result = EvaluateFormula(posNode, scratch);
        FOverrideAdjustHandleValue = current;
        return result;
    };
    float lo = minValue, hi = maxValue;
    // The ends are tried at the exact bounds and the midpoints at rounded values, as only whole
    // numbers are written back.
    float fLo = trial(lo), fHi = trial(hi);
    const float fLo0 = fLo, fHi0 = fHi;
    float mid = lo, fMid = fLo;
    for (int i = 0; i < MaxSolveTrials; ++i) {
        mid = static_cast<float>((static_cast<double>(lo) + hi) / 2);
        fMid = trial(static_cast<float>(RoundToInt32(mid)));
        if (SameWithin(fLo, fHi, tolerance)) break;
        // Keeps the half whose end is nearer the target, with ties going up. With position =
        // adj·1000/100000, bounds 0..100000 and target 250: mid 50000 gives 500 and becomes the
        // upper end; mid 25000 gives 250, tying 500 against 0, so it becomes the lower end.
        if (std::fabs(double(target) - fHi) <= std::fabs(double(target) - fLo)) {
            lo = mid;
            fLo = fMid;
        } else {
            hi = mid;
            fHi = fMid;
        }
    }
    float result = mid;
    // A result whose position matches a bound's snaps to that exact bound, the lower one first, so
    // dragging past an end gives exactly minValue or maxValue.
    if (SameWithin(fMid, fLo0, tolerance))
        result = minValue;
    else if (SameWithin(fMid, fHi0, tolerance))
        result = maxValue;
    RemoveFromCache({name});
    adjustNode->SetAttribute("fmla", ValText(result));
}

// Acts only when the shape has its own adjust-values parent and the guide lies elsewhere: a copy
// carrying every attribute is appended there and replaces the original in FAdjustValues, keyed by
// name.
void TvxShapeDrawingML::CopyAdjustValueToShape(const IXMLNodePtr& adjustNode) {
    IXMLNodePtr parent = adjustNode->Parent();
    if (!FAdjustValuesParentNode || (parent && parent->IsSameNode(FAdjustValuesParentNode))) return;
    const IXMLNodePtr copy = ReportingOutOfMemory([&] {
        TvxXMLChildrenGuard added(FAdjustValuesParentNode);
        IXMLNodePtr made = FAdjustValuesParentNode->AppendChild(adjustNode->LocalName());
        for (const TvxXMLAttribute& attribute : adjustNode->Attributes())
            made->SetAttribute(attribute.Name, attribute.Value);
        added.Keep();
        return made;
    });
    FAdjustValues.Remove(adjustNode->Identity());
    FAdjustValues.Append(copy->Element(), NameId(adjustNode->GetAttribute("name")));
}

} // namespace vx
