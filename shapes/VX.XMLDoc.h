#pragma once
// The shape engine's XML documents and element handles, the one place that knows the XML library.
// A handle keeps its document alive; a removed element leaves the tree but stays in memory until its
// document goes, so handles to it (and to anything below it) stay valid. Elements are found by their local
// name; the prefix is never compared. Loading refuses documents nested deeper than MaxXMLDepth, and texts
// longer than MaxXMLDocumentBytes before it parses them.

#include "runtime/Exceptions.h"
#include "runtime/Streams.h"
#include "shapes/VX.Shape.Intf.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
struct xml_parse_result;
struct xml_node_struct;
} // namespace pugi

namespace vx {

// Malformed XML, or XML nested too deeply; the text is the library's own description.
VX_DECLARE_EXCEPTION(EvxXMLError, Exception)
// Memory ran out while a document was loaded or changed; the change was not made.
VX_DECLARE_EXCEPTION(EvxXMLOutOfMemory, EvxXMLError)

[[noreturn]] void RaiseXMLOutOfMemory();
// Running out of memory in work raises EvxXMLOutOfMemory, so that the engine's callers see one kind of
// failure.
template <class Work> decltype(auto) ReportingOutOfMemory(Work&& work) {
    return RaisingOutOfMemoryAs<EvxXMLOutOfMemory>(std::forward<Work>(work));
}

// Deeper documents are refused on load; deeper ones made by editing save without indentation.
inline constexpr int MaxXMLDepth = 256;
// Longer texts are refused on load. The parsed tree takes up to sixteen times the text (an element of
// four bytes, "<a/>", is a node of 64), so this bounds it at 128 MiB; a shape XML of this size holds an SVG
// document of 6 MiB.
inline constexpr size_t MaxXMLDocumentBytes = 8 * 1024 * 1024;
// Saving indents only documents no deeper than this, so indentation never grows with depth.
inline constexpr int MaxIndentedXMLDepth = 32;

class TvxXMLDocument;
using TvxXMLDocumentPtr = std::shared_ptr<TvxXMLDocument>;

// A plain reference to an element for the engine's own walks, where a handle per element would cost more
// than the walk: it neither owns nor keeps its document alive, so it is valid only while something else
// does (elements are never freed before their document). Handle() makes the handle to keep or hand out.
// Like the handles it sees elements only, and a removed element has no parent nor siblings.
class TvxXMLElement {
  public:
    TvxXMLElement() = default;

    explicit operator bool() const { return FNode != nullptr; }
    bool operator==(const TvxXMLElement& other) const { return FNode == other.FNode; }
    // The same identity as the element's handles.
    const void* Identity() const { return FNode; }
    const TvxXMLDocument* Document() const { return FDocument; }

    std::string_view LocalName() const;
    bool HasLocalName(std::string_view localName) const { return LocalName() == localName; }
    // name is the written name. The text without a copy, valid until the element or the attribute is
    // changed.
    bool TryGetAttributeView(const char* name, std::string_view& value) const;
    bool HasAttribute(const char* name) const;

    TvxXMLElement Parent() const;
    TvxXMLElement FirstChild() const;
    TvxXMLElement LastChild() const;
    TvxXMLElement NextSibling() const;
    TvxXMLElement PreviousSibling() const;
    bool HasChildren() const { return bool(FirstChild()); }
    // Appends the child elements in order, in one pass.
    void AppendChildren(std::vector<TvxXMLElement>& children) const;

    IXMLNodePtr Handle() const;

  private:
    friend class IXMLNode;
    TvxXMLElement(TvxXMLDocument* document, pugi::xml_node_struct* node)
        : FDocument(node ? document : nullptr), FNode(node) {}
    bool IsRemoved() const;

    TvxXMLDocument* FDocument = nullptr;
    pugi::xml_node_struct* FNode = nullptr;
};

struct TvxXMLAttribute {
    std::string Name;
    std::string Value;
};

// One element of a document. Only elements are ever handed out: text, comments and processing
// instructions are skipped by every navigation below. A change that runs out of memory raises
// EvxXMLOutOfMemory and leaves the document as it was.
class IXMLNode final : public IvxInterface {
  public:
    IXMLNode(TvxXMLDocumentPtr document, pugi::xml_node_struct* node);

    const TvxXMLDocumentPtr& OwnerDocument() const { return FDocument; }
    // Two handles of one element answer the same identity.
    const void* Identity() const { return FNode; }
    bool IsSameNode(const IXMLNodePtr& other) const { return other && other->FNode == FNode; }
    TvxXMLElement Element() const { return {FDocument.get(), FNode}; }

    std::string NodeName() const;
    std::string LocalName() const;
    std::string Prefix() const;
    bool HasLocalName(std::string_view localName) const;

    // Attributes by their written name.
    bool HasAttribute(std::string_view name) const;
    // Empty when absent.
    std::string GetAttribute(std::string_view name) const;
    bool TryGetAttribute(std::string_view name, std::string& value) const;
    // The text without a copy, valid until the element or the attribute is changed.
    bool TryGetAttributeView(std::string_view name, std::string_view& value) const;
    void SetAttribute(std::string_view name, std::string_view value);
    // Sets all of them or, running out of memory, none. Those that existed move behind the others.
    void SetAttributes(const std::vector<TvxXMLAttribute>& attributes);
    void RemoveAttribute(std::string_view name);
    std::vector<TvxXMLAttribute> Attributes() const;
    // The element's text: its first text or CDATA child, empty without one.
    std::string Text() const;
    // Replaces that text, or adds it as the last child.
    void SetText(std::string_view text);
    // Declares prefix (empty: the default namespace) for a namespace name on this element.
    void DeclareNamespace(std::string_view prefix, std::string_view namespaceURI);
    // The namespace name declared for prefix (empty: the default namespace) on this element or above.
    bool TryGetNamespaceURI(std::string_view prefix, std::string& namespaceURI) const;

