#include "toolkit/FMX.TextEditor.h"

#include "toolkit/FMX.Platform.Qt.h"

#include "runtime/Utf.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tk {

using namespace qt;

// The text laid out in one line with the model's font; rebuilt when either changes.
struct TTextEditorLayout {
    std::string Source;
    TFont Font;
    QString Text;
    QTextLayout Layout;
    float Width = 0, Height = 0;

    bool Matches(const std::string& text, const TFont& font) const { return Source == text && Font == font; }
    void Build(const std::string& text, const TFont& font) {
        EnsureGuiApplication();
        Source = text;
        Font.Assign(&font);
        Text = ToQString(text);
        const QFont qfont = ToQFont(font);
        Layout.setText(Text);
        Layout.setFont(qfont);
        Layout.beginLayout();
        QTextLine line = Layout.createLine();
        line.setLineWidth(1e6);
        Layout.endLayout();
        Width = float(line.naturalTextWidth());
        Height = float(QFontMetricsF(qfont).height());
    }
    QTextLine Line() const { return Layout.lineAt(0); }
};

namespace {

enum class TCharClass { Space, Word, Other };

TCharClass ClassOf(QChar c) {
    if (c.isSpace()) return TCharClass::Space;
    if (c.isLetterOrNumber() || c == QChar('_') || c.isMark() || c.isSurrogate()) return TCharClass::Word;
    return TCharClass::Other;
}

bool Modifier(TShiftState shift, TShiftState which) {
    return (shift & which) != 0;
}

} // namespace

TTextEditor::TTextEditor(TControl& owner, TCustomEditModel& model) : FOwner(owner), FModel(model) {}

TTextEditor::~TTextEditor() = default;

const TTextEditorLayout& TTextEditor::Layout() const {
    if (!FLayout) FLayout = std::make_unique<TTextEditorLayout>();
    const std::string text = FModel.Text();
    const TFont& font = *FModel.TextSettings()->Font();
    if (!FLayout->Matches(text, font) || FLayout->Height == 0) FLayout->Build(text, font);
    return *FLayout;
}

void TTextEditor::SetContentRect(const TRectF& r) {
    if (r == FContentRect) return;
    FContentRect = r;
    UpdateCaretPoint();
}

float TTextEditor::TextWidth() const {
    return Layout().Width;
}

float TTextEditor::LineHeight() const {
    return Layout().Height;
}

float TTextEditor::PositionToX(int position) const {
    const TTextEditorLayout& layout = Layout();
    const QTextLine line = layout.Line();
    const float x =
        line.isValid() ? float(line.cursorToX(std::clamp(position, 0, int(layout.Text.size())))) : 0;
    return FContentRect.Left + x - FScrollX;
}

int TTextEditor::PositionAt(float x) const {
    const QTextLine line = Layout().Line();
    if (!line.isValid()) return 0;
    return line.xToCursor(x - FContentRect.Left + FScrollX, QTextLine::CursorBetweenCharacters);
}

std::pair<int, int> TTextEditor::WordAt(int position) const {
    const QString& text = Layout().Text;
    const int length = int(text.size());
    if (length == 0) return {0, 0};
    // A position past the end belongs to the last character's run.
    const int probe = std::clamp(position, 0, length - 1);
    const TCharClass kind = ClassOf(text[probe]);
    int start = probe, end = probe + 1;
    while (start > 0 && ClassOf(text[start - 1]) == kind)
        --start;
    while (end < length && ClassOf(text[end]) == kind)
        ++end;
    return {start, end};
}

// To the start of the next word: past the rest of this word, then past the spaces.
int TTextEditor::NextWordPosition(int position) const {
    const QString& text = Layout().Text;
    const int length = int(text.size());
    int p = std::clamp(position, 0, length);
    if (p < length && ClassOf(text[p]) != TCharClass::Space) {
        const TCharClass kind = ClassOf(text[p]);
        while (p < length && ClassOf(text[p]) == kind)
            ++p;
    }
    while (p < length && ClassOf(text[p]) == TCharClass::Space)
        ++p;
    return p;
}

