// Reads arbitrary bytes as a DrawingML snippet, evaluates every adjust value, guide, path point and the
// text rectangle, changes the size, writes the geometry out and reads it back, then draws the shape
// fitted into 16 x 16 pixels on both canvases; then all of it again with the XML library running out of
// memory. Only the engine's own exceptions (and the renderer's failures, the general exception) may
// escape; anything else aborts.

#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include "fuzz/ShapeFuzz.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Every point of every path command, walked without recursion.
void EvaluatePaths(vx::TvxShapeDrawingML& model) {
    vx::IXMLNodePtr paths = model.GetCustGeomPathLstNode(false);
    if (!paths) return;
    std::vector<vx::IXMLNodePtr> pending{paths};
    vx::TvxDrawingMLPoints points;
    while (!pending.empty()) {
        vx::IXMLNodePtr node = std::move(pending.back());
        pending.pop_back();
        model.GetChildPosValues(node, points);
        for (vx::IXMLNodePtr& child : node->Children())
            pending.push_back(std::move(child));
    }
}

void EvaluateAll(vx::TvxShapeDrawingML& model) {
    for (const vx::IXMLNodePtr& node : model.AdjustValueNodes())
        model.CalcValue(node->GetAttribute("name"), nullptr);
    for (const vx::IXMLNodePtr& node : model.GuideNodes())
        model.CalcValue(node->GetAttribute("name"), nullptr);
    float l, t, r, b;
    model.GetEmuTextRect(l, t, r, b);
    if (model.IsCustomGeometry()) EvaluatePaths(model);
}

void Exercise(const std::string& snippet) {
    auto model = std::make_shared<vx::TvxShapeDrawingML>(snippet);
    try {
        EvaluateAll(*model);
    } catch (const vx::EvxDrawingMLValException&) {
    } catch (const vx::EvxDrawingMLFmlaException&) {
    }
    const tk::TSizeF extent = model->GetEmuExtent();
    model->SetEmuExtent(extent.cx / 2 + 1, extent.cy * 2 + 1);
    try {
        EvaluateAll(*model);
    } catch (const vx::EvxDrawingMLValException&) {
    } catch (const vx::EvxDrawingMLFmlaException&) {
    }
    vx::TvxXMLDocumentPtr saved = vx::TvxXMLDocument::Create();
    model->SerializeTo(saved->CreateDocumentElement("DMLShape"));
    vx::TvxXMLDocumentPtr again = vx::TvxXMLDocument::FromString(saved->SaveToString());
    vx::NewDrawingML(again->DocumentElement(), true);
}

void RenderInto16(const std::string& snippet) {
    auto shape = std::make_shared<vx::TvxDrawingMLShape>(snippet);
    const tk::TSizeF size = shape->GetSize();
    const float side = std::max(size.cx, size.cy);
    const float zoom = std::isfinite(side) && side > 0 ? 16 / side : 1;
    vx::fuzz::OnBothCanvases16([&](tk::TBitmap& bitmap) {
        vx::NewDrawingMLBitmapRenderer(bitmap)->Render(shape, {0, 0}, {vx::srlFill, vx::srlStroke}, zoom, 1);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string snippet = vx::fuzz::InputText(data, size);
    vx::fuzz::WithXMLAllocationFailure(snippet, [&] {
        vx::fuzz::RunStep<vx::EvxDrawingMLException, vx::EvxDrawingMLValException,
                          vx::EvxDrawingMLFmlaException, vx::EvxXMLError>([&] { Exercise(snippet); });
        vx::fuzz::RunStep<vx::Exception>([&] { RenderInto16(snippet); });
    });
    return 0;
}
