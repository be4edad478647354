#pragma once
// An SVG document that refers outside itself in every way librsvg could follow (a style sheet, an
// @import, images by absolute and relative path, a use of another file), with the files it names
// written into a test folder, so that a test can watch that none of them is ever opened.

#include "tests/support/TempDir.h"
#include "toolkit/FMX.Graphics.h"

#include <string>

namespace vx::test {

struct TExternalRefSVG {
    std::string Image; // a red PNG
    std::string Style; // a style sheet painting rectangles red
    std::string Svg;
};

inline TExternalRefSVG MakeExternalRefSVG(const TempDir& dir) {
    TExternalRefSVG made;
    tk::TBitmap red(4, 4);
    red.Clear(0xFFFF0000);
    made.Image = dir / "red.png";
    red.SaveToFile(made.Image);
    made.Style = dir.WriteFile("red.css", "rect { fill: #ff0000; }");
    made.Svg = "<?xml-stylesheet type=\"text/css\" href=\"file://" + made.Style +
               "\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">"
               "<style>@import url(\"file://" +
               made.Style +
               "\");</style>"
               "<image width=\"10\" height=\"10\" href=\"file://" +
               made.Image + "\" xlink:href=\"" + made.Image +
               "\"/><image width=\"10\" height=\"10\" href=\"red.png\"/>"
               "<use href=\"file://" +
               dir.Path() + "other.svg#a\"/></svg>";
    return made;
}

} // namespace vx::test