// To the start of this word (or the previous one when already at a start).
int TTextEditor::PreviousWordPosition(int position) const {
    const QString& text = Layout().Text;
    int p = std::clamp(position, 0, int(text.size()));
    while (p > 0 && ClassOf(text[p - 1]) == TCharClass::Space)
        --p;
    if (p > 0) {
        const TCharClass kind = ClassOf(text[p - 1]);
        while (p > 0 && ClassOf(text[p - 1]) == kind)
            --p;
    }
    return p;
}

void TTextEditor::MoveCaret(int position, bool extend) {
    FModel.SetSelection(extend ? FModel.SelectionAnchor() : position, position);
}

bool TTextEditor::KeyDown(uint16_t key, char32_t keyChar, TShiftState shift) {
    const bool ctrl = Modifier(shift, ssCtrl | ssCommand);
    const bool alt = Modifier(shift, ssAlt);
    if (key != 0 && EditKey(key, shift)) return true;
    // Characters; Ctrl with Alt is AltGr on many keyboards and types too.
    if (keyChar >= 32 && keyChar != 127 && (!ctrl || alt)) {
        std::u32string one(1, keyChar);
        FModel.ReplaceSelection(vx::Utf32ToUtf8(one), true);
        return true;
    }
    return false;
}

// Navigation, deletion and the clipboard.
bool TTextEditor::EditKey(uint16_t key, TShiftState shift) {
    const bool ctrl = Modifier(shift, ssCtrl | ssCommand);
    const bool extend = Modifier(shift, ssShift);
    const QTextLayout& layout = Layout().Layout;
    const int caret = FModel.CaretPosition();
    const int length = FModel.TextLength();
    const bool selected = FModel.SelLength() > 0;
    switch (key) {
    case vk::Left:
        if (selected && !extend && !ctrl)
            MoveCaret(FModel.SelStart(), false);
        else
            MoveCaret(ctrl ? PreviousWordPosition(caret) : layout.previousCursorPosition(caret), extend);
        return true;
    case vk::Right:
        if (selected && !extend && !ctrl)
            MoveCaret(FModel.SelStart() + FModel.SelLength(), false);
        else
            MoveCaret(ctrl ? NextWordPosition(caret) : layout.nextCursorPosition(caret), extend);
        return true;
    case vk::Home:
        MoveCaret(0, extend);
        return true;
    case vk::End:
        MoveCaret(length, extend);
        return true;
    case vk::Back:
        if (FModel.ReadOnly()) return true;
        if (!selected)
            FModel.SetSelection(caret,
                                ctrl ? PreviousWordPosition(caret) : layout.previousCursorPosition(caret));
        FModel.ReplaceSelection("");
        return true;
    case vk::Delete:
        if (FModel.ReadOnly()) return true;
        if (extend && !ctrl) { // Shift+Delete cuts
            if (selected) SetClipboardText(FModel.SelText());
        } else if (!selected) {
            FModel.SetSelection(caret, ctrl ? NextWordPosition(caret) : layout.nextCursorPosition(caret));
        }
        FModel.ReplaceSelection("");
        return true;
    case vk::Insert:
        if (ctrl && selected) SetClipboardText(FModel.SelText());
        if (extend && !ctrl) FModel.ReplaceSelection(ClipboardText());
        return ctrl || extend;
    default:
        break;
    }
    if (!ctrl) return false;
    switch (key) {
    case 'A':
        FModel.SetSelection(0, length);
        return true;
    case 'C':
        if (selected) SetClipboardText(FModel.SelText());
        return true;
    case 'X':
        if (selected && !FModel.ReadOnly()) {
            SetClipboardText(FModel.SelText());
            FModel.ReplaceSelection("");
        }
        return true;
    case 'V':
        FModel.ReplaceSelection(ClipboardText());
        return true;
    case 'Z':
        FModel.Undo();
        return true;
    default:
        return false;
    }
}

void TTextEditor::MouseDown(TMouseButton button, TShiftState shift, float x, float) {
    if (button != TMouseButton::mbLeft) return;
    const int position = PositionAt(x);
    if (shift & ssDouble) {
        const auto [start, end] = WordAt(position);
        FModel.SetSelection(start, end);
        FSelecting = false;
        return;
    }
    MoveCaret(position, (shift & ssShift) != 0);
    FSelecting = true;
}

void TTextEditor::MouseMove(TShiftState, float x, float) {
    if (FSelecting) MoveCaret(PositionAt(x), true);
}

