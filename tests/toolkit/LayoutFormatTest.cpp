// The layout format beyond plain values: events bound to named handlers, binary data and
// collections (gradient points).

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

using namespace tk;

namespace {

// Compares colours channel by channel, alpha included, each within the tolerance, so that painted
// pixels need not match exactly.
bool Near(TAlphaColor a, TAlphaColor b, int tolerance = 3) {
    return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
           std::abs(BlueOf(a) - BlueOf(b)) <= tolerance && std::abs(AlphaOf(a) - AlphaOf(b)) <= tolerance;
}

// Runs the read and returns the line of the EParserError it throws, or 0 when it completes; any
// other exception passes through to the test.
int ParserErrorLine(const std::function<void()>& read) {
    try {
        read();
    } catch (const EParserError& e) {
        return e.Line();
    }
    return 0;
}

// A form whose handlers are registered by name in its constructor, before LoadLayout binds a
// layout's event lines to them; the public counters record each call.
class TExportForm : public TForm {
  public:
    explicit TExportForm(TFmxObject* owner) : TForm(owner) {
        EventHandlers().Register("Button_DoExportClick", this, &TExportForm::Button_DoExportClick);
        EventHandlers().Register("FormClose", this, &TExportForm::FormClose);
        // A lambda registered as a std::function with the timer's signature, next to the
        // member-function handlers.
        EventHandlers().Register("Timer_Tick", std::function<void(TTimer*)>([this](TTimer*) { ++Ticks; }));
    }
    std::vector<TFmxObject*> Clicked;
    int Closed = 0, Ticks = 0;

  private:
    void Button_DoExportClick(TFmxObject* sender) { Clicked.push_back(sender); }
    void FormClose(TFmxObject*, TCloseAction& action) {
        ++Closed;
        // caNone keeps the form open; the test needs only that Close reaches this handler once.
        action = TCloseAction::caNone;
    }
};

// Button_Other names the same handler in lowercase, and the timer names the lambda handler.
const char* const ExportLayout = R"(object Form_Main: TForm
  ClientWidth = 200
  ClientHeight = 100
  OnClose = FormClose
  object Button_DoExport: TLayout
    Align = Bottom
    Height = 30
    OnClick = Button_DoExportClick
  end
  object Button_Other: TLayout
    onclick = button_doexportclick
  end
  object Timer_Refresh: TTimer
    Interval = 50
    OnTimer = Timer_Tick
  end
end
)";

} // namespace

TEST(LayoutEvents, LinesBindTheFormsNamedHandlers) {
    InitializeToolkit();
    TExportForm form(nullptr);
    form.LoadLayout(ExportLayout);
    auto* button = dynamic_cast<TControl*>(form.FindComponent("Button_DoExport"));
    auto* other = dynamic_cast<TControl*>(form.FindComponent("Button_Other"));
    auto* timer = dynamic_cast<TTimer*>(form.FindComponent("Timer_Refresh"));
    ASSERT_TRUE(button && other && timer);
    button->Click();
    other->Click(); // names match without regard to case
    EXPECT_EQ(form.Clicked, (std::vector<TFmxObject*>{button, other}));
    form.Close();
    EXPECT_EQ(form.Closed, 1);
    // The timer's handler is called directly, so nothing waits for the 50 ms interval.
    timer->OnTimer(timer);
    EXPECT_EQ(form.Ticks, 1);
    // Style copies do not carry the bindings of the original.
    std::unique_ptr<TFmxObject> copy(button->Clone(nullptr));
    EXPECT_FALSE(dynamic_cast<TControl&>(*copy).OnClick);
}

TEST(LayoutEvents, UnknownOrMistypedHandlersAreErrorsAtTheirLine) {
    InitializeToolkit();
    struct Case {
        const char* Layout;
        int Line;
    };
    // The second case binds a plain notify handler to a mouse event, and the third binds it to a
    // timer event, whose handler takes a TTimer*.
    const Case cases[] = {
        {"object F: TForm\n  object B: TLayout\n    OnClick = Button_Missing\n  end\nend\n", 3},
        {"object F: TForm\n  OnMouseDown = Button_DoExportClick\nend\n", 2}, // not a mouse event handler
        {"object F: TForm\n  object T: TTimer\n    OnTimer = Button_DoExportClick\n  end\nend\n", 3},
    };
    for (const Case& c : cases) {
        TExportForm form(nullptr);
        EXPECT_EQ(ParserErrorLine([&] { form.LoadLayout(c.Layout); }), c.Line) << c.Layout;
    }
    // A style book has no handlers at all.
    TStyleBook book(nullptr);
    EXPECT_EQ(ParserErrorLine([&] { book.LoadFromText("object s: TLayout\n\n  OnClick = Anything\nend\n"); }),
              3);
}

