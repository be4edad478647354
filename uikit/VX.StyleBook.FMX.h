#pragma once
// The kit's style book: the palette of colour resources and the kit's styles, compiled into the
// program from resources/styles and loaded into a style-book component (the main window's).

#include "toolkit/FMX.Styles.h"

#include <span>
#include <string>

namespace vx {

// The book in sections, split by the kit classes their styles are made of.
enum class TvxStyleBookSection {
    Palette,   // "_vx.resources": base colours, state colours (style-resource objects), plain brushes
    Plain,     // styles of toolkit objects and styled layouts, with fixed colours or none
    Selectors, // styles coloured from the palette through state selectors
    Glyphs,    // the button and combo box styles, which show their picture in a glyph
};

inline constexpr TvxStyleBookSection AllStyleBookSections[] = {
    TvxStyleBookSection::Palette, TvxStyleBookSection::Plain, TvxStyleBookSection::Selectors,
    TvxStyleBookSection::Glyphs};

// The style-book text of one section.
const char* StyleBookSectionText(TvxStyleBookSection section);
// The texts of the sections, joined in the order given.
std::string StyleBookText(std::span<const TvxStyleBookSection> sections);
// Replaces the book's styles with those of the sections (the whole book by default); the classes they
// name must be registered. Raises the reader's EParserError when a section cannot be read.
void LoadStyleBook(tk::TStyleBook& book,
                   std::span<const TvxStyleBookSection> sections = AllStyleBookSections);

} // namespace vx
