// The shape engine's pictures. First the message dialog's four icons (the program's own SVG files) as SVG
// shapes fitted by the bitmap factory into 32 and 64 pixel bitmaps, against the kit's SVG image and
// librsvg drawing the same bytes into a cairo surface (all three parse once), microseconds per picture;
// each round runs a batch of every one in turn and the medians of the rounds count. Then an image
// collection of 1,000 DrawingML shape images loaded from its stored form (every image read from its shape
// XML) and every image drawn at 32 pixels, as a list of icons does, microseconds per image.

#include "bench/BenchSupport.h"
#include "bench/uikit/DirectSVGRender.h"
#include "bench/uikit/KitBenchSupport.h"

#include "runtime/Streams.h"
#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.XML.h"
#include "uikit/VX.ImageList.h"
#include "uikit/VX.SVGImage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {
extern const char* const MessageDlgErrorSvg;
extern const char* const MessageDlgInformationSvg;
extern const char* const MessageDlgWarningSvg;
extern const char* const MessageDlgQuestionSvg;
} // namespace vx

namespace {

constexpr int Rounds = 31, PicturesPerBatch = 100;
constexpr double IconTarget = 1.1;
constexpr int CollectionImages = 1000, CollectionSide = 32, CollectionRuns = 15;
constexpr double PerImageTargetUs = 100;

const std::pair<const char*, const char*> Icons[] = {{"error", vx::MessageDlgErrorSvg},
                                                     {"information", vx::MessageDlgInformationSvg},
                                                     {"warning", vx::MessageDlgWarningSvg},
                                                     {"question", vx::MessageDlgQuestionSvg}};

// Microseconds per call over one batch.
double BatchMicroseconds(const std::function<void()>& draw) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < PicturesPerBatch; ++i)
        draw();
    return vx::bench::ElapsedMs(start) * 1000 / PicturesPerBatch;
}

vx::IvxShapePtr SVGShapeOf(const std::string& svg) {
    vx::TBytesStream stream(vx::TBytes(svg.begin(), svg.end()));
    return std::make_shared<vx::TvxBVESVGShape>(stream);
}

bool HasInk(tk::TBitmap& bitmap) {
    tk::TBitmapData data;
    if (!bitmap.Map(tk::TMapAccess::Read, data)) return false;
    bool ink = false;
    for (int y = 0; y < data.Height && !ink; ++y)
        for (int x = 0; x < data.Width && !ink; ++x)
            ink = data.GetPixel(x, y) >> 24 != 0;
    bitmap.Unmap(data);
    return ink;
}

// What a picture of a shape costs its caller: a bitmap of the size, cleared, the shape fitted into it.
std::unique_ptr<vx::TvxBitmap> FitIntoNewBitmap(const vx::IvxShapePtr& shape, int size) {
    auto bitmap = vx::TvxBitmap::CreateBitmap(vx::TvxBitmapType::btGUI, size, size);
    bitmap->Clear(0);
    vx::TvxShapeBitmapFactory::RenderShapeFit(shape, *bitmap, true);
    return bitmap;
}

void ReportIcon(const char* name, const std::string& svg, int size) {
    const vx::IvxShapePtr shape = SVGShapeOf(svg);
    vx::TvxSVGImage image;
    image.SetSVG(svg);
    const vx::bench::TDirectSVGRender direct(svg, size);
    const auto ours = [&] { FitIntoNewBitmap(shape, size); };
    const auto kit = [&] {
        auto bitmap = vx::TvxBitmap::CreateBitmap(vx::TvxBitmapType::btGUI);
        image.RenderToBitmap(*bitmap, size, size, true);
    };
    const auto rsvg = [&] { direct(); };
    if (!HasInk(*FitIntoNewBitmap(shape, size))) {
        std::fprintf(stderr, "the SVG shape of %s draws nothing\n", name);
        std::exit(2);
    }
    kit();
    rsvg();
    std::vector<double> oursUs, kitUs, rsvgUs, kitRatios, rsvgRatios;
    for (int round = 0; round < Rounds; ++round) {
        oursUs.push_back(BatchMicroseconds(ours));
        kitUs.push_back(BatchMicroseconds(kit));
        rsvgUs.push_back(BatchMicroseconds(rsvg));
        kitRatios.push_back(oursUs.back() / kitUs.back());
        rsvgRatios.push_back(oursUs.back() / rsvgUs.back());
    }
    const double kitRatio = vx::bench::Median(kitRatios), rsvgRatio = vx::bench::Median(rsvgRatios);
    std::printf("%-11s at %d px: SVG shape %.1f us, SVG image %.1f us, librsvg %.1f us; ratio %.2f to the "
                "image (%s), %.2f to librsvg (%s)\n",
                name, size, vx::bench::Median(oursUs), vx::bench::Median(kitUs), vx::bench::Median(rsvgUs),
                kitRatio, vx::bench::Verdict(kitRatio <= IconTarget), rsvgRatio,
                vx::bench::Verdict(rsvgRatio <= IconTarget));
}

