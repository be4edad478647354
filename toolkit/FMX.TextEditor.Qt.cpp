// The editor's Qt side: the text laid out in one line with QTextLayout, its grapheme clusters and
// their classes, and everything measured on that layout (positions, words, cursor steps, the caret's
// scrolling, selection runs, elision).

#include "toolkit/FMX.Platform.Qt.h"
#include "toolkit/FMX.TextEditor.h"

#include "runtime/Utf.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tk {

using namespace qt;

namespace {

enum class TCharClass { Space, Word, Other };

// A cluster is what the user sees as one character; its first code point decides its class.
// Pictographs (emoji, flags) count as word characters, as letters do.
TCharClass ClassOf(char32_t base) {
    if (QChar::isSpace(base)) return TCharClass::Space;
    if (QChar::isLetterOrNumber(base) || base == U'_' || QChar::isMark(base) ||
        QChar::category(base) == QChar::Symbol_Other)
        return TCharClass::Word;
    return TCharClass::Other;
}

// One grapheme cluster of the text: [Start, End) in UTF-16 units.
struct TCluster {
    int Start, End;
    TCharClass Kind;
};

std::vector<TCluster> ClustersOf(const QString& text) {
    std::vector<TCluster> clusters;
    const std::u16string_view units(QStringView(text).utf16(), size_t(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int start = 0, end = int(finder.toNextBoundary()); end > start;
         start = end, end = int(finder.toNextBoundary()))
        clusters.push_back({start, end, ClassOf(vx::Utf16CodePointAt(units, size_t(start)))});
    return clusters;
}

} // namespace

// The text laid out in one line with the model's font; rebuilt when either changes.
struct TTextEditorLayout {
    std::string Source;
    TFont Font;
    QString Text;
    QTextLayout Layout;
    std::vector<TCluster> Clusters;
    float Width = 0, Height = 0;

    bool Matches(const std::string& text, const TFont& font) const { return Source == text && Font == font; }
    void Build(const std::string& text, const TFont& font) {
        EnsureGuiApplication();
        Source = text;
        Font.Assign(&font);
        Text = ToQString(text);
        Clusters = ClustersOf(Text);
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
    int ClusterCount() const { return int(Clusters.size()); }
    // The cluster holding a position (a position inside one belongs to it); the count at the end.
    int ClusterAt(int position) const {
        const auto after = std::upper_bound(Clusters.begin(), Clusters.end(), position,
                                            [](int p, const TCluster& c) { return p < c.Start; });
        if (after == Clusters.begin()) return 0;
        const auto at = std::prev(after);
        return position < at->End ? int(at - Clusters.begin()) : int(after - Clusters.begin());
    }
    // Where cluster `index` starts; the text's length past the last.
    int StartOf(int index) const {
        return index < ClusterCount() ? Clusters[size_t(index)].Start : int(Text.size());
    }
    TCharClass KindOf(int index) const { return Clusters[size_t(index)].Kind; }
};

namespace {

bool Modifier(TShiftState shift, TShiftState which) {
    return (shift & which) != 0;
}

} // namespace

// Here, where the layout that the editor owns is complete.
TTextEditor::TTextEditor(TControl& owner, TCustomEditModel& model) : FOwner(owner), FModel(model) {}

TTextEditor::~TTextEditor() = default;

const TTextEditorLayout& TTextEditor::Layout() const {
    if (!FLayout) FLayout = std::make_unique<TTextEditorLayout>();
    const std::string text = FModel.Text();
    const TFont& font = *FModel.TextSettings()->Font();
    if (!FLayout->Matches(text, font) || FLayout->Height == 0) FLayout->Build(text, font);
    return *FLayout;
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

// The cluster boundary drawn nearest to x. The layout's own answer is not used: inside a cluster
// drawn with several glyphs it names positions far away (the text's end inside an emoji sequence).
int TTextEditor::PositionAt(float x) const {
    const TTextEditorLayout& layout = Layout();
    const QTextLine line = layout.Line();
    if (!line.isValid()) return 0;
    const double wanted = x - FContentRect.Left + FScrollX;
    int nearest = 0;
    double distance = std::abs(line.cursorToX(0) - wanted);
    for (const TCluster& cluster : layout.Clusters)
        if (const double d = std::abs(line.cursorToX(cluster.End) - wanted); d < distance) {
            distance = d;
            nearest = cluster.End;
        }
    return nearest;
}

std::pair<int, int> TTextEditor::WordAt(int position) const {
    const TTextEditorLayout& layout = Layout();
    const int count = layout.ClusterCount();
    if (count == 0) return {0, 0};
    // A position past the end belongs to the last cluster's run.
    const int probe = std::min(layout.ClusterAt(std::max(position, 0)), count - 1);
    const TCharClass kind = layout.KindOf(probe);
    int first = probe, last = probe + 1;
    while (first > 0 && layout.KindOf(first - 1) == kind)
        --first;
    while (last < count && layout.KindOf(last) == kind)
        ++last;
    return {layout.StartOf(first), layout.StartOf(last)};
}

// To the start of the next word: past the rest of this word, then past the spaces.
int TTextEditor::NextWordPosition(int position) const {
    const TTextEditorLayout& layout = Layout();
    const int count = layout.ClusterCount();
    int i = layout.ClusterAt(std::max(position, 0));
    if (i < count && layout.KindOf(i) != TCharClass::Space) {
        const TCharClass kind = layout.KindOf(i);
        while (i < count && layout.KindOf(i) == kind)
            ++i;
    }
    while (i < count && layout.KindOf(i) == TCharClass::Space)
        ++i;
    return layout.StartOf(i);
}

// To the start of this word (or the previous one when already at a start).
int TTextEditor::PreviousWordPosition(int position) const {
    const TTextEditorLayout& layout = Layout();
    // The clusters that begin before the position: one the caret stands inside counts as before it.
    int i = position <= 0 ? 0 : layout.ClusterAt(position - 1) + 1;
    i = std::min(i, layout.ClusterCount());
    while (i > 0 && layout.KindOf(i - 1) == TCharClass::Space)
        --i;
    if (i > 0) {
        const TCharClass kind = layout.KindOf(i - 1);
        while (i > 0 && layout.KindOf(i - 1) == kind)
            --i;
    }
    return layout.StartOf(i);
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

std::vector<TRectF> TTextEditor::SelectionRects() const {
    std::vector<TRectF> rects;
    const int start = FModel.SelStart(), length = FModel.SelLength();
    const QTextLine line = Layout().Line();
    if (length == 0 || !line.isValid()) return rects;
    const float origin = FContentRect.Left - FScrollX;
    for (const QGlyphRun& run : line.glyphRuns(start, length)) {
        const QRectF r = run.boundingRect();
        rects.emplace_back(origin + float(r.left()), FCaretRect.Top, origin + float(r.right()),
                           FCaretRect.Bottom);
    }
    // Nothing drawn is selected (a zero-width character): the span between the ends.
    if (rects.empty()) {
        const auto [left, right] = std::minmax(PositionToX(start), PositionToX(start + length));
        rects.emplace_back(left, FCaretRect.Top, right, FCaretRect.Bottom);
    }
    return rects;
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

} // namespace tk