    // Nothing for the document element and for a removed element.
    IXMLNodePtr Parent() const;
    // Whether Parent() is an element of that local name, without making a handle of it.
    bool ParentHasLocalName(std::string_view localName) const;
    IXMLNodePtr FirstChild() const;
    IXMLNodePtr LastChild() const;
    IXMLNodePtr NextSibling() const;
    IXMLNodePtr PreviousSibling() const;
    std::vector<IXMLNodePtr> Children() const;
    int ChildCount() const;
    bool HasChildren() const;
    // The first child element of that local name.
    IXMLNodePtr ChildByLocalName(std::string_view localName) const;

    // New child elements take this element's prefix, or the prefix declared for namespaceURI on the
    // element or above it when one is given.
    IXMLNodePtr AppendChild(std::string_view localName, std::string_view namespaceURI = {});
    // index 0 inserts first; an index past the end appends.
    IXMLNodePtr InsertChild(int index, std::string_view localName, std::string_view namespaceURI = {});
    // Inserts before sibling, which must be a child of this element.
    IXMLNodePtr InsertChildBefore(const IXMLNodePtr& sibling, std::string_view localName);

    // Takes the element out of its tree; the handle (and handles below it) stay usable.
    void Remove();
    void ClearChildren();
    // Still in its document's tree (not removed, nor below a removed element).
    bool IsAttached() const;

    // The element and everything below it as text, without indentation.
    std::string ToXML() const;

  private:
    friend class TvxXMLDocument;
    friend class TvxXMLChildrenGuard;
    std::string QualifiedName(std::string_view localName, std::string_view namespaceURI) const;
    // A new child element before that one (nothing: last).
    IXMLNodePtr NewChild(std::string_view localName, std::string_view namespaceURI,
                         pugi::xml_node_struct* before);
    IXMLNodePtr Wrap(pugi::xml_node_struct* node) const;

    TvxXMLDocumentPtr FDocument;
    pugi::xml_node_struct* FNode;
};

class TvxXMLDocument final : public std::enable_shared_from_this<TvxXMLDocument> {
  public:
    // An empty document with the declaration version "1.0".
    static TvxXMLDocumentPtr Create();
    // Each raises EvxXMLError for malformed, too deep or too long XML (a text without any element loads as
    // an empty document). The stream and file forms detect the encoding.
    static TvxXMLDocumentPtr FromString(std::string_view text);
    // The same without a copy: the text is parsed where it is, and the document keeps it.
    static TvxXMLDocumentPtr FromOwnedString(std::string&& text);
    static TvxXMLDocumentPtr FromFile(const std::string& fileName);
    static TvxXMLDocumentPtr FromStream(TStream& stream);

    TvxXMLDocument(const TvxXMLDocument&) = delete;
    TvxXMLDocument& operator=(const TvxXMLDocument&) = delete;
    ~TvxXMLDocument();

    // Whether the document holds any node, an XML declaration alone included.
    bool HasContent() const;
    // Nothing when the document has no element.
    IXMLNodePtr DocumentElement();
    // Replaces any document element by a new one.
    IXMLNodePtr CreateDocumentElement(std::string_view name, std::string_view namespaceURI = {});
    // Indented when the document is shallow enough (MaxIndentedXMLDepth), else on one line.
    std::string SaveToString();
    // Grows with every change made through the handles: what was read from the document at one revision
    // (texts without a copy included) holds while the revision stays.
    uint64_t Revision() const { return FRevision; }

  private:
    friend class IXMLNode;
    friend class TvxXMLElement;
    friend class TvxXMLChildrenGuard;
    TvxXMLDocument();
    static void RefuseLongerThanMax(uint64_t bytes);
    static TvxXMLDocumentPtr Load(const void* data, size_t size, bool detectEncoding);
    static TvxXMLDocumentPtr LoadInPlace(std::string&& text, bool detectEncoding);
    void Loaded(const pugi::xml_parse_result& result);
    // Where removed elements go: a child of the document node that nothing shows or saves.
    pugi::xml_node_struct* RemovedHolder();
    bool IsHolder(pugi::xml_node_struct* node) const { return node && node == FRemovedHolder; }
    void Changed() { ++FRevision; }

    // What an in-place load parsed: the document refers into it, so it goes after the document.
    std::string FBuffer;
    std::unique_ptr<pugi::xml_document> FDocument;
    pugi::xml_node_struct* FRemovedHolder = nullptr;
    uint64_t FRevision = 0;
};

// Gives an element back the children it had when the guard was made, unless they are kept: a change
// that builds several elements and fails half-way leaves the element's children as they were. With
// replace, keeping removes the children the element had before, for a change that puts new children in
// their place. Keeping and taking back (also after keeping) cannot fail. Attributes are not guarded.
class TvxXMLChildrenGuard {
  public:
    explicit TvxXMLChildrenGuard(IXMLNodePtr element, bool replace = false);
    ~TvxXMLChildrenGuard();
    TvxXMLChildrenGuard(const TvxXMLChildrenGuard&) = delete;
    TvxXMLChildrenGuard& operator=(const TvxXMLChildrenGuard&) = delete;
    void Keep() noexcept;
    void TakeBack() noexcept;

  private:
    IXMLNodePtr FElement;
    std::vector<pugi::xml_node_struct*> FBefore; // in order
    bool FReplace;
    bool FSettled = false;
};

} // namespace vx