// ---- the collection of DrawingML shape images

std::string Gd(const std::string& name, const std::string& formula) {
    return "<gd name=\"" + name + "\" fmla=\"" + formula + "\"/>";
}
std::string Pt(const std::string& x, const std::string& y) {
    return "<pt x=\"" + x + "\" y=\"" + y + "\"/>";
}
std::string Move(const std::string& x, const std::string& y) {
    return "<moveTo>" + Pt(x, y) + "</moveTo>";
}
std::string Line(const std::string& x, const std::string& y) {
    return "<lnTo>" + Pt(x, y) + "</lnTo>";
}
std::string Arc(const std::string& wR, const std::string& hR, const std::string& st, const std::string& sw) {
    return "<arcTo wR=\"" + wR + "\" hR=\"" + hR + "\" stAng=\"" + st + "\" swAng=\"" + sw + "\"/>";
}

// An icon of 96 pixels, a little wider or taller by its number, with an adjust value of its own.
std::string ShapeElement(int number, const std::string& adjust, const std::string& guides,
                         const std::string& paths) {
    const int cx = 914400 + (number % 7) * 9144, cy = 914400 + (number % 5) * 9144;
    return "<DMLShape xmlns=\"urn:vesperan:shapes\"><spPr><xfrm><ext cx=\"" + std::to_string(cx) +
           "\" cy=\"" + std::to_string(cy) + "\"/></xfrm><custGeom><avLst>" + Gd("adj", "val " + adjust) +
           "</avLst><gdLst>" + guides + "</gdLst><pathLst>" + paths +
           "</pathLst></custGeom></spPr></DMLShape>";
}

// Five points on two radii, each point a chain of guides from the adjust value and the extent.
std::string Star(int number) {
    std::string guides = Gd("ri", "*/ wd2 adj 100000") + Gd("rhi", "*/ hd2 adj 100000"), commands;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i), angle = std::to_string((i * 36 + 270) % 360 * 60000);
        const bool outer = i % 2 == 0;
        guides += Gd("dx" + n, "cos " + std::string(outer ? "wd2" : "ri") + " " + angle) +
                  Gd("dy" + n, "sin " + std::string(outer ? "hd2" : "rhi") + " " + angle) +
                  Gd("x" + n, "+- hc dx" + n + " 0") + Gd("y" + n, "+- vc dy" + n + " 0");
        commands += i == 0 ? Move("x0", "y0") : Line("x" + n, "y" + n);
    }
    return ShapeElement(number, std::to_string(30000 + number % 40 * 500), guides,
                        "<path>" + commands + "<close/></path>");
}

// A rounded rectangle: the corner radius a share of the shorter side.
std::string RoundedBadge(int number) {
    const std::string guides = Gd("a", "pin 0 adj 50000") + Gd("rad", "*/ ss a 100000") +
                               Gd("x1", "+- r 0 rad") + Gd("y1", "+- b 0 rad");
    const std::string outline = Move("l", "rad") + Arc("rad", "rad", "cd2", "cd4") + Line("x1", "t") +
                                Arc("rad", "rad", "3cd4", "cd4") + Line("r", "y1") +
                                Arc("rad", "rad", "0", "cd4") + Line("rad", "b") +
                                Arc("rad", "rad", "cd4", "cd4") + "<close/>";
    return ShapeElement(number, std::to_string(10000 + number % 30 * 1000), guides,
                        "<path>" + outline + "</path>");
}

// An arrow to the right: the shaft's thickness and the head's length from the adjust value.
std::string Arrow(int number) {
    const std::string guides = Gd("dy", "*/ h adj 200000") + Gd("y1", "+- vc 0 dy") + Gd("y2", "+- vc dy 0") +
                               Gd("x1", "+- r 0 wd2") + Gd("xh", "*/ w 3 4");
    const std::string outline = Move("l", "y1") + Line("x1", "y1") + Line("x1", "t") + Line("r", "vc") +
                                Line("x1", "b") + Line("x1", "y2") + Line("l", "y2") + "<close/>";
    return ShapeElement(number, std::to_string(20000 + number % 50 * 600), guides,
                        "<path>" + outline + "</path>");
}

