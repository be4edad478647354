#include "graphics/VX.SVGGate.h"

#include "graphics/VX.CSSEscapes.h"
#include "graphics/VX.DataURL.h"
#include "graphics/VX.FontSignature.h"
#include "graphics/VX.ImageHeader.h"
#include "graphics/VX.SVGCost.h"
#include "graphics/VX.SVGEntities.h"

#include "runtime/Utf.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace vx {

using namespace std::string_view_literals;

namespace {

using TVerdict = TvxSVGVerdict;

// The namespace and the older one that parsers still know.
constexpr std::string_view XIncludeNamespaces[] = {"http://www.w3.org/2001/XInclude",
                                                   "http://www.w3.org/2003/XInclude"};

// What the document and the documents embedded in it have used up together.
struct TBudget {
    double TextCost = 0; // as it stands in the text, each element once

    int64_t ImagePixels = 0;
    int64_t FontBytes = 0;
    int64_t EntityCharacters = 0; // what references have expanded to
    // What the documents embedded since the last look cost to draw.
    TvxSVGCost Embedded;
};

TVerdict CheckDocument(std::string_view text, int nesting, TBudget& budget, TvxSVGCost& cost);

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsXMLText(std::string_view bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) bytes.remove_prefix(3);
    bytes = Trimmed(bytes);
    return !bytes.empty() && bytes.front() == '<';
}

TVerdict CheckImage(const TvxDataURL& url, TBudget& budget) {
    TvxDataURLDecoder decoder(url);
    const TvxImageHeader header = ReadImageHeader(decoder);
    if (!header.Readable()) return TVerdict::UnreadableEmbeddedData;
    if (header.Width > MaxSVGImageSide || header.Height > MaxSVGImageSide) return TVerdict::ImageTooLarge;
    budget.ImagePixels += header.DecodedPixels;
    budget.Embedded.ImagePixels += double(header.DecodedPixels); // drawn wherever its element is
    return budget.ImagePixels > MaxSVGImagePixels ? TVerdict::ImagesTooLarge : TVerdict::Accepted;
}

// Counted by its bytes as the payload's length gives them (three for every four characters of base64),
// not decoded: nothing reads a font but for its first bytes.
TVerdict CheckFont(const TvxDataURL& url, TBudget& budget) {
    budget.FontBytes += int64_t(url.Base64 ? url.Payload.size() / 4 * 3 : url.Payload.size());
    return budget.FontBytes > MaxSVGFontBytes ? TVerdict::FontsTooLarge : TVerdict::Accepted;
}

// Judged by its bytes, not by the media type it claims. A font is let through only in a style sheet,
// where the renderer does not take it for an image.
TVerdict CheckEmbedded(std::string_view urlText, int nesting, TBudget& budget, bool styleSheet) {
    const auto url = ParseDataURL(urlText);
    if (!url) return TVerdict::Accepted; // no data: nothing a renderer could load
    uint8_t head[ImageSignatureBytes];
    TvxDataURLDecoder decoder(*url);
    size_t count = 0;
    while (count < sizeof head && decoder.Next(head[count]))
        ++count;
    if (count == 0) return TVerdict::Accepted;
    if (ImageFormatOf(head, count) != TvxImageFormat::Unknown) return CheckImage(*url, budget);
    if (styleSheet && IsFontData(head, count)) return CheckFont(*url, budget);
    if (!IsXMLText(std::string_view(reinterpret_cast<const char*>(head), count)))
        return TVerdict::UnreadableEmbeddedData;
    if (nesting >= MaxSVGNesting) return TVerdict::NestedTooDeep;
    TvxSVGCost cost;
    const TVerdict verdict = CheckDocument(DecodeDataURL(*url), nesting + 1, budget, cost);
    budget.Embedded.Add(cost);
    return verdict;
}

bool EndsURLStart(char c) {
    return IsSpace(c) || c == '(' || c == '"' || c == '\'' || c == ',' || c == ';' || c == ':';
}

