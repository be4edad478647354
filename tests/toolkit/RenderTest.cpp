/*
 * Off-screen checks of the painting layer: forms painted into bitmaps and back buffers, text
 * measurement, bitmap pixel layout and codecs, path flattening, dirty-area repaint and canvas
 * state. Pixels are compared exactly, or through Near with a per-channel tolerance where
 * antialiasing or a lossy codec shifts values. TwoBoxes gives the repaint tests a form whose
 * second box counts its paints, so that a repaint of a part of the form shows as an unchanged
 * count.
 */
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Styles.h"

#include "tests/support/AddChild.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tk;
using vx::test::AddChild;

namespace {

// Style 'cardstyle': a background rectangle with corner radius 8 filling the client, with the
// white text 'Vesperan' over it.
const char* const CardStyle = R"(
object card: TLayout
  StyleName = 'cardstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Client
    XRadius = 8
    YRadius = 8
    Fill.Color = xFF3A6DCE
    Stroke.Kind = None
  end
  object text: TText
    StyleName = 'text'
    Align = Client
    Text = 'Vesperan'
    TextSettings.Font.Size = 16
    TextSettings.FontColor = claWhite
  end
end
)";

// Picks up cardstyle through its default lookup name, so no style lookup has to be set on the
// control.
class TCard : public TStyledControl {
  public:
    explicit TCard(TFmxObject* owner) : TStyledControl(owner) {}
    std::string GetDefaultStyleLookupName() const override { return "cardstyle"; }
};

// Passes when every channel, alpha included, differs by at most the tolerance: 0xFF202020 against
// 0xFF232020 differs by 3 in red and passes at the default.
bool Near(TAlphaColor a, TAlphaColor b, int tolerance = 3) {
    return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
           std::abs(BlueOf(a) - BlueOf(b)) <= tolerance && std::abs(AlphaOf(a) - AlphaOf(b)) <= tolerance;
}

// A black form with two 40-point squares: a red one that the test changes and a blue one whose paints
// are counted.
struct TwoBoxes {
    explicit TwoBoxes(const TSizeF& clientSize) {
        InitializeToolkit();
        Form.SetClientSize(clientSize);
        Form.Fill()->SetColor(0xFF000000);
        // Only the paints of Still are counted; Changing is the one the tests alter.
        Still->OnPaint = [this](TFmxObject*, TCanvas&, const TRectF&) { ++StillPaints; };
    }
    TRectangle* AddBox(float x, TAlphaColor colour) {
        auto* box = AddChild<TRectangle>(&Form, {x, 10, 40, 40});
        box->Fill()->SetColor(colour);
        box->Stroke()->SetKind(TBrushKind::None);
        return box;
    }
    TForm Form{nullptr};
    // Changing spans 10..50 and Still 140..180, both from y 10 to 50; Form is declared first
    // because AddBox adds to it while these members are initialized.
    TRectangle* Changing = AddBox(10, 0xFFFF0000);
    TRectangle* Still = AddBox(140, 0xFF0000FF);
    int StillPaints = 0;
};

} // namespace

