// The edit's Qt side: the clipboard, and the model's text, which it counts, cuts and splices in
// UTF-16 code units as QString does.

#include "toolkit/FMX.Edit.h"
#include "toolkit/FMX.Platform.Qt.h"

#include "runtime/Utf.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace tk {

using namespace qt;

// ---------------------------------------------------------------- clipboard

void SetClipboardText(const std::string& text) {
    EnsureGuiApplication();
    QGuiApplication::clipboard()->setText(ToQString(text));
}

std::string ClipboardText() {
    EnsureGuiApplication();
    return FromQString(QGuiApplication::clipboard()->text());
}

// ---------------------------------------------------------------- the model's text

// One line: line breaks and other control characters go; the length limit cuts the rest.
std::string TCustomEditModel::FilterText(const std::string& text, int /*start*/, int length) {
    QString s = ToQString(text);
    s.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    std::string kept = FromQString(s);
    if (FMaxLength > 0) {
        const int room = std::max(0, FMaxLength - (TextLength() - length));
        kept.resize(vx::Utf8OffsetOfUtf16(kept, size_t(room))); // never inside a character
    }
    return kept;
}

int TCustomEditModel::TextLength() const {
    return int(ToQString(FText).size());
}

void TCustomEditModel::ReplaceSelection(const std::string& text, bool typing) {
    if (FReadOnly) return;
    QString all = ToQString(FText);
    const QString insert = ToQString(FilterText(text, FSelStart, FSelLength));
    if (insert.isEmpty() && FSelLength == 0) return;
    const bool continuesTyping =
        typing && FTyping && FSelLength == 0 && FCaretPosition == FTypingEnd && FUndo.Valid;
    if (!continuesTyping) FUndo = {FText, SelectionAnchor(), FCaretPosition, true};
    all.replace(FSelStart, FSelLength, insert);
    const int caret = FSelStart + int(insert.size());
    FTyping = typing;
    FTypingEnd = caret;
    ApplyEdit(FromQString(all), caret, caret);
}

std::string TCustomEditModel::SelText() const {
    return FromQString(ToQString(FText).mid(FSelStart, FSelLength));
}

} // namespace tk