// The URL starting at `start`: inside url(...) or quotes up to their end, else the rest of the text.
std::string_view URLAt(std::string_view text, size_t start) {
    size_t before = start;
    while (before > 0 && IsSpace(text[before - 1]))
        --before;
    const char opener = before > 0 ? text[before - 1] : '\0';
    const char closer = opener == '(' ? ')' : (opener == '"' || opener == '\'') ? opener : '\0';
    const size_t end = closer ? text.find(closer, start) : std::string_view::npos;
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Every "data:" that begins a URL (not "metadata:"), in attribute values and style sheets alike. The
// search goes on after each URL, not inside it: what a URL holds is judged as its own document.
TVerdict CheckDataURLs(std::string_view text, int nesting, TBudget& budget, bool styleSheet = false) {
    if (text.size() < 5) return TVerdict::Accepted; // no room for "data:": most values are numbers or colours
    for (size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        if (colon < 4 || strncasecmp(text.data() + colon - 4, "data", 4) != 0) continue;
        const size_t start = colon - 4;
        if (start > 0 && !EndsURLStart(text[start - 1])) continue;
        const std::string_view url = URLAt(text, start);
        const TVerdict verdict = CheckEmbedded(url, nesting, budget, styleSheet);
        if (verdict != TVerdict::Accepted) return verdict;
        colon = start + url.size() - 1;
    }
    return TVerdict::Accepted;
}

// Only encodings in which markup is ASCII, so that what the gate reads is what the parser reads.
bool ReadableEncoding(std::string_view declaration) {
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return true;
    const size_t open = declaration.find_first_of("\"'", at);
    if (open == std::string_view::npos) return false;
    const size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view name = declaration.substr(open + 1, close - open - 1);
    for (std::string_view whole : {"utf-8", "utf8", "us-ascii", "ascii", "latin1"})
        if (SameTextAscii(name, whole)) return true;
    return StartsWithTextAscii(name, "iso-8859-") || StartsWithTextAscii(name, "windows-125");
}

// One pass over the markup. Only what the checks need is tracked: inside a text element, inside a
// style sheet.
class TScanner {
  public:
    TScanner(std::string_view text, int nesting, TBudget& budget)
        : FText(text), FNesting(nesting), FBudget(budget), FEntities(budget.EntityCharacters) {}

    TVerdict Run() {
        while (FPos < FText.size()) {
            const size_t open = FText.find('<', FPos);
            const size_t end = open == std::string_view::npos ? FText.size() : open;
            if (TVerdict v = CharacterData(FText.substr(FPos, end - FPos), true); v != TVerdict::Accepted)
                return v;
            FPos = end;
            if (open == std::string_view::npos) break;
            if (TVerdict v = Markup(); v != TVerdict::Accepted) return v;
        }
        return CostVerdict();
    }

    // Once the whole document is read.
    TvxSVGCost Cost;

  private:
    TVerdict CostVerdict() {
        EndTextRun();
        FCost.Total(Cost);
        if (FCost.BadKernel()) return TVerdict::BadConvolutionKernel;
        if (FCost.MostOctaves() > MaxSVGTurbulenceOctaves) return TVerdict::TooManyOctaves;
        if (Cost.Elements > MaxSVGElementInstances) return TVerdict::TooManyInstances;
        if (Cost.LongestPath > MaxSVGPathSegments || Cost.MostPathPairs() > MaxSVGSegmentPairs)
            return TVerdict::PathTooLong;
        if (Cost.PathSegments > MaxSVGSegments || Cost.SegmentPairs() > MaxSVGSegmentPairs)
            return TVerdict::PathsTooComplex;
        if (Cost.FilterPasses > MaxSVGFilterCost) return TVerdict::TooManyFilters;
        if (Cost.Dashes() > MaxSVGDashes) return TVerdict::TooManyDashes;
        if (Cost.ViewFontSize > MaxSVGTextToView * FCost.ViewSide()) return TVerdict::TextTooLarge;
        if (Cost.TextCost(FCost.ViewSide()) > MaxSVGTextCost) return TVerdict::TextTooLong;
        if (Cost.Depth > MaxSVGDrawingDepth || Cost.LayerDepth > MaxSVGLayerDepth)
            return TVerdict::ReferencesTooDeep;
        if (Cost.CompositedLayers() > MaxSVGLayers) return TVerdict::TooManyLayers;
        if (Cost.ImagePixels > MaxSVGImageDrawnPixels) return TVerdict::TooManyImageDraws;
        return TVerdict::Accepted;
    }

    // Hands what embedded documents cost to the element that shows them.
    TVerdict Embedding(TVerdict verdict) {
        if (FBudget.Embedded.Elements == 0 && FBudget.Embedded.ImagePixels == 0)
            return verdict; // no document or image embedded since
        FCost.Embedded(FBudget.Embedded);
        FBudget.Embedded = {};
        return verdict;
    }

    std::string_view Rest() const { return FText.substr(FPos); }

    // Character data, comments and sections between two tags are one run to the renderer.
    TVerdict CharacterData(std::string_view data, bool references) {
        const bool escaped = references && data.find('&') != std::string_view::npos;
        // The parser hands every reference on expanded, also where nothing is drawn.
        if (escaped && !FInStyle && !FEntities.Expand(data)) return TVerdict::EntitiesTooLarge;
        if (FTextDepth > 0) {
            const double characters = double(FEntities.Characters(data, references));
            FCost.Characters(characters);
            const double run = FTextRun + characters;
            const double runStart = FTextRun == 0 && characters > 0 ? SVGTextRunWeight : 0;
            FBudget.TextCost +=
                runStart + characters + (run * run - FTextRun * FTextRun) / SVGTextRunSquaresPerCharacter;
            FTextRun = run;
            if (FBudget.TextCost > MaxSVGTextCost) return TVerdict::TextTooLong;
        }
        if (!FInStyle) return TVerdict::Accepted;
        // The style sheet as the parser hands it on: a reference may spell out "data:".
        std::string unescaped;
        if (escaped && !FEntities.Unescape(data, unescaped)) return TVerdict::EntitiesTooLarge;
        const std::string_view text = escaped ? std::string_view(unescaped) : data;
        // And as its parser reads it.
        const bool css = text.find('\\') != std::string_view::npos;
        const std::string cssText = css ? CSSUnescaped(text) : std::string();
        const std::string_view sheet = css ? std::string_view(cssText) : text;
        FCost.StyleSheet(sheet);
        return Embedding(CheckDataURLs(sheet, FNesting, FBudget, true));
    }

    void EndTextRun() {
        if (FTextRun > 0) FCost.TextRun(FTextRun);
        FTextRun = 0;
    }

    // Moves past the terminator; false when there is none.
    bool SkipPast(std::string_view terminator, std::string_view* content = nullptr) {
        const size_t end = FText.find(terminator, FPos);
        if (end == std::string_view::npos) return false;
        if (content) *content = FText.substr(FPos, end - FPos);
        FPos = end + terminator.size();
        return true;
    }

    // By the byte after "<" first: most markup is tags.
    TVerdict Markup() {
        const std::string_view rest = Rest();
        const char kind = rest.size() > 1 ? rest[1] : '\0';
        if (kind != '!' && kind != '?') return kind == '/' ? EndTag() : StartTag();
        if (StartsWith(rest, "<!--"sv)) return SkipPast("-->"sv) ? TVerdict::Accepted : TVerdict::Malformed;
        if (StartsWith(rest, "<![CDATA["sv)) {
            FPos += 9;
            std::string_view content;
            if (!SkipPast("]]>"sv, &content)) return TVerdict::Malformed;
            return CharacterData(content, false);
        }
        if (StartsWith(rest, "<!DOCTYPE"sv)) return DocumentType();
        if (StartsWith(rest, "<!"sv)) return TVerdict::EntityDeclaration;
        return ProcessingInstruction();
    }

    // Without an internal subset no entity can be declared (external ones are never loaded).
    TVerdict DocumentType() {
        char quote = '\0';
        for (++FPos; FPos < FText.size(); ++FPos) {
            const char c = FText[FPos];
            if (quote) {
                if (c == quote) quote = '\0';
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++FPos;
                if (TVerdict v = InternalSubset(); v != TVerdict::Accepted) return v;
                SkipSpaces();
                if (!StartsWith(Rest(), ">"sv)) return TVerdict::Malformed;
                ++FPos;
                return TVerdict::Accepted;
            } else if (c == '>') {
                ++FPos;
                return TVerdict::Accepted;
            }
        }
        return TVerdict::Malformed;
    }

    // Comments, attribute list declarations and internal entities up to "]". A parameter entity
    // reference, a default attribute the text does not show (a default or fixed value of anything but a
    // namespace declaration, which the gate checks here as it checks those in tags), an entity that is
    // not a literal of plain text or any other declaration is refused.
    TVerdict InternalSubset() {
        for (;;) {
            SkipSpaces();
            const std::string_view rest = Rest();
            if (rest.empty()) return TVerdict::Malformed;
            if (rest[0] == ']') {
                ++FPos;
                return TVerdict::Accepted;
            }
            if (StartsWith(rest, "<!--"sv)) {
                if (!SkipPast("-->"sv)) return TVerdict::Malformed;
            } else if (StartsWith(rest, "<!ATTLIST"sv) && rest.size() > 9 && IsSpace(rest[9])) {
                FPos += 9;
                if (TVerdict v = AttributeListDeclaration(); v != TVerdict::Accepted) return v;
            } else if (StartsWith(rest, "<!ENTITY"sv) && rest.size() > 8 && IsSpace(rest[8])) {
                FPos += 8;
                if (TVerdict v = FEntities.Declare(FText, FPos); v != TVerdict::Accepted) return v;
            } else {
                return TVerdict::EntityDeclaration;
            }
        }
    }

    // After "<!ATTLIST": an element name, then (name, type, default) for each attribute, up to ">".
    TVerdict AttributeListDeclaration() {
        SkipSpaces();
        if (DeclarationWord().empty()) return TVerdict::Malformed;
        for (;;) {
            SkipSpaces();
            if (FPos >= FText.size()) return TVerdict::Malformed;
            if (FText[FPos] == '>') {
                ++FPos;
                return TVerdict::Accepted;
            }
            const std::string_view name = DeclarationWord();
            SkipSpaces();
            if (name.empty() || !SkipAttributeType()) return TVerdict::Malformed;
            SkipSpaces();
            if (FPos >= FText.size()) return TVerdict::Malformed;
            const std::string_view keyword = FText[FPos] == '#' ? DeclarationWord() : std::string_view();
            if (keyword == "#REQUIRED"sv || keyword == "#IMPLIED"sv) continue;
            if (!keyword.empty() && keyword != "#FIXED"sv) return TVerdict::Malformed;
            SkipSpaces();
            if (FPos >= FText.size() || (FText[FPos] != '"' && FText[FPos] != '\''))
                return TVerdict::Malformed;
            const std::string_view quote = FText.substr(FPos++, 1);
            std::string_view value;
            if (!SkipPast(quote, &value)) return TVerdict::Malformed;
            const bool namespaceDeclaration =
                name == "xmlns"sv || (StartsWith(name, "xmlns:"sv) && name.size() > 6);
            // A reference in a default value could name an entity the subset does not declare.
            if (!namespaceDeclaration || value.find_first_of("&%<"sv) != std::string_view::npos)
                return TVerdict::EntityDeclaration;
            for (std::string_view xinclude : XIncludeNamespaces)
                if (Trimmed(value) == xinclude) return TVerdict::XInclude;
        }
    }

    // A name or a keyword of a declaration: up to a space, ">", a quote or a parenthesis.
    std::string_view DeclarationWord() {
        const size_t start = FPos;
        while (FPos < FText.size() && !IsSpace(FText[FPos]) && FText[FPos] != '>' && FText[FPos] != '"' &&
               FText[FPos] != '\'' && FText[FPos] != '(' && FText[FPos] != '%')
            ++FPos;
        return FText.substr(start, FPos - start);
    }

    // CDATA, ID ..., an enumeration "(a|b)" or "NOTATION (a|b)".
    bool SkipAttributeType() {
        const std::string_view type = FPos < FText.size() && FText[FPos] == '(' ? ""sv : DeclarationWord();
        if (!type.empty() && type != "NOTATION"sv)
            return type.find_first_of("()|"sv) == std::string_view::npos;
        SkipSpaces();
        if (FPos >= FText.size() || FText[FPos] != '(') return false;
        return SkipPast(")"sv);
    }

    TVerdict ProcessingInstruction() {
        FPos += 2;
        std::string_view content;
        if (!SkipPast("?>"sv, &content)) return TVerdict::Malformed;
        if (StartsWith(content, "xml"sv) && (content.size() == 3 || IsSpace(content[3])))
            return ReadableEncoding(content) ? TVerdict::Accepted : TVerdict::NotPlainText;
        // A style sheet's address ("xml-stylesheet href=...").
        std::string unescaped;
        if (!FEntities.Unescape(content, unescaped)) return TVerdict::EntitiesTooLarge;
        return CheckDataURLs(unescaped, FNesting, FBudget);
    }

    // A qualified name; FLocalName is the part after its prefix.
    std::string_view Name() {
        const size_t start = FPos;
        size_t local = start;
        while (FPos < FText.size() && !IsSpace(FText[FPos]) && FText[FPos] != '>' && FText[FPos] != '/' &&
               FText[FPos] != '=')
            if (FText[FPos++] == ':') local = FPos;
        FLocalName = FText.substr(local, FPos - local);
        return FText.substr(start, FPos - start);
    }

    void SkipSpaces() {
        while (FPos < FText.size() && IsSpace(FText[FPos]))
            ++FPos;
    }

    TVerdict EndTag() {
        EndTextRun();
        FPos += 2;
        Name();
        const std::string_view name = FLocalName;
        if (!SkipPast(">"sv)) return TVerdict::Malformed;
        FCost.EndElement();
        if (name == "text"sv && FTextDepth > 0) --FTextDepth;
        if (name == "style"sv) FInStyle = false;
        return TVerdict::Accepted;
    }

    TVerdict StartTag() {
        EndTextRun();
        ++FPos;
        Name();
        const std::string_view name = FLocalName;
        if (name.empty()) return TVerdict::Malformed;
        if (FCost.ElementCount() >= MaxSVGElements) return TVerdict::TooManyElements;
        FCost.BeginElement(name);
        for (;;) {
            SkipSpaces();
            if (FPos >= FText.size()) return TVerdict::Malformed;
            if (FText[FPos] == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '>') {
                FPos += 2;
                FCost.EndStartTag(true);
                return TVerdict::Accepted;
            }
            if (FText[FPos] == '>') {
                ++FPos;
                FCost.EndStartTag(false);
                break;
            }
            if (TVerdict v = Attribute(); v != TVerdict::Accepted) return v;
        }
        if (name == "text"sv) ++FTextDepth;
        if (name == "style"sv) FInStyle = true;
        return TVerdict::Accepted;
    }

    TVerdict Attribute() {
        const std::string_view name = Name();
        SkipSpaces();
        if (name.empty() || FPos >= FText.size() || FText[FPos] != '=') return TVerdict::Malformed;
        ++FPos;
        SkipSpaces();
        if (FPos >= FText.size() || (FText[FPos] != '"' && FText[FPos] != '\'')) return TVerdict::Malformed;
        const std::string_view quote = FText.substr(FPos++, 1);
        std::string_view raw;
        if (!SkipPast(quote, &raw)) return TVerdict::Malformed;
        // Most values hold no reference: they are read where they stand.
        const bool escaped = raw.find('&') != std::string_view::npos;
        std::string unescaped;
        if (escaped && !FEntities.Unescape(raw, unescaped)) return TVerdict::EntitiesTooLarge;
        const std::string_view value = escaped ? std::string_view(unescaped) : raw;
        if (name[0] == 'x' && StartsWith(name, "xmlns"sv))
            for (std::string_view xinclude : XIncludeNamespaces)
                if (Trimmed(value) == xinclude) return TVerdict::XInclude;
        // Every value but a reference is read by the style parser, escapes and all.
        const bool css = FLocalName != "href"sv && value.find('\\') != std::string_view::npos;
        const std::string cssValue = css ? CSSUnescaped(value) : std::string();
        const std::string_view read = css ? std::string_view(cssValue) : value;
        FCost.Attribute(FLocalName, FLocalName.size() < name.size(), read);
        return Embedding(CheckDataURLs(read, FNesting, FBudget));
    }

    std::string_view FText;
    size_t FPos = 0;
    std::string_view FLocalName;
    int FNesting;
    TBudget& FBudget;
    int FTextDepth = 0;
    double FTextRun = 0; // characters of the run of text being read
    bool FInStyle = false;
    TvxSVGCostCounter FCost;
    TvxSVGEntities FEntities;
};

TVerdict CheckDocument(std::string_view text, int nesting, TBudget& budget, TvxSVGCost& cost) {
    // Some editors pad a file with NUL bytes after its end: the parser stops at them.
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    if (std::memchr(text.data(), '\0', text.size()) || StartsWith(text, "\x1F\x8B"sv))
        return TVerdict::NotPlainText;
    if (StartsWith(text, "\xEF\xBB\xBF"sv)) text.remove_prefix(3);
    // Markup starts at once: anything else may be an encoding a parser detects (EBCDIC) and this gate
    // cannot read.
    if (!IsXMLText(text)) return TVerdict::NotPlainText;
    TScanner scanner(text, nesting, budget);
    const TVerdict verdict = scanner.Run();
    cost = scanner.Cost;
    return verdict;
}

} // namespace