TEST(Render, StyledFormPaintsIntoAPngWithItsRoundedRectangleAndText) {
    InitializeToolkit();
    vx::test::TempDir dir;
    TStyleBook book(nullptr);
    book.LoadFromText(CardStyle);
    TForm form(nullptr);
    form.SetStyleBook(&book);
    form.SetClientSize({120, 60});
    form.Fill()->SetColor(0xFF202020);
    // The card spans 10..110 by 10..50 on the 120 x 60 client.
    auto* card = AddChild<TCard>(&form, {10, 10, 100, 40});

    TBitmap bitmap;
    // PaintTo paints the form into the bitmap without a window.
    form.PaintTo(bitmap);
    const std::string path = (dir / "form.png");
    bitmap.SaveToFile(path);
    TBitmap loaded;
    loaded.LoadFromFile(path);
    ASSERT_EQ(loaded.Width(), 120);
    ASSERT_EQ(loaded.Height(), 60);
    EXPECT_TRUE(Near(loaded.Pixel(2, 2), 0xFF202020));   // form background
    EXPECT_TRUE(Near(loaded.Pixel(14, 30), 0xFF3A6DCE)); // inside the rectangle, left of the text
    // The corner pixel passes if it is close to the background, within 40, or if it is at least
    // not the fill colour.
    EXPECT_TRUE(Near(loaded.Pixel(11, 11), 0xFF202020, 40) || !Near(loaded.Pixel(11, 11), 0xFF3A6DCE));
    // rounded: the very corner is not fully the fill colour

    TText* text = nullptr;
    ASSERT_TRUE(card->FindStyleResource("text", text));
    const std::string family = ResolvedFontFamily(*text->TextSettings()->Font());
    EXPECT_FALSE(family.empty());
    // The resolved family must be DejaVu Sans, which the test expects the font lookup to choose.
    EXPECT_EQ(family, "DejaVu Sans");
    // A large rectangle without wrapping gives the natural one-line extent.
    const TRectF extent =
        MeasureText("Vesperan", *text->TextSettings()->Font(), TRectF(0, 0, 1000, 1000), false);
    EXPECT_GT(extent.Width(), 30);
    EXPECT_GT(extent.Height(), 10);
}

TEST(Render, TextWrapsWithinTheWidthAndTrimsWithAnEllipsis) {
    TFont font;
    // The width of the text on one line, in a rectangle wide enough not to wrap.
    const TRectF one = MeasureText("alpha beta gamma delta", font, TRectF(0, 0, 1000, 0), false);
    // The same text, wrapped to half that width.
    const TRectF wrapped =
        MeasureText("alpha beta gamma delta", font, TRectF(0, 0, one.Width() / 2, 0), true);
    // The 0.5 allows for rounding of the measured width.
    EXPECT_LE(wrapped.Width(), one.Width() / 2 + 0.5f);
    // More than 1.5 line heights means the text wrapped onto at least two lines.
    EXPECT_GT(wrapped.Height(), one.Height() * 1.5f);
    // No wrapping, one line high and half wide: trimming by character must keep the width in
    // bounds.
    const TRectF trimmed =
        MeasureText("alpha beta gamma delta", font, TRectF(0, 0, one.Width() / 2, one.Height()), false,
                    TTextAlign::Leading, TTextAlign::Leading, TTextTrimming::Character);
    EXPECT_LE(trimmed.Width(), one.Width() / 2 + 0.5f);
    const TRectF centred =
        MeasureText("ab", font, TRectF(0, 0, 200, 100), false, TTextAlign::Center, TTextAlign::Center);
    EXPECT_NEAR((centred.Left + centred.Right) / 2, 100, 0.5);
    EXPECT_NEAR((centred.Top + centred.Bottom) / 2, 50, 0.5);
}

TEST(Bitmap, MapGivesPremultipliedBgraAndCodecsRoundTrip) {
    vx::test::TempDir dir;
    TBitmap bitmap(4, 2);
    // MakeColor takes red, green, blue and alpha here, as the test's comment says.
    bitmap.Clear(MakeColor(255, 0, 0, 128)); // half-transparent red
    TBitmapData data;
    ASSERT_TRUE(bitmap.Map(TMapAccess::Read, data));
    // The pitch is 4 pixels times 4 bytes, 16 bytes a row, with no padding.
    EXPECT_EQ(data.Pitch, 16);
    EXPECT_EQ(data.PixelFormat, TPixelFormat::BGRA);
    // Row 1, the second row, so that a wrong pitch would show.
    const uint8_t* px = data.GetScanline(1);
    EXPECT_EQ(px[0], 0);   // blue
    // Premultiplied: 255 × 128 / 255 gives 128.
    EXPECT_EQ(px[2], 128); // red, premultiplied
    EXPECT_EQ(px[3], 128); // alpha
    bitmap.Unmap(data);
    // Each format writes and reads back an opaque 8 x 8 bitmap; the tolerance of 8 allows for
    // lossy JPEG.
    for (const char* ext : {".png", ".bmp", ".jpg", ".gif", ".tiff"}) {
        const std::string path = (dir / (std::string("b") + ext));
        TBitmap opaque(8, 8);
        opaque.Clear(0xFF00FF00);
        opaque.SaveToFile(path);
        TBitmap back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.Width(), 8) << ext;
        EXPECT_TRUE(Near(back.Pixel(3, 3), 0xFF00FF00, 8)) << ext;
    }
    TBitmap none;
    // Loading a file that does not exist raises EBitmapLoadingFailed.
    EXPECT_THROW(none.LoadFromFile((dir / "missing.png")), EBitmapLoadingFailed);
}

