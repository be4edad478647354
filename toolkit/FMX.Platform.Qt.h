#pragma once
// Private to the toolkit: the Qt side shared by its units. Includes Qt, so no public header may
// include it.

#include "toolkit/FMX.Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTransform>

namespace tk::qt {

// Makes the QApplication when none exists yet (fonts, windows and dialogs need it).
void EnsureGuiApplication();

inline QString ToQString(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string FromQString(const QString& s) {
    return s.toUtf8().toStdString();
}
inline QColor ToQColor(TAlphaColor c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c), AlphaOf(c));
}
inline QTransform ToQTransform(const TMatrix& m) {
    return QTransform(m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
}
// The Qt font has a whole pixel size; text of a fractional size is laid out and painted with it in
// a space scaled by FontScale (9.4 pixels: 9 scaled by 1.044).
QFont ToQFont(const TFont& font);
float FontScale(const TFont& font);

// The lines of the text as the canvas breaks them within the width: each paragraph ('\n') starts a
// line, a line breaks at a word boundary, or inside a word too long for the width; no width: the
// paragraphs whole.
QStringList WrapLines(const QString& text, const QFont& font, qreal width);

// A QImage over the bitmap's own pixels (no copy); valid while the bitmap keeps its size.
QImage WrapBitmap(TBitmap& bitmap);
QImage WrapBitmap(const TBitmap& bitmap);
// Copies the image into the bitmap (converted to premultiplied ARGB32).
void ImageToBitmap(const QImage& image, TBitmap& bitmap);

} // namespace tk::qt
