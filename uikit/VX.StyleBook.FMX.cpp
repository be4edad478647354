/*
 * Maps each style-book section to its text compiled into the program and joins the chosen sections
 * into one text that the book loads at once.
 */
#include "uikit/VX.StyleBook.FMX.h"

namespace vx {

extern const char* const StyleBookPaletteSource;
extern const char* const StyleBookPlainSource;
extern const char* const StyleBookSelectorsSource;
extern const char* const StyleBookGlyphsSource;

const char* StyleBookSectionText(TvxStyleBookSection section) {
    switch (section) {
    case TvxStyleBookSection::Palette:
        return StyleBookPaletteSource;
    case TvxStyleBookSection::Plain:
        return StyleBookPlainSource;
    case TvxStyleBookSection::Selectors:
        return StyleBookSelectorsSource;
    case TvxStyleBookSection::Glyphs:
        return StyleBookGlyphsSource;
    }
    // A value outside the enumeration gives an empty text.
    return "";
}

std::string StyleBookText(std::span<const TvxStyleBookSection> sections) {
    std::string text;
    for (TvxStyleBookSection section : sections) {
        text += StyleBookSectionText(section);
        // The newline keeps a section's last line from running into the next section's first.
        text += '\n';
    }
    return text;
}

void LoadStyleBook(tk::TStyleBook& book, std::span<const TvxStyleBookSection> sections) {
    book.LoadFromText(StyleBookText(sections));
}

} // namespace vx