TEST(Bitmap, ClearSetsEveryPixelOfAnySize) {
    // Odd and uneven sizes, down to a single pixel, so that every row and column is checked.
    for (const auto& [width, height] : {std::pair{1, 1}, {5, 3}, {7, 9}, {33, 17}}) {
        TBitmap bitmap(width, height);
        bitmap.Clear(MakeColor(255, 0, 0, 128));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(bitmap.Pixel(x, y), MakeColor(255, 0, 0, 128))
                    << width << "x" << height << " at " << x << "," << y;
        // Clear(0) must set every pixel to zero, alpha included.
        bitmap.Clear(0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(bitmap.Pixel(x, y), 0u) << width << "x" << height << " at " << x << "," << y;
    }
}

TEST(PathData, QuadraticStoredAsCubicAndFlattenedWithBreaks) {
    TPathData path;
    path.MoveTo({0, 0});
    // The quadratic is stored as a cubic: entry 1 is the first control point, marked CurveTo,
    // entry 2 the second, entry 3 the end point and entry 4 the close.
    path.QuadCurveTo({5, 10}, {10, 0});
    path.ClosePath();
    path.AddRectangle(TRectF(20, 20, 30, 30));
    EXPECT_EQ(path.Points()[1].Kind, TPathPointKind::CurveTo);
    EXPECT_EQ(path.Points()[3].Point, TPointF(10, 0));
    EXPECT_EQ(path.Points()[4].Kind, TPathPointKind::Close);
    // 0.25 is the flattening tolerance.
    const TPolygon polygon = path.FlattenToPolygon(0.25f);
    // A break point separates the closed curve from the rectangle in the polygon.
    EXPECT_NE(std::find(polygon.begin(), polygon.end(), PolygonPointBreak), polygon.end());
    EXPECT_EQ(polygon.back(), TPointF(20, 20)); // the closed rectangle returns to its start
    TPathData copy;
    // Round trip through the textual path data must give the same points.
    copy.SetData(path.Data());
    EXPECT_EQ(copy.Points(), path.Points());
    // A malformed coordinate 'x' raises EPropertyError.
    EXPECT_THROW(copy.SetData("M 0 0 L x"), EPropertyError);
}

// A curve through a point far out is as long as a float can say, or longer: it takes the most steps.
TEST(PathData, AnEndlesslyLongCurveFlattensInTheMostSteps) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* Name;
        TPointF Control;
        size_t Points;
    } cases[] = {
        {"short", {0.5f, 0}, 1 + 1},
        {"long", {1e30f, 0}, 1 + 256},
        {"infinite", {inf, 0}, 1 + 256},
        {"not a number", {std::nanf(""), 0}, 1 + 1},
    };
    for (const auto& c : cases) {
        TPathData path;
        path.MoveTo({0, 0});
        // Start and end meet at the origin, so only the control point sets the curve's length.
        path.CurveTo(c.Control, {0, 0}, {0, 0});
        EXPECT_EQ(path.FlattenToPolygon(0.25f).size(), c.Points) << c.Name;
    }
}