TEST(LayoutEvents, FramesBindTheirOwnHandlers) {
    InitializeToolkit();
    TFrame frame(nullptr);
    int entered = 0;
    // Registered on the frame itself, so both the frame's own line and its child's line bind to
    // it.
    frame.EventHandlers().Register("Row_MouseEnter", TNotifyEvent([&](TFmxObject*) { ++entered; }));
    frame.LoadLayout("object Frame_Row: TFrame\n  OnMouseEnter = Row_MouseEnter\n  object Check: TLayout\n"
                     "    OnMouseEnter = Row_MouseEnter\n  end\nend\n");
    frame.DoMouseEnter();
    dynamic_cast<TControl*>(frame.FindComponent("Check"))->DoMouseEnter();
    EXPECT_EQ(entered, 2);
}

TEST(LayoutBinary, HexDataAcrossLinesLoadsABitmapBrush) {
    InitializeToolkit();
    TBitmap source(2, 1);
    TBitmapData data;
    // Writes two known pixels into a 2×1 bitmap, whose PNG is then written out as hex text.
    ASSERT_TRUE(source.Map(TMapAccess::Write, data));
    data.SetPixel(0, 0, 0xFFFF0000);
    data.SetPixel(1, 0, 0xFF0000FF);
    source.Unmap(data);
    const vx::TBytes png = source.PngData();
    const std::string hex = BytesToHex(std::string(png.begin(), png.end()));
    // HexToBytes must read the braced hex back exactly before the layout depends on it.
    ASSERT_EQ(HexToBytes("{" + hex + "}"), std::string(png.begin(), png.end()));
    std::string lines;
    // Splits the hex into indented lines of 64 digits, to check that data spanning several lines
    // is joined.
    for (size_t i = 0; i < hex.size(); i += 64)
        lines += "      " + hex.substr(i, 64) + "\n";
    const std::string layout = "object F: TForm\n  ClientWidth = 40\n  ClientHeight = 20\n"
                               "  object Picture: TRectangle\n    Position.X = 10\n    Width = 20\n"
                               "    Height = 10\n    Stroke.Kind = None\n    Fill.Kind = Bitmap\n"
                               "    Fill.Bitmap.WrapMode = TileStretch\n    Fill.Bitmap.Bitmap.PNG = {\n" +
                               lines + "      }\n  end\nend\n";
    TForm form(nullptr);
    form.LoadLayout(layout);
    auto* picture = dynamic_cast<TRectangle*>(form.FindComponent("Picture"));
    ASSERT_TRUE(picture);
    const TBitmap& loaded = *picture->Fill()->Bitmap()->Bitmap();
    ASSERT_EQ(loaded.Width(), 2);
    EXPECT_EQ(loaded.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(loaded.Pixel(1, 0), 0xFF0000FFu);
    std::unique_ptr<TFmxObject> copy(picture->Clone(nullptr));
    EXPECT_EQ(dynamic_cast<TRectangle&>(*copy).Fill()->Bitmap()->Bitmap()->Bits(), loaded.Bits());

    TBitmap frame;
    form.PaintTo(frame);
    // The rectangle spans x 10 to 30, so the two-pixel image stretched over it gives pixel 12 the
    // first pixel's colour and pixel 27 the second's.
    EXPECT_TRUE(Near(frame.Pixel(12, 5), 0xFFFF0000, 8)); // left half of the stretched image
    EXPECT_TRUE(Near(frame.Pixel(27, 5), 0xFF0000FF, 8));
}

TEST(LayoutBinary, MalformedHexIsAnErrorAtThePropertysLine) {
    InitializeToolkit();
    for (const char* value : {"{ABC}", "{12 G4}", "{12", "1234"}) {
        TForm form(nullptr);
        const std::string layout =
            std::string("object F: TForm\n  object R: TRectangle\n    Fill.Bitmap.Bitmap.PNG = ") + value +
            "\n  end\nend\n";
        EXPECT_EQ(ParserErrorLine([&] { form.LoadLayout(layout); }), 3) << value;
    }
    // Called on its own, an odd digit count throws EPropertyError rather than a parser error.
    EXPECT_THROW(HexToBytes("{0}"), EPropertyError);
    EXPECT_EQ(HexToBytes("{}"), "");
    // Spaces and line breaks between bytes are skipped, and lowercase digits are read.
    EXPECT_EQ(HexToBytes("{ 0a FF\n10 }"), std::string("\x0a\xff\x10", 3));
}

TEST(LayoutGradient, PointsCollectionAndPositionsPaintAGradientThatStyleCopiesKeep) {
    InitializeToolkit();
    TStyleBook book(nullptr);
    // The items are written out of offset order.
    book.LoadFromText(R"(object bar: TLayout
  StyleName = 'gradientbarstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
    Stroke.Kind = None
    Fill.Kind = Gradient
    Fill.Gradient.StartPosition.X = 0
    Fill.Gradient.StartPosition.Y = 0.5
    Fill.Gradient.StopPosition.X = 1
    Fill.Gradient.StopPosition.Y = 0.5
    Fill.Gradient.Points = <
      item
        Color = claRed
        Offset = 0
      end
      item
        Offset = 1
        Color = claBlue
      end
      item
        Color = claLime
        Offset = 0.5
      end>
  end
end
)");
    auto* style =
        dynamic_cast<TRectangle*>(book.FindStyle("gradientbarstyle")->FindStyleResource("background"));
    ASSERT_TRUE(style);
    const TGradient& gradient = *style->Fill()->Gradient();
    // The loaded points come sorted by offset, whatever their order in the text.
    EXPECT_EQ(gradient.Points,
              (std::vector<TGradientPoint>{
                  {TAlphaColors::Red, 0}, {TAlphaColors::Lime, 0.5f}, {TAlphaColors::Blue, 1}}));
    EXPECT_EQ(gradient.StopPosition()->Point(), TPointF(1, 0.5f));

    // A styled control that takes the gradient bar style, so painting the form shows the style's
    // gradient.
    class TBar : public TStyledControl {
      public:
        using TStyledControl::TStyledControl;
        std::string GetDefaultStyleLookupName() const override { return "gradientbarstyle"; }
    };
    TForm form(nullptr);
    form.SetStyleBook(&book);
    // A width of 101 puts pixels 0, 50 and 100 at the gradient offsets 0, 0.5 and 1.
    form.SetClientSize({101, 10});
    auto* bar = new TBar(&form);
    bar->SetParent(&form);
    bar->SetAlign(TAlignLayout::Client);
    TBitmap frame;
    form.PaintTo(frame);
    EXPECT_TRUE(Near(frame.Pixel(0, 5), 0xFFFF0000, 12));
    EXPECT_TRUE(Near(frame.Pixel(50, 5), 0xFF00FF00, 12));
    EXPECT_TRUE(Near(frame.Pixel(100, 5), 0xFF0000FF, 12));
    // Pixel 25 lies at offset 0.25, half way between the first two points, so the tolerance is
    // wider.
    EXPECT_TRUE(Near(frame.Pixel(25, 5), 0xFF808000, 16)); // half way from red to lime
}

TEST(LayoutGradient, EmptyAndMalformedCollections) {
    InitializeToolkit();
    TForm form(nullptr);
    // An empty collection, "<>", loads as no points.
    form.LoadLayout("object F: TForm\n  object R: TRectangle\n    Fill.Gradient.Points = <>\n  end\nend\n");
    EXPECT_TRUE(dynamic_cast<TRectangle*>(form.FindComponent("R"))->Fill()->Gradient()->Points.empty());
    struct Case {
        const char* Items;
        int Line;
    };
    // Line 3 holds "Fill.Gradient.Points = ", the text follows; an "end" that closes nothing of the
    // collection is reported where the reader expected the next item.
    const Case cases[] = {
        {"<\n      Color = claRed\n", 4},                       // 'item' expected
        {"<\n      item\n        Offset = x\n      end>\n", 5}, // bad value inside an item
        {"<\n      item\n        Offset = 1\n", 7},             // R's end closed the item
        {"<\n      item\n      end\n", 6},                      // no '>' before R's end
        {"[]\n", 3},                                            // not a collection
    };
    for (const Case& c : cases) {
        TForm other(nullptr);
        const std::string layout =
            std::string("object F: TForm\n  object R: TRectangle\n    Fill.Gradient.Points = ") + c.Items +
            "  end\nend\n";
        EXPECT_EQ(ParserErrorLine([&] { other.LoadLayout(layout); }), c.Line) << c.Items;
    }
}

TEST(LayoutReferences, AFormNamesItsStyleBookWhoseStylesComeFromTheLayout) {
    InitializeToolkit();
    TForm form(nullptr);
    // StyleBook names a component declared after it in the text, so the reference must be resolved
    // once that object has been read.
    form.LoadLayout(R"(
object MainForm: TForm
  StyleBook = StyleBook_Main
  object StyleBook_Main: TStyleBook
    object card: TLayout
      StyleName = 'cardstyle'
      object background: TRectangle
        StyleName = 'background'
        Align = Contents
      end
    end
  end
end
)");
    auto* book = dynamic_cast<TStyleBook*>(form.FindComponent("StyleBook_Main"));
    ASSERT_TRUE(book);
    EXPECT_EQ(form.StyleBook(), book);
    ASSERT_TRUE(book->FindStyle("cardstyle"));
    EXPECT_TRUE(book->FindStyle("cardstyle")->FindStyleResource("background"));
}

TEST(LayoutReferences, AnUnknownOrMistypedComponentIsAnErrorAtItsLine) {
    InitializeToolkit();
    struct TCase {
        const char* Text;
        int Line;
    };
    const TCase cases[] = {
        {"object F: TForm\n  StyleBook = StyleBook_Missing\nend\n", 2},
        {"object F: TForm\n  object Box: TRectangle\n  end\n  StyleBook = Box\nend\n", 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TForm form(nullptr);
        try {
            form.LoadLayout(c.Text);
            ADD_FAILURE() << "no error";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Line(), c.Line);
        }
        // After a failed load the form is left with no style book.
        EXPECT_EQ(form.StyleBook(), nullptr);
    }
}
