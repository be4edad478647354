/*
 * Reads a document's internal entity declarations and measures what referring to them costs.
 * Declare parses one declaration from pos (name, quoted value, closing '>') and keeps a plain
 * value under its name, giving every other kind a verdict other than Accepted. Reference decodes
 * one reference that starts at an ampersand into either a character or a kept entity. Unescape and
 * Expand add each kept value's bytes to one running total, failing once it passes
 * MaxSVGEntityExpansion, and Characters counts code points with an entity standing for its value's
 * count.
 */
#include "graphics/VX.SVGEntities.h"

#include "runtime/Utf.h"

#include <cstdlib>

namespace vx {

using namespace std::string_view_literals;

namespace {

using TVerdict = TvxSVGVerdict;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Letters, digits and "_-.:" of ASCII, and every byte of a character beyond it.
bool IsNameCharacter(char c) {
    const auto u = uint8_t(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.' || c == ':';
}

// Digits, '-' and '.' may continue a name but never begin one.
bool IsNameStart(char c) {
    return IsNameCharacter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

// A run that begins with a character no name may start with gives empty, so "1ab" yields no name.
std::string_view NameAt(std::string_view text, size_t pos) {
    size_t end = pos;
    while (end < text.size() && IsNameCharacter(text[end]))
        ++end;
    const std::string_view name = text.substr(pos, end - pos);
    return !name.empty() && IsNameStart(name[0]) ? name : std::string_view();
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two bytes of "é"
// count 1.
int64_t CodePoints(std::string_view text) {
    int64_t count = 0;
    for (const char c : text)
        count += (uint8_t(c) & 0xC0) != 0x80;
    return count;
}

constexpr std::pair<std::string_view, char> Predefined[] = {
    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};

// The character a predefined entity or a character reference names (without "&" and ";"); empty when
// it is neither.
std::string CharacterOf(std::string_view name) {
    std::string out;
    for (const auto& [entity, character] : Predefined)
        if (name == entity) return std::string(1, character);
    if (name.size() < 2 || name[0] != '#') return out;
    // "#x41" reads as hexadecimal and "#65" as decimal, and both give "A".
    const bool hex = name[1] == 'x';
    const std::string digits(name.substr(hex ? 2 : 1));
    char* end = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    // "#x" (no digits), trailing characters such as "#12a", or a code above U+10FFFF give empty.
    if (digits.empty() || *end != '\0' || code > 0x10FFFF) return out;
    AppendUtf8(out, char32_t(code));
    return out;
}

} // namespace

TvxSVGVerdict TvxSVGEntities::Declare(std::string_view text, size_t& pos) {
    const auto skipSpaces = [&] {
        const size_t start = pos;
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        return pos > start;
    };
    skipSpaces();
    // A '%' where the name belongs returns at once, with pos left on the '%'.
    if (pos < text.size() && text[pos] == '%') return TVerdict::EntityDeclaration; // a parameter entity
    const std::string_view name = NameAt(text, pos);
    pos += name.size();
    if (name.empty() || !skipSpaces() || pos >= text.size()) return TVerdict::Malformed;
    const char quote = text[pos];
    if (quote != '"' && quote != '\'') {
        // Without a quote, only SYSTEM or PUBLIC escapes Malformed, and pos is not moved past the
        // keyword.
        const std::string_view keyword = text.substr(pos, 6);
        return keyword == "SYSTEM"sv || keyword == "PUBLIC"sv ? TVerdict::EntityDeclaration
                                                              : TVerdict::Malformed;
    }
    const size_t close = text.find(quote, pos + 1);
    if (close == std::string_view::npos) return TVerdict::Malformed;
    const std::string_view value = text.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    skipSpaces();
    if (pos >= text.size() || text[pos] != '>') return TVerdict::Malformed;
    ++pos;
    // A value that holds a reference or markup is not kept, so a kept value expands to itself
    // alone and Count needs no recursion.
    if (value.find_first_of("&%<"sv) != std::string_view::npos) return TVerdict::EntityDeclaration;
    // The parser keeps the first of two declarations, the renderer the last; the predefined ones are
    // its own.
    if (!CharacterOf(name).empty() || FDeclared.count(name)) return TVerdict::EntityDeclaration;
    // The limit only stops new names, because a repeated name has already returned.
    if (FDeclared.size() >= size_t(MaxSVGEntities)) return TVerdict::EntitiesTooLarge;
    FDeclared.emplace(name, TEntity{value, CodePoints(value)});
    return TVerdict::Accepted;
}

// text starts at the '&'. Returns the reference's length with '&' and ';', or 0 when there is
// nothing to expand: "&amp;x" gives 5 with character "&".
size_t TvxSVGEntities::Reference(std::string_view text, const TEntity*& entity,
                                 std::string& character) const {
    entity = nullptr;
    if (text.size() > 1 && text[1] == '#') {
        // Only the first 12 bytes are searched for ';', which bounds the digits read.
        const size_t semicolon = text.substr(0, 12).find(';');
        if (semicolon == std::string_view::npos) return 0;
        character = CharacterOf(text.substr(1, semicolon - 1));
        return character.empty() ? 0 : semicolon + 1;
    }
    const std::string_view name = NameAt(text, 1);
    if (name.empty() || name.size() + 1 >= text.size() || text[name.size() + 1] != ';') return 0;
    character = CharacterOf(name);
    if (character.empty()) {
        const auto found = FDeclared.find(name);
        if (found == FDeclared.end()) return 0; // undefined: the parser does not expand it
        entity = &found->second;
    }
    return name.size() + 2;
}

// The total never resets, so it grows across every Unescape and Expand call on this object.
bool TvxSVGEntities::Count(const TEntity& entity) {
    FExpanded += int64_t(entity.Value.size());
    return FExpanded <= MaxSVGEntityExpansion;
}

bool TvxSVGEntities::Unescape(std::string_view raw, std::string& out) {
    out.reserve(raw.size());
    const TEntity* entity = nullptr;
    std::string character;
    for (size_t i = 0; i < raw.size();) {
        const size_t length = raw[i] == '&' ? Reference(raw.substr(i), entity, character) : 0;
        if (length == 0) {
            // A lone '&' or an unknown reference is copied as it stands.
            out += raw[i++];
            continue;
        }
        i += length;
        if (!entity) {
            out += character;
        } else {
            if (!Count(*entity)) return false;
            out += entity->Value;
        }
    }
    return true;
}

bool TvxSVGEntities::Expand(std::string_view text) {
    // With nothing declared, no reference can add to the total.
    if (FDeclared.empty()) return true;
    const TEntity* entity = nullptr;
    std::string character;
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1))
        if (Reference(text.substr(at), entity, character) > 0 && entity && !Count(*entity)) return false;
    return true;
}

// With references false, '&' is an ordinary character.
int64_t TvxSVGEntities::Characters(std::string_view text, bool references) const {
    int64_t count = 0;
    const TEntity* entity = nullptr;
    std::string character;
    for (size_t i = 0; i < text.size(); ++i) {
        if (references && text[i] == '&') {
            const size_t length = Reference(text.substr(i), entity, character);
            if (length > 0) {
                // A declared entity counts as its value's code points and any other reference as
                // 1, so "&lt;" counts 1.
                count += entity ? entity->Characters : 1;
                i += length - 1;
                continue;
            }
            // An undefined entity: one character, as a predefined one.
            const size_t semicolon = text.substr(i, 12).find(';');
            // Jumps to the ';' (within 12 bytes), so the ++count below counts the whole reference
            // as one.
            if (semicolon != std::string_view::npos) i += semicolon;
        } else if ((uint8_t(text[i]) & 0xC0) == 0x80) {
            // Continuation bytes add nothing, so each character counts once.
            continue;
        }
        ++count;
    }
    return count;
}

} // namespace vx