TEST(Render, AChangeRepaintsOnlyItsDirtyAreaAndAMoveClearsTheOldPlace) {
    TwoBoxes boxes({200, 100});
    TForm& form = boxes.Form;
    // The first paint covers the whole form, so Still is painted once.
    form.PaintWindow();
    ASSERT_EQ(boxes.StillPaints, 1);

    boxes.Changing->Fill()->SetColor(0xFF00FF00);
    EXPECT_TRUE(form.NeedsRepaint());
    EXPECT_FALSE(form.NeedsFullRepaint());
    // (30, 30) lies inside Changing.
    EXPECT_TRUE(form.DirtyRect().Contains({30, 30}));
    EXPECT_FALSE(form.DirtyRect().IntersectsWith(boxes.Still->AbsoluteRect()));
    form.PaintWindow();
    EXPECT_EQ(boxes.StillPaints, 1); // outside the dirty area: not painted again
    EXPECT_EQ(form.BackBuffer()->Pixel(30, 30), 0xFF00FF00u);
    EXPECT_EQ(form.BackBuffer()->Pixel(160, 30), 0xFF0000FFu);

    // The box moves from 10..50 to 70..110: the dirty area must cover both places but not Still at
    // 140.
    boxes.Changing->Position()->SetX(70);
    form.PaintWindow();
    // (20, 30) lies in the old place, which must be painted with the form's black again.
    EXPECT_EQ(form.BackBuffer()->Pixel(20, 30), 0xFF000000u); // the old place shows the form again
    EXPECT_EQ(form.BackBuffer()->Pixel(90, 30), 0xFF00FF00u);
    EXPECT_EQ(boxes.StillPaints, 1);
}

// The buffer is rounded up to whole pixels once; a later change must not take the rounding for a new
// size and repaint everything.
TEST(Render, AFractionalClientSizeGetsAWholePixelBufferAndLaterChangesStayPartial) {
    // 200.5 x 100.25 rounds up to a 201 x 101 buffer.
    TwoBoxes boxes({200.5f, 100.25f});
    TForm& form = boxes.Form;
    form.PaintWindow();
    ASSERT_EQ(form.BackBuffer()->Width(), 201);
    ASSERT_EQ(form.BackBuffer()->Height(), 101);
    // (200, 100) is the last column and row, which exist only through the rounding up.
    EXPECT_EQ(form.BackBuffer()->Pixel(200, 100), 0xFF000000u); // the rounded-up edge is painted too
    ASSERT_EQ(boxes.StillPaints, 1);

    boxes.Changing->Fill()->SetColor(0xFF00FF00);
    form.PaintWindow();
    EXPECT_EQ(form.BackBuffer()->Pixel(30, 30), 0xFF00FF00u);
    EXPECT_EQ(boxes.StillPaints, 1);
    // The buffer keeps its width after the partial repaint.
    EXPECT_EQ(form.BackBuffer()->Width(), 201);
}

TEST(Render, ARoundedRectangleWithSomeSidesStrokedFollowsItsRoundedCorners) {
    InitializeToolkit();
    TForm form(nullptr);
    form.SetClientSize({60, 40});
    form.Fill()->SetColor(0xFFFFFFFF);
    auto* tab = AddChild<TRectangle>(&form, {0, 0, 60, 40});
    tab->SetXRadius(12);
    tab->SetYRadius(12);
    tab->Fill()->SetKind(TBrushKind::None);
    tab->Stroke()->SetColor(0xFF000000);
    tab->Stroke()->SetThickness(4);
    // Only the bottom and left sides are stroked.
    tab->SetSides(sdBottom | sdLeft);
    TBitmap bitmap;
    form.PaintTo(bitmap);
    // (1, 38) lies outside the bottom-left arc of radius 12, so the stroke does not reach it.
    EXPECT_EQ(bitmap.Pixel(1, 38), 0xFFFFFFFFu);             // the rounded corner leaves its square tip empty
    // A tolerance of 60 allows for antialiasing of the 4-point stroke.
    EXPECT_TRUE(Near(bitmap.Pixel(30, 39), 0xFF000000, 60)); // the bottom side
    EXPECT_TRUE(Near(bitmap.Pixel(0, 20), 0xFF000000, 60));  // the left side
    EXPECT_EQ(bitmap.Pixel(30, 1), 0xFFFFFFFFu);             // no top side
    EXPECT_EQ(bitmap.Pixel(59, 20), 0xFFFFFFFFu);            // no right side
}