bool SVGVerdictRefusesCost(TvxSVGVerdict verdict) {
    switch (verdict) {
    case TVerdict::TextTooLong:
    case TVerdict::TooManyElements:
    case TVerdict::TooManyInstances:
    case TVerdict::PathTooLong:
    case TVerdict::PathsTooComplex:
    case TVerdict::TooManyFilters:
    case TVerdict::TooManyDashes:
    case TVerdict::TextTooLarge:
    case TVerdict::TooManyOctaves:
    case TVerdict::ReferencesTooDeep:
    case TVerdict::TooManyLayers:
    case TVerdict::TooManyImageDraws:
    case TVerdict::EntitiesTooLarge:
        return true;
    default:
        return false;
    }
}

std::string SVGVerdictText(TvxSVGVerdict verdict) {
    const auto count = [](double cap) { return std::to_string(int64_t(cap)); };
    switch (verdict) {
    case TVerdict::Accepted:
        return "nothing";
    case TVerdict::NotPlainText:
        return "text that is not plain markup";
    case TVerdict::Malformed:
        return "malformed markup";
    case TVerdict::EntityDeclaration:
        return "a markup declaration";
    case TVerdict::XInclude:
        return "an inclusion";
    case TVerdict::TextTooLong:
        return "text as drawn weighing more than " + count(MaxSVGTextCost) + " characters";
    case TVerdict::ImageTooLarge:
        return "an embedded image with a side of more than " + count(MaxSVGImageSide) + " pixels";
    case TVerdict::ImagesTooLarge:
        return "embedded images of more than " + count(MaxSVGImagePixels) + " pixels";
    case TVerdict::UnreadableEmbeddedData:
        return "embedded data that is no image";
    case TVerdict::NestedTooDeep:
        return "documents embedded more than " + count(MaxSVGNesting) + " deep";
    case TVerdict::TooManyElements:
        return "more than " + count(MaxSVGElements) + " elements";
    case TVerdict::TooManyInstances:
        return "more than " + count(MaxSVGElementInstances) + " elements as drawn";
    case TVerdict::PathTooLong:
        return "a path of more than " + count(MaxSVGPathSegments) + " segments or " +
               count(MaxSVGSegmentPairs) + " segment pairs";
    case TVerdict::PathsTooComplex:
        return "paths of more than " + count(MaxSVGSegments) + " segments or " + count(MaxSVGSegmentPairs) +
               " segment pairs as drawn";
    case TVerdict::TooManyFilters:
        return "filters as applied of more than " + count(MaxSVGFilterCost) + " passes";
    case TVerdict::TooManyDashes:
        return "more than " + count(MaxSVGDashes) + " dashes";
    case TVerdict::TextTooLarge:
        return "text more than " + count(MaxSVGTextToView) + " times as large as its view";
    case TVerdict::BadConvolutionKernel:
        return "a convolution kernel that is not as long as its order or longer than " +
               count(MaxSVGKernelNumbers) + " numbers";
    case TVerdict::TooManyOctaves:
        return "a turbulence of more than " + count(MaxSVGTurbulenceOctaves) + " octaves";
    case TVerdict::ReferencesTooDeep:
        return "elements and references nested more than " + count(MaxSVGDrawingDepth) + " deep or " +
               count(MaxSVGLayerDepth) + " layers deep as drawn";
    case TVerdict::TooManyLayers:
        return "more than " + count(MaxSVGLayers) + " layers of the view's size composited";
    case TVerdict::TooManyImageDraws:
        return "embedded images drawn for more than " + count(MaxSVGImageDrawnPixels) + " pixels";
    case TVerdict::EntitiesTooLarge:
        return "more than " + count(MaxSVGEntities) + " entities or entities expanding to more than " +
               count(double(MaxSVGEntityExpansion)) + " characters";
    case TVerdict::FontsTooLarge:
        return "embedded fonts of more than " + count(double(MaxSVGFontBytes)) + " bytes";
    }
    return "an unknown fault";
}

TvxSVGVerdict CheckSVGDocument(std::string_view text) {
    TBudget budget;
    TvxSVGCost cost;
    return CheckDocument(text, 0, budget, cost);
}

} // namespace vx
