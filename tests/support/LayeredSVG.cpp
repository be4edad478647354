/*
 * Each public function returns one SVG document as a string: Root opens it, a loop repeats one
 * fragment to build the body, and "</svg>" closes it. SVGChainOf collects ChainLevel fragments for
 * levels 0 to levels - 1 inside defs, then draws through ChainEnd, which refers to the last level.
 * No state is kept between calls.
 */
#include "tests/support/LayeredSVG.h"

#include "tests/support/HostileSVG.h"

namespace vx::test {

namespace {

const std::string Root = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 100 100\">";
const std::string FullRect = "<rect width=\"100\" height=\"100\"";

std::string Id(const char* prefix, int level) {
    return prefix + std::to_string(level);
}

std::string Url(const char* prefix, int level) {
    return "url(#" + Id(prefix, level) + ")";
}

// Level i refers to level i - 1; level 0 refers to nothing. The rectangle drawn refers to the last.
std::string ChainLevel(TSVGChain kind, int i) {
    // Level 0 is the base case. It holds plain white content, so the chain stops there and never
    // refers to an earlier id.
    const bool first = i == 0;
    switch (kind) {
    case TSVGChain::Mask:
        return "<mask id=\"" + Id("m", i) + "\">" + FullRect + " fill=\"white\"" +
               (first ? "" : " mask=\"" + Url("m", i - 1) + "\"") + "/></mask>";
    case TSVGChain::Filter:
        // Each filter level also defines, inside defs, the rectangle ri that it filters, so the
        // next level can show it through feImage. For example, SVGChainOf(Filter, 2) yields f0
        // flooding white, r0 filtered by f0, f1 showing r0, and r1 filtered by f1.
        return "<filter id=\"" + Id("f", i) + "\">" +
               (first ? "<feFlood flood-color=\"white\"/>"
                      : "<feImage xlink:href=\"#" + Id("r", i - 1) + "\"/>") +
               "</filter>" + FullRect + " id=\"" + Id("r", i) + "\" filter=\"" + Url("f", i) + "\"/>";
    case TSVGChain::Clip:
        return "<clipPath id=\"" + Id("c", i) + "\">" + FullRect +
               (first ? "" : " clip-path=\"" + Url("c", i - 1) + "\"") + "/></clipPath>";
    case TSVGChain::Pattern:
        // A tile of 1 by 1 in the default bounding-box units covers the whole filled rectangle, so
        // each tile's content is filled with the level before.
        return "<pattern id=\"" + Id("p", i) + "\" width=\"1\" height=\"1\">" + FullRect + " fill=\"" +
               (first ? std::string("white") : Url("p", i - 1)) + "\"/></pattern>";
    case TSVGChain::Use:
        return "<g id=\"" + Id("u", i) + "\">" +
               (first ? FullRect + "/>" : "<use xlink:href=\"#" + Id("u", i - 1) + "\"/>") + "</g>";
    }
    return {};
}

std::string ChainEnd(TSVGChain kind, int last) {
    switch (kind) {
    case TSVGChain::Mask:
        return FullRect + " mask=\"" + Url("m", last) + "\"/>";
    case TSVGChain::Filter:
        return "<use xlink:href=\"#" + Id("r", last) + "\"/>";
    case TSVGChain::Clip:
        return FullRect + " clip-path=\"" + Url("c", last) + "\"/>";
    case TSVGChain::Pattern:
        return FullRect + " fill=\"" + Url("p", last) + "\"/>";
    case TSVGChain::Use:
        return "<use xlink:href=\"#" + Id("u", last) + "\"/>";
    }
    return {};
}

} // namespace

std::string SVGChainOf(TSVGChain kind, int levels) {
    std::string defs;
    for (int i = 0; i < levels; ++i)
        defs += ChainLevel(kind, i);
    return Root + "<defs>" + defs + "</defs>" + ChainEnd(kind, levels - 1) + "</svg>";
}

std::string SVGImageDrawnTimes(int side, int draws) {
    // The image element is always 100 by 100 in the view, whatever side is. Only the pixel count
    // of the embedded PNG grows with side.
    std::string body =
        "<defs><image id=\"i\" width=\"100\" height=\"100\" xlink:href=\"data:image/png;base64," +
        Base64(PNGOfZeros(side, side)) + "\"/></defs>";
    // Every use refers to the single image in defs, so each draw adds one short element while the
    // PNG stays embedded once.
    for (int i = 0; i < draws; ++i)
        body += "<use xlink:href=\"#i\"/>";
    return Root + body + "</svg>";
}

std::string SVGRectsWithOpacity(int rects) {
    std::string body;
    for (int i = 0; i < rects; ++i)
        body += FullRect + " opacity=\"0.5\"/>";
    return Root + body + "</svg>";
}

std::string SVGGroupsWithOpacity(int groups) {
    std::string body;
    for (int i = 0; i < groups; ++i)
        body += "<g opacity=\"0.5\">" + FullRect + "/></g>";
    return Root + body + "</svg>";
}

std::string SVGRectsSharingAMask(int rects) {
    std::string body = "<mask id=\"m\">" + FullRect + " fill=\"white\"/></mask>";
    for (int i = 0; i < rects; ++i)
        body += FullRect + " mask=\"url(#m)\"/>";
    return Root + body + "</svg>";
}

std::string SVGWideStrokes(int paths, double width) {
    std::string body = "<g fill=\"none\" stroke=\"black\" stroke-width=\"" + std::to_string(width) + "\">";
    // Path i draws a relative segment i % 7 + 1 across and 1 down from the centre; for i = 9 that
    // is "M50 50 l3 1". std::to_string prints the width with six decimals, so 40 becomes
    // 40.000000.
    for (int i = 0; i < paths; ++i)
        body += "<path d=\"M50 50 l" + std::to_string(i % 7 + 1) + " 1\"/>";
    return Root + body + "</g></svg>";
}

std::string SVGTspansOf(int tspans, int letters) {
    std::string body = "<text font-family=\"DejaVu Sans\" font-size=\"4\">";
    for (int i = 0; i < tspans; ++i)
        body += "<tspan>" + std::string(size_t(letters), char('a' + i % 26)) + "</tspan>";
    return Root + body + "</text></svg>";
}

std::string SVGTextsOf(int texts, int letters) {
    std::string body;
    // Text i sits at x = i % 97 and y = i % 89 + 4, which keeps every baseline inside the view.
    // For example, text 100 is at (3, 15), and its letter is 'a' + 100 % 26 = 'w'.
    for (int i = 0; i < texts; ++i)
        body += "<text x=\"" + std::to_string(i % 97) + "\" y=\"" + std::to_string(i % 89 + 4) +
                "\" font-family=\"DejaVu Sans\" font-size=\"4\">" +
                std::string(size_t(letters), char('a' + i % 26)) + "</text>";
    return Root + body + "</svg>";
}

} // namespace vx::test