TEST(Render, FractionalFontSizesKeepTheirFraction) {
    InitializeToolkit();
    TFont small, larger;
    small.SetSize(9.0f);
    larger.SetSize(9.4f);
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const TRectF a = MeasureText(text, small, TRectF(0, 0, 1000, 0), false);
    const TRectF b = MeasureText(text, larger, TRectF(0, 0, 1000, 0), false);
    // The ratio must be within 0.005 of 9.4 / 9.0, about 1.044, so a size rounded to 9 would give
    // 1.0 and fail.
    EXPECT_NEAR(b.Width() / a.Width(), 9.4f / 9.0f, 0.005f);
    EXPECT_NEAR(b.Height() / a.Height(), 9.4f / 9.0f, 0.005f);

    // Painted text covers what was measured: ink reaches near the measured right end, not past it.
    TBitmap bitmap(int(b.Width()) + 20, int(b.Height()) + 4);
    bitmap.Clear(0xFFFFFFFF);
    TCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Font().SetSize(9.4f);
    canvas.Fill().SetColor(0xFF000000);
    canvas.FillText(TRectF(0, 0, float(bitmap.Width()), float(bitmap.Height())), text, false, 1,
                    TTextAlign::Leading, TTextAlign::Leading);
    canvas.EndScene();
    int rightmostInk = -1;
    for (int x = 0; x < bitmap.Width(); ++x)
        for (int y = 0; y < bitmap.Height(); ++y)
            if ((bitmap.Pixel(x, y) & 0xFF) < 0x80) rightmostInk = x;
    // The ink ends within 6 pixels of the measured width and at most 1 past its ceiling.
    EXPECT_GT(rightmostInk, int(b.Width()) - 6);
    EXPECT_LE(rightmostInk, int(std::ceil(b.Width())) + 1);
}

TEST(Render, TheDirtyAreaOfAShapeCoversItsShadow) {
    InitializeToolkit();
    TForm form(nullptr);
    form.SetClientSize({200, 200});
    auto* card = AddChild<TRectangle>(&form, {40, 40, 40, 40});
    // The form owns the shadow; its parent is the card, whose shape it shadows.
    auto* shadow = new TShadowEffect(&form);
    shadow->SetParent(card);
    shadow->SetDistance(20);
    shadow->SetDirection(45);
    shadow->SetSoftness(0.5f);
    form.PaintWindow();
    card->Fill()->SetColor(0xFF00FF00);
    EXPECT_FALSE(form.NeedsFullRepaint());
    // The card ends at 80; a distance of 20 at 45 degrees shifts the shadow about 14 on each axis,
    // and the point is 4 further into the softened edge.
    EXPECT_TRUE(form.DirtyRect().Contains({80 + 14 + 4, 80 + 14 + 4})); // the far corner of the shadow
}