// A disc of four cubics with a bar across it, in a path of its own that is only stroked.
std::string BarredDisc(int number) {
    const std::string guides = Gd("kx", "*/ wd2 55228 100000") + Gd("ky", "*/ hd2 55228 100000") +
                               Gd("x1", "+- hc 0 kx") + Gd("x2", "+- hc kx 0") + Gd("y1", "+- vc 0 ky") +
                               Gd("y2", "+- vc ky 0") + Gd("bar", "*/ w adj 100000") +
                               Gd("bl", "+- hc 0 bar") + Gd("br", "+- hc bar 0");
    const auto cubic = [](const std::string& ax, const std::string& ay, const std::string& bx,
                          const std::string& by, const std::string& x, const std::string& y) {
        return "<cubicBezTo>" + Pt(ax, ay) + Pt(bx, by) + Pt(x, y) + "</cubicBezTo>";
    };
    const std::string disc = Move("hc", "t") + cubic("x2", "t", "r", "y1", "r", "vc") +
                             cubic("r", "y2", "x2", "b", "hc", "b") + cubic("x1", "b", "l", "y2", "l", "vc") +
                             cubic("l", "y1", "x1", "t", "hc", "t") + "<close/>";
    return ShapeElement(number, std::to_string(25000 + number % 20 * 500), guides,
                        "<path>" + disc + "</path><path fill=\"none\">" + Move("bl", "vc") +
                            Line("br", "vc") + "</path>");
}

std::string IconShapeXML(int number) {
    static const std::function<std::string(int)> kinds[] = {Star, RoundedBadge, Arrow, BarredDisc};
    return "<?xml version=\"1.0\"?><xml>" + kinds[number % 4](number) + "</xml>";
}

// The stored form of a collection of that many shape images, as the program saves it.
vx::TBytes StoredCollection(int count) {
    vx::TvxImageCollection source(nullptr);
    for (int i = 0; i < count; ++i) {
        const vx::IvxShapePtr shape = vx::ShapeFromXML(IconShapeXML(i));
        if (!shape || shape->GetIsEmpty()) std::abort();
        source.Items().Add(shape)->SetName("shape" + std::to_string(i));
    }
    vx::TBytesStream stream;
    source.SaveToStream(stream);
    return stream.Bytes();
}

void ReportCollection() {
    const vx::TBytes stored = StoredCollection(CollectionImages);
    std::vector<double> loadUs, drawUs, totalUs;
    int readImages = 0, inkedImages = 0;
    for (int run = 0; run <= CollectionRuns; ++run) {
        vx::TvxImageCollection collection(nullptr);
        vx::TBytesStream stream(stored);
        const auto start = std::chrono::steady_clock::now();
        collection.LoadFromStream(stream);
        const double loadMs = vx::bench::ElapsedMs(start);
        if (collection.Items().Count() != CollectionImages) std::abort();
        if (run == 0) { // the warm-up, which also checks that every image is read and draws
            for (int i = 0; i < CollectionImages; ++i) {
                vx::TvxImageCollectionItem* item = collection.Items().Items(i);
                auto bitmap = vx::TvxBitmap::CreateBitmap(vx::TvxBitmapType::btGUI);
                item->RenderToBitmap(*bitmap, CollectionSide, CollectionSide);
                readImages += item->Image().GetShape() ? 1 : 0;
                inkedImages += HasInk(*bitmap) ? 1 : 0;
            }
            continue;
        }
        const auto drawStart = std::chrono::steady_clock::now();
        for (int i = 0; i < CollectionImages; ++i) {
            auto bitmap = vx::TvxBitmap::CreateBitmap(vx::TvxBitmapType::btGUI);
            collection.Items().Items(i)->RenderToBitmap(*bitmap, CollectionSide, CollectionSide);
        }
        const double drawMs = vx::bench::ElapsedMs(drawStart);
        loadUs.push_back(loadMs * 1000 / CollectionImages);
        drawUs.push_back(drawMs * 1000 / CollectionImages);
        totalUs.push_back(loadUs.back() + drawUs.back());
    }
    const double total = vx::bench::Median(totalUs);
    std::printf("collection of %d DrawingML shape images (%zu KB stored), %d read as shapes, %d drawn with "
                "ink; per image: load "
                "%.1f us, draw at %d px %.1f us, both %.1f us (median of %d runs, target <= %.0f us: %s)\n",
                CollectionImages, stored.size() / 1024, readImages, inkedImages, vx::bench::Median(loadUs),
                CollectionSide, vx::bench::Median(drawUs), total, CollectionRuns, PerImageTargetUs,
                vx::bench::Verdict(total <= PerImageTargetUs));
}

} // namespace

int main() {
    vx::bench::StartKit();
    vx::bench::PrintLoadAverage();
    for (int size : {32, 64})
        for (const auto& [name, svg] : Icons)
            ReportIcon(name, svg, size);
    vx::bench::PrintLoadAverage();
    ReportCollection();
    vx::bench::PrintLoadAverage();
    return 0;
}
