#pragma once
// A column header with the kit's whole style book in a form on the test clock, driven through the
// form's own mouse dispatch.

#include "StyleBookTestSupport.h"
#include "tests/support/AddChild.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.Header.FMX.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Timers.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::test {

struct HeaderFixture : ::testing::Test {
    void SetUp() override {
        InitializeBookClasses();
        InitializeButtons();
        InitializeHeader();
        LoadStyleBook(Book);
        tk::SetClock([this] { return Now; });
        Form->SetStyleBook(&Book);
        Form->SetClientSize({420, 60});
        Header = AddHeader(Form.get(), 0, 0, 400);
        for (const char* text : {"Name", "Size", "Type", "Date"})
            Header->AddColumn(text, 80);
        Paint();
    }
    void TearDown() override {
        Form.reset();
        tk::TFmxObject::FreeReleasedObjects();
        tk::SetClock(nullptr);
        SwitchTo(TvxInterfaceColorType::icLight);
    }
    TvxHeader* AddHeader(tk::TFmxObject* parent, float x, float y, float width) {
        auto* header = AddChild<TvxHeader>(parent, {x, y, width, 24});
        return header;
    }
    // One paint pass: styles apply and their triggers settle.
    void Paint() {
        tk::TBitmap shot;
        Form->PaintTo(shot);
    }
    TvxHeaderColumn* Column(int index) const { return Header->GetHeaderColumn(index); }
    // The centre of a column in form coordinates.
    tk::TPointF CentreOf(const TvxHeaderColumn* column) const {
        return column->LocalToAbsolute({column->Width() / 2, column->Height() / 2});
    }
    std::string Order() const {
        std::string out;
        for (int i = 0; i < Header->Count(); ++i)
            out += (i ? "," : "") + Column(i)->Text();
        return out;
    }
    // Name, Size, Type, Date again.
    void RestoreOrder() {
        const char* names[] = {"Name", "Size", "Type", "Date"};
        for (int place = 0; place < 4; ++place)
            for (int i = place; i < Header->Count(); ++i)
                if (Column(i)->Text() == names[place]) Header->MoveColumn(i, place);
    }
    void Move(float x, float y, tk::TShiftState shift = 0) { Form->MouseMove(shift, x, y); }
    void Down(float x, float y) { Form->MouseDown(tk::TMouseButton::mbLeft, tk::ssLeft, x, y); }
    void Up(float x, float y) { Form->MouseUp(tk::TMouseButton::mbLeft, 0, x, y); }
    // A press, moves with the button held in steps of at most 5 pixels, and the release; then long
    // enough for the next press to count.
    void Drag(tk::TPointF from, tk::TPointF to, bool release = true) {
        Move(from.X, from.Y);
        Down(from.X, from.Y);
        const int steps = std::max(1, int(std::ceil(std::abs(to.X - from.X) / 5)));
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            Move(from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t, tk::ssLeft);
            Advance(tk::TAnimation::TimerInterval);
        }
        if (!release) return;
        Up(to.X, to.Y);
        Advance(400);
    }
    void ClickAt(tk::TPointF p) { Drag(p, p); }
    void ClickColumn(int index) { ClickAt(CentreOf(Column(index))); }
    void RightClickAt(tk::TPointF p) {
        Move(p.X, p.Y);
        Form->MouseDown(tk::TMouseButton::mbRight, tk::ssRight, p.X, p.Y);
        Form->MouseUp(tk::TMouseButton::mbRight, 0, p.X, p.Y);
    }
    // Moves the clock on in timer steps, firing the animation timer at each.
    void Advance(double ms) {
        for (double done = 0; done < ms; done += tk::TAnimation::TimerInterval) {
            Now += tk::TAnimation::TimerInterval;
            tk::TTimer::ProcessTimers();
        }
    }

    double Now = 10000;
    tk::TStyleBook Book{nullptr};
    std::unique_ptr<tk::TForm> Form{new tk::TForm(nullptr)};
    TvxHeader* Header = nullptr;
};

} // namespace vx::test