// Fill, stroke and font come back to what each save held, whichever of the nested levels changed
// them (a level that changed nothing need not have copied them).
TEST(Render, RestoringTheCanvasStateBringsBackFillStrokeAndFontOfEachLevel) {
    InitializeToolkit();
    // Level n's look; nothing is read between the saves, as reading opens the state to change.
    const auto change = [](TCanvas& canvas, int level) {
        // Each level gets its own fill colour, stroke colour and font size, so each restore can be
        // told apart.
        canvas.Fill().SetColor(0xFF000010 + TAlphaColor(level));
        canvas.Stroke().SetColor(0xFF001000 + TAlphaColor(level));
        canvas.Font().SetSize(20.0f + float(level));
    };
    const auto expectLook = [](TCanvas& canvas, int level) {
        EXPECT_EQ(canvas.Fill().Color(), 0xFF000010 + TAlphaColor(level));
        EXPECT_EQ(canvas.Stroke().Color(), 0xFF001000 + TAlphaColor(level));
        EXPECT_EQ(canvas.Font().Size(), 20.0f + float(level));
    };
    struct TCase {
        const char* Name;
        bool ChangeOuter, ChangeInner;
    };
    const TCase cases[] = {
        {"neither", false, false}, {"outer", true, false}, {"inner", false, true}, {"both", true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap(8, 8);
        TCanvas& canvas = bitmap.Canvas();
        ASSERT_TRUE(canvas.BeginScene());
        // Level 0's look, set before any save.
        change(canvas, 0);
        canvas.SaveState();
        if (c.ChangeOuter) change(canvas, 1);
        canvas.SaveState();
        if (c.ChangeInner) change(canvas, 2);
        // After the inner restore, the look is the outer level's: 1 if the outer changed it, else
        // 0.
        canvas.RestoreState();
        {
            SCOPED_TRACE("inner restored");
            expectLook(canvas, c.ChangeOuter ? 1 : 0);
        }
        canvas.RestoreState();
        {
            SCOPED_TRACE("outer restored");
            expectLook(canvas, 0);
        }
        canvas.EndScene();
    }
}

// Under a matrix that flattens the plane there is no pixel grid: the rectangle stays as it is.
// A paint handler that raises leaves neither a saved canvas state nor the control's painting canvas
// behind: the canvas is as before the pass, and the controls ask their scene for one again.
TEST(Render, APaintHandlerThatRaisesRestoresTheCanvasAndLetsItGo) {
    InitializeToolkit();
    TBitmap bitmap(16, 16);
    TCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    const TMatrix before = TMatrix::CreateTranslation(1, 2);
    // A translation that the failed pass must leave in place.
    canvas.SetMatrix(before);
    TControl root(nullptr);
    root.SetBounds(0, 0, 16, 16);
    auto* child = AddChild<TControl>(&root, {4, 4, 8, 8});
    // The child's paint handler raises during the pass.
    child->OnPaint = [](TFmxObject*, TCanvas&, const TRectF&) { throw std::runtime_error("paint failed"); };
    // The exception comes out of PaintTree.
    EXPECT_THROW(root.PaintTree(canvas), std::runtime_error);
    EXPECT_EQ(canvas.Matrix(), before);
    // Neither control keeps the canvas once the pass is left by the exception.
    EXPECT_EQ(child->Canvas(), nullptr);
    EXPECT_EQ(root.Canvas(), nullptr);
    canvas.EndScene();
}

TEST(Render, AlignToPixelKeepsARectangleUnderASingularMatrix) {
    TBitmap bitmap(8, 8);
    TCanvas& canvas = bitmap.Canvas();
    // At scale 2 a device pixel is 0.5 units: 0.3 maps to 0.6, which rounds to 1 and back to 0.5,
    // and 2.2 maps to 4.4, which rounds to 4 and back to 2.
    canvas.SetMatrix(TMatrix::CreateScaling(2, 2));
    EXPECT_EQ(canvas.AlignToPixel(TRectF(0.3f, 0.3f, 2.2f, 2.2f)), TRectF(0.5f, 0.5f, 2, 2));
    // A zero x scale flattens the plane, so the matrix has no inverse and the rectangle comes back
    // unchanged.
    canvas.SetMatrix(TMatrix::CreateScaling(0, 2) * TMatrix::CreateTranslation(5, 5));
    EXPECT_EQ(canvas.AlignToPixel(TRectF(0.3f, 0.3f, 2.2f, 2.2f)), TRectF(0.3f, 0.3f, 2.2f, 2.2f));
}