void TTextEditor::MouseUp(TMouseButton button, TShiftState, float, float) {
    if (button == TMouseButton::mbLeft) FSelecting = false;
}

bool TTextEditor::CaretVisible() const {
    return FOwner.IsFocused() || (FOwner.ParentControl() && FOwner.ParentControl()->IsFocused());
}

void TTextEditor::UpdateCaretPoint() {
    const TTextEditorLayout& layout = Layout();
    const QTextLine line = layout.Line();
    const float caretX = line.isValid() ? float(line.cursorToX(FModel.CaretPosition())) : 0;
    const float width = std::max(1.0f, FContentRect.Width() - 1);
    if (caretX - FScrollX > width) FScrollX = caretX - width;
    if (caretX < FScrollX) FScrollX = caretX;
    FScrollX = std::clamp(FScrollX, 0.0f, std::max(0.0f, layout.Width + 1 - width));
    const float x = FContentRect.Left + caretX - FScrollX;
    const float top = FContentRect.Top + (FContentRect.Height() - layout.Height) / 2;
    FCaretRect = TRectF(x, top, x + 1, top + layout.Height);
    FOwner.Repaint();
}

void TTextEditor::PaintSelection(TCanvas& canvas, float opacity) {
    if (FModel.SelLength() == 0) return;
    const float left = PositionToX(FModel.SelStart());
    const float right = PositionToX(FModel.SelStart() + FModel.SelLength());
    const TRectF caret = FCaretRect;
    TBrush brush(TBrushKind::Solid, FSelection);
    canvas.FillPath(TCanvas::RoundRectPath(TRectF(left, caret.Top, right, caret.Bottom), 0, 0, AllCorners,
                                           TCornerType::Round),
                    opacity, brush);
}

void TTextEditor::PaintText(TCanvas& canvas, float opacity) {
    const TTextEditorLayout& layout = Layout();
    if (layout.Text.isEmpty()) return;
    canvas.Font().Assign(FModel.TextSettings()->Font());
    canvas.Fill().SetKind(TBrushKind::Solid);
    canvas.Fill().SetColor(FForeground);
    if (Elided()) {
        canvas.FillText(FContentRect, ShownText(), false, opacity, TTextAlign::Leading, TTextAlign::Center);
        return;
    }
    const float left = FContentRect.Left - FScrollX;
    canvas.FillText(
        TRectF(left, FContentRect.Top, left + layout.Width + FContentRect.Width() + 2, FContentRect.Bottom),
        FModel.Text(), false, opacity, TTextAlign::Leading, TTextAlign::Center);
}

bool TTextEditor::Elided() const {
    return FModel.ElidesMiddle() && !CaretVisible() && Layout().Width > FContentRect.Width();
}

std::string TTextEditor::ShownText() const {
    if (!Elided()) return FModel.Text();
    const TFont& font = *FModel.TextSettings()->Font();
    const QFontMetricsF metrics(ToQFont(font));
    const qreal width = qreal(FContentRect.Width() / FontScale(font));
    // A path keeps its last part (the file name) whole when that fits: the ellipsis goes before it.
    const QString& text = Layout().Text;
    const qsizetype slash = text.lastIndexOf(QChar('/'));
    if (slash > 0) {
        const QString name = text.mid(slash);
        const qreal rest = width - metrics.horizontalAdvance(name);
        if (rest > metrics.horizontalAdvance(QString(QChar(0x2026))) * 4)
            return FromQString(metrics.elidedText(text.left(slash), Qt::ElideMiddle, rest) + name);
    }
    return FromQString(metrics.elidedText(text, Qt::ElideMiddle, width));
}

void TTextEditor::PaintCaret(TCanvas& canvas, float opacity) {
    if (!CaretVisible()) return;
    TBrush brush(TBrushKind::Solid, FCaret);
    canvas.FillPath(TCanvas::RoundRectPath(FCaretRect, 0, 0, AllCorners, TCornerType::Round), opacity, brush);
}

void TTextEditor::Paint(TCanvas& canvas, float opacity) {
    canvas.SaveState();
    canvas.IntersectClipRect(FContentRect);
    PaintSelection(canvas, opacity);
    PaintText(canvas, opacity);
    PaintCaret(canvas, opacity);
    canvas.RestoreState();
}

} // namespace tk
