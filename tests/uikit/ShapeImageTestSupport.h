#pragma once
// Real shape XML texts for the kit's shape-image tests, as the shape engine writes and reads them.

#include "UikitTestSupport.h"
#include "graphics/VX.FFmpeg.Dependecies.h"
#include "runtime/Streams.h"
#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.XML.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "uikit/VX.ImageList.h"
#include "uikit/VX.InterfaceColor.FMX.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vx::test {

inline std::string ShapeXMLOf(const std::string& element) {
    return "<?xml version=\"1.0\"?><xml>" + element + "</xml>";
}

// A DrawingML shape of 96 x 96 pixels filling the triangle above its falling diagonal.
inline std::string TriangleShapeXML() {
    return ShapeXMLOf("<DMLShape xmlns=\"urn:vesperan:shapes\"><spPr><xfrm><ext cx=\"914400\" cy=\"914400\"/>"
                      "</xfrm><custGeom><pathLst><path w=\"2\" h=\"2\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo>"
                      "<lnTo><pt x=\"2\" y=\"0\"/></lnTo><lnTo><pt x=\"0\" y=\"2\"/></lnTo><close/></path>"
                      "</pathLst></custGeom></spPr></DMLShape>");
}

// An SVG shape of the document (the 20 x 10 red and blue one by default).
inline IvxShapePtr SVGShape(const std::string& svg = RedBlueSVG()) {
    TBytesStream stream(TBytes(svg.begin(), svg.end()));
    return std::static_pointer_cast<IvxShape>(std::make_shared<TvxBVESVGShape>(stream));
}

inline std::string SVGShapeXML(const std::string& svg = RedBlueSVG()) {
    return ShapeToXML(SVGShape(svg));
}

// The kit with the image collections' list and the interface colour, for tests of images drawn and
// stored.
class ImageKitTest : public testing::Test {
  protected:
    // Bitmap resizes convert pixels through the FFmpeg set.
    static void SetUpTestSuite() {
        if (!TvxFFmpegDependecies::Loaded()) TvxFFmpegDependecies::Initialize();
    }
    void SetUp() override {
        tk::InitializeToolkit();
        InitializeImageList();
        InitializeInterfaceColor();
    }
    void TearDown() override {
        FinalizeInterfaceColor();
        FinalizeImageList();
    }
};

} // namespace vx::test
