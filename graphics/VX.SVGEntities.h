#pragma once
// The entities an SVG document declares in its internal subset, for the gate (graphics/VX.SVGGate.h), and
// the references in its text replaced as the parser hands them on. Illustrator declares its namespaces
// so (<!ENTITY ns_svg "http://www.w3.org/2000/svg">) and older versions its styles: such an entity, whose
// literal value holds no markup and no reference, expands to its value and nothing more. Any other kind
// is refused: a parameter entity, an external one (SYSTEM, PUBLIC), a value holding "&", "%" or "<" (a
// reference in a value is how entities nest and multiply). What the references expand to is counted,
// in the document and the documents embedded in it together: one large entity referenced many times
// costs the renderer its whole expansion.

#include "graphics/VX.SVGGate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vx {

class TvxSVGEntities {
  public:
    // expanded: the characters references have expanded to so far, shared with the embedded documents.
    explicit TvxSVGEntities(int64_t& expanded) : FExpanded(expanded) {}

    // Reads one declaration of text from pos, just after "<!ENTITY", up to its ">".
    TvxSVGVerdict Declare(std::string_view text, size_t& pos);

    // Text with references replaced; false once the expansions pass MaxSVGEntityExpansion (out is then
    // cut short).
    bool Unescape(std::string_view raw, std::string& out);
    // Counts what the references of text expand to without replacing them; false past the cap.
    bool Expand(std::string_view text);
    // Characters as the text layout sees them: code points, a reference (where references are read: not
    // in a CDATA section) counting as what it stands for.
    int64_t Characters(std::string_view text, bool references) const;

  private:
    struct TEntity {
        std::string_view Value;
        int64_t Characters;
    };
    // A reference at the start of text (at its "&"): its length, 0 when it is none that parses. A
    // declared entity gives its value, a predefined entity or a character reference its character.
    size_t Reference(std::string_view text, const TEntity*& entity, std::string& character) const;
    bool Count(const TEntity& entity);

    std::unordered_map<std::string_view, TEntity> FDeclared;
    int64_t& FExpanded;
};

} // namespace vx
