/*
 * Wraps a pugixml tree in shared handles: TvxXMLDocument owns the tree, and for in-place loads the
 * text it points into, while IXMLNode and TvxXMLElement hold a raw node pointer beside their
 * document. Removing an element never frees it: it moves under a holder element kept among the
 * document's top-level nodes, so existing handles still point at live nodes, and navigation,
 * saving and DocumentElement skip that holder. Loading refuses text over a byte limit and trees
 * nested past a depth limit. Mutating calls report Changed to the document, and when the library
 * cannot allocate they take back what they added before raising EvxXMLOutOfMemory.
 * TvxXMLChildrenGuard records an element's children so that children added later can either
 * replace them or be dropped.
 */
#include "shapes/VX.XMLDoc.h"

#include <pugixml.hpp>

#include <bit>
#include <filesystem>
#include <sstream>
#include <type_traits>

namespace vx {

namespace {

// The element that removed nodes are moved under, made on first need as a top-level node of the
// document.
constexpr const char* RemovedHolderName = "vx-removed-elements";
// Declarations are parsed as nodes so that SaveToString writes them back.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_declaration;

// A handle of the library is its node pointer alone, and each of its member functions is a call into
// the shared library: converting by the bytes spares a call per step of a walk.
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_node> && std::is_standard_layout_v<pugi::xml_node>);

pugi::xml_node Node(pugi::xml_node_struct* node) {
    return std::bit_cast<pugi::xml_node>(node);
}

pugi::xml_node_struct* Raw(pugi::xml_node node) {
    return std::bit_cast<pugi::xml_node_struct*>(node);
}

// The same for attributes: whether one was found, without the call of its conversion to bool.
static_assert(sizeof(pugi::xml_attribute) == sizeof(void*) &&
              std::is_trivially_copyable_v<pugi::xml_attribute> &&
              std::is_standard_layout_v<pugi::xml_attribute>);

// The library's attribute handle is a single pointer, null when the lookup found nothing.
bool Found(pugi::xml_attribute attribute) {
    return std::bit_cast<void*>(attribute) != nullptr;
}

// Element names are short: one pass finds the first colon and the end.
std::string_view LocalPart(const char* name) {
    const char* start = name;
    const char* end = name;
    for (; *end; ++end) {
        // Only the first colon moves the start, so "a:b:c" gives "b:c", "svg" gives "svg" and "a:"
        // gives an empty view.
        if (*end == ':' && start == name) start = end + 1;
    }
    return {start, static_cast<size_t>(end - start)};
}

// Whether elements below the walk's root nest deeper than the limit; stops at the first that does. The
// library walks the tree itself, so a node costs one call here rather than a call per step.
class TDepthLimit final : public pugi::xml_tree_walker {
  public:
    explicit TDepthLimit(int limit) : FLimit(limit) {}

    bool Exceeded() const { return FExceeded; }

    bool for_each(pugi::xml_node& node) override {
        // depth() is 0 for the root's children. Text, comments and the like sit below an element that
        // was seen before them, so only a node past the limit needs its type asked.
        if (depth() + 1 > FLimit && node.type() == pugi::node_element) {
            FExceeded = true;
            return false;
        }
        return true;
    }

  private:
    int FLimit;
    bool FExceeded = false;
};

// False for a tree within the limit, and for one without elements.
bool NestsDeeperThan(pugi::xml_node root, int limit) {
    TDepthLimit walker(limit);
    root.traverse(walker);
    return walker.Exceeded();
}

// The end is seen without a call: only a node that is there has its type asked.
bool IsElementOrEnd(pugi::xml_node node) {
    return !Raw(node) || node.type() == pugi::node_element;
}

// Skips text, comments and declarations forward; answers an empty node at the end of the siblings.
pugi::xml_node FirstElement(pugi::xml_node node) {
    while (!IsElementOrEnd(node))
        node = node.next_sibling();
    return node;
}

pugi::xml_node LastElement(pugi::xml_node node) {
    while (!IsElementOrEnd(node))
        node = node.previous_sibling();
    return node;
}

// A node made by the library under the name given, or nothing: the library answers an empty node when
// it cannot allocate one, and an unnamed one when it cannot allocate the name.
pugi::xml_node Named(pugi::xml_node node, const std::string& name) {
    // An empty node passes straight through, so callers test the result once.
    if (!Raw(node)) return node;
    if (name == node.name()) return node;
    // The node that did not get its name leaves its parent, so the tree is as it was before the
    // call.
    node.parent().remove_child(node);
    return {};
}

} // namespace

void RaiseXMLOutOfMemory() {
    throw EvxXMLOutOfMemory("Out of memory");
}

// ---- TvxXMLElement --------------------------------------------------------------------------------

std::string_view TvxXMLElement::LocalName() const {
    return LocalPart(Node(FNode).name());
}

bool TvxXMLElement::TryGetAttributeView(const char* name, std::string_view& value) const {
    pugi::xml_attribute attribute = Node(FNode).attribute(name);
    if (!Found(attribute)) return false;
    value = attribute.value();
    return true;
}

bool TvxXMLElement::HasAttribute(const char* name) const {
    return Found(Node(FNode).attribute(name));
}

// Only a direct child of the holder counts as removed; an element below a removed one does not.
bool TvxXMLElement::IsRemoved() const {
    return FDocument->IsHolder(Raw(Node(FNode).parent()));
}

TvxXMLElement TvxXMLElement::Parent() const {
    pugi::xml_node parent = Node(FNode).parent();
    // The document node itself, and the holder, are not answered as parents.
    if (!Raw(parent) || parent.type() != pugi::node_element || FDocument->IsHolder(Raw(parent))) return {};
    return {FDocument, Raw(parent)};
}

TvxXMLElement TvxXMLElement::FirstChild() const {
    return {FDocument, Raw(FirstElement(Node(FNode).first_child()))};
}

TvxXMLElement TvxXMLElement::LastChild() const {
    return {FDocument, Raw(LastElement(Node(FNode).last_child()))};
}

TvxXMLElement TvxXMLElement::NextSibling() const {
    // A removed element's siblings are the other removed elements under the holder, so none are
    // shown.
    if (IsRemoved()) return {};
    return {FDocument, Raw(FirstElement(Node(FNode).next_sibling()))};
}

TvxXMLElement TvxXMLElement::PreviousSibling() const {
    if (IsRemoved()) return {};
    return {FDocument, Raw(LastElement(Node(FNode).previous_sibling()))};
}

// Appends element children in document order to what the vector already holds; it is not cleared
// first.
void TvxXMLElement::AppendChildren(std::vector<TvxXMLElement>& children) const {
    for (pugi::xml_node c = Node(FNode).first_child(); Raw(c); c = c.next_sibling()) {
        if (c.type() == pugi::node_element) children.push_back({FDocument, Raw(c)});
    }
}

IXMLNodePtr TvxXMLElement::Handle() const {
    if (!FNode) return nullptr;
    // shared_from_this needs the document to be owned by a shared_ptr already, as every factory
    // below ensures.
    return std::make_shared<IXMLNode>(FDocument->shared_from_this(), FNode);
}

// ---- IXMLNode -------------------------------------------------------------------------------------

IXMLNode::IXMLNode(TvxXMLDocumentPtr document, pugi::xml_node_struct* node)
    : FDocument(std::move(document)), FNode(node) {}

IXMLNodePtr IXMLNode::Wrap(pugi::xml_node_struct* node) const {
    // Callers never get a handle to the holder, nor one to a missing node.
    if (!node || FDocument->IsHolder(node)) return nullptr;
    return std::make_shared<IXMLNode>(FDocument, node);
}

std::string IXMLNode::NodeName() const {
    return Node(FNode).name();
}

std::string IXMLNode::LocalName() const {
    return std::string(LocalPart(Node(FNode).name()));
}

std::string IXMLNode::Prefix() const {
    const std::string_view name = Node(FNode).name();
    // "a:b" gives "a"; a name without a colon gives an empty prefix.
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon));
}

bool IXMLNode::HasLocalName(std::string_view localName) const {
    return LocalPart(Node(FNode).name()) == localName;
}

bool IXMLNode::HasAttribute(std::string_view name) const {
    // The library needs a NUL-terminated name, hence the copy of the view.
    return Found(Node(FNode).attribute(std::string(name).c_str()));
}

std::string IXMLNode::GetAttribute(std::string_view name) const {
    // A missing attribute reads as an empty string, the same as one that is present but empty.
    return Node(FNode).attribute(std::string(name).c_str()).value();
}

bool IXMLNode::TryGetAttribute(std::string_view name, std::string& value) const {
    std::string_view text;
    if (!TryGetAttributeView(name, text)) return false;
    value = text;
    return true;
}

bool IXMLNode::TryGetAttributeView(std::string_view name, std::string_view& value) const {
    pugi::xml_attribute attribute = Node(FNode).attribute(std::string(name).c_str());
    if (!Found(attribute)) return false;
    value = attribute.value();
    return true;
}

void IXMLNode::SetAttribute(std::string_view name, std::string_view value) {
    const std::string key(name), text(value);
    // Changed is reported before anything is touched, and it stays reported even when the write
    // raises.
    FDocument->Changed();
    pugi::xml_node node = Node(FNode);
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    const bool added = !Found(attribute);
    if (added) {
        // The library answers an empty attribute when it cannot allocate one.
        attribute = node.append_attribute(key.c_str());
        if (!Found(attribute)) RaiseXMLOutOfMemory();
    }
    // A failed write keeps the old value; an attribute added for it goes again, as does one whose name
    // could not be stored.
    if ((added && key != attribute.name()) || !attribute.set_value(text.c_str())) {
        if (added) node.remove_attribute(attribute);
        RaiseXMLOutOfMemory();
    }
}

void IXMLNode::SetAttributes(const std::vector<TvxXMLAttribute>& attributes) {
    FDocument->Changed();
    pugi::xml_node node = Node(FNode);
    // The new values are written as attributes of their own first; until they all are, the old ones
    // stay first, where lookups find them, and the new ones can go again without a write.
    std::vector<pugi::xml_attribute> added;
    added.reserve(attributes.size());
    const auto takeBack = [&] {
        for (const pugi::xml_attribute& attribute : added)
            node.remove_attribute(attribute);
    };
    for (const TvxXMLAttribute& attribute : attributes) {
        pugi::xml_attribute made = node.append_attribute(attribute.Name.c_str());
        if (Found(made)) added.push_back(made);
        // An appended attribute whose stored name differs from the one asked for did not get its
        // name.
        if (!Found(made) || attribute.Name != made.name() || !made.set_value(attribute.Value.c_str())) {
            takeBack();
            RaiseXMLOutOfMemory();
        }
    }
    // Lookups find the first attribute of a name: the old one if there is one, else the first
    // added. Example: with a="1" present and the list {a:"2", b:"3"}, the lookup for a finds "1"
    // and removes it, and the lookup for b finds the added one and keeps it. With a duplicate
    // {a:"2", a:"3"}, the second lookup finds the first added a and removes it, so the last value
    // wins. Attributes missing from the list stay.
    for (size_t i = 0; i < attributes.size(); ++i) {
        pugi::xml_attribute old = node.attribute(attributes[i].Name.c_str());
        if (old != added[i]) node.remove_attribute(old);
    }
}

void IXMLNode::RemoveAttribute(std::string_view name) {
    FDocument->Changed();
    // Removing a name that is absent changes nothing in the tree, though Changed is still
    // reported.
    Node(FNode).remove_attribute(std::string(name).c_str());
}

// Copies of every name and value, in the element's order.
std::vector<TvxXMLAttribute> IXMLNode::Attributes() const {
    std::vector<TvxXMLAttribute> result;
    for (pugi::xml_attribute a : Node(FNode).attributes())
        result.push_back({a.name(), a.value()});
    return result;
}

std::string IXMLNode::Text() const {
    // The value of the element's first text child, or empty without one.
    return Node(FNode).text().get();
}

void IXMLNode::SetText(std::string_view text) {
    const std::string value(text);
    FDocument->Changed();
    pugi::xml_text content = Node(FNode).text();
    // Remembers whether a text child already existed, so that one made by the failed set can be
    // removed again.
    const bool hadText = Raw(content.data()) != nullptr;
    if (!content.set(value.c_str())) {
        if (!hadText && Raw(content.data())) Node(FNode).remove_child(content.data());
        RaiseXMLOutOfMemory();
    }
}

namespace {

// The attribute that declares the prefix (empty: the default namespace).
std::string DeclarationName(std::string_view prefix) {
    // "" gives "xmlns" and "p" gives "xmlns:p".
    return prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
}

} // namespace

void IXMLNode::DeclareNamespace(std::string_view prefix, std::string_view namespaceURI) {
    SetAttribute(DeclarationName(prefix), namespaceURI);
}

bool IXMLNode::TryGetNamespaceURI(std::string_view prefix, std::string& namespaceURI) const {
    const std::string name = DeclarationName(prefix);
    // Searches this element and then its ancestors, nearest first; the walk stops at the document
    // node and at the holder, so a removed subtree only sees its own declarations.
    for (pugi::xml_node n = Node(FNode);
         Raw(n) && n.type() == pugi::node_element && !FDocument->IsHolder(Raw(n)); n = n.parent()) {
        pugi::xml_attribute declaration = n.attribute(name.c_str());
        if (Found(declaration)) {
            namespaceURI = declaration.value();
            return true;
        }
    }
    return false;
}

IXMLNodePtr IXMLNode::Parent() const {
    pugi::xml_node parent = Node(FNode).parent();
    if (!Raw(parent) || parent.type() != pugi::node_element) return nullptr;
    // Wrap answers null for the holder, so a removed element has no parent.
    return Wrap(Raw(parent));
}

bool IXMLNode::ParentHasLocalName(std::string_view localName) const {
    pugi::xml_node parent = Node(FNode).parent();
    return Raw(parent) && parent.type() == pugi::node_element && !FDocument->IsHolder(Raw(parent)) &&
           LocalPart(parent.name()) == localName;
}

IXMLNodePtr IXMLNode::FirstChild() const {
    return Wrap(Raw(FirstElement(Node(FNode).first_child())));
}

IXMLNodePtr IXMLNode::LastChild() const {
    return Wrap(Raw(LastElement(Node(FNode).last_child())));
}

IXMLNodePtr IXMLNode::NextSibling() const {
    if (FDocument->IsHolder(Raw(Node(FNode).parent()))) return nullptr; // a removed element has no siblings
    return Wrap(Raw(FirstElement(Node(FNode).next_sibling())));
}

IXMLNodePtr IXMLNode::PreviousSibling() const {
    if (FDocument->IsHolder(Raw(Node(FNode).parent()))) return nullptr;
    return Wrap(Raw(LastElement(Node(FNode).previous_sibling())));
}

std::vector<IXMLNodePtr> IXMLNode::Children() const {
    // Element children only, in document order, each with a handle of its own.
    std::vector<IXMLNodePtr> result;
    for (pugi::xml_node c = FirstElement(Node(FNode).first_child()); Raw(c);
         c = FirstElement(c.next_sibling()))
        result.push_back(Wrap(Raw(c)));
    return result;
}

// Counts element children without making handles.
int IXMLNode::ChildCount() const {
    int count = 0;
    for (pugi::xml_node c = FirstElement(Node(FNode).first_child()); Raw(c);
         c = FirstElement(c.next_sibling()))
        ++count;
    return count;
}

bool IXMLNode::HasChildren() const {
    return Raw(FirstElement(Node(FNode).first_child())) != nullptr;
}

IXMLNodePtr IXMLNode::ChildByLocalName(std::string_view localName) const {
    for (pugi::xml_node c = FirstElement(Node(FNode).first_child()); Raw(c);
         c = FirstElement(c.next_sibling())) {
        if (LocalPart(c.name()) == localName) return Wrap(Raw(c));
    }
    return nullptr;
}

std::string IXMLNode::QualifiedName(std::string_view localName, std::string_view namespaceURI) const {
    std::string prefix;
    // Without a namespace the child takes this element's prefix, so "x" under "a:p" becomes "a:x".
    if (namespaceURI.empty()) {
        prefix = Prefix();
    } else {
        // The nearest element that declares the URI gives the prefix: "xmlns" gives none and
        // "xmlns:a" gives "a". When no declaration is found, the bare local name is used.
        for (pugi::xml_node n = Node(FNode); n && n.type() == pugi::node_element; n = n.parent()) {
            bool found = false;
            for (pugi::xml_attribute a : n.attributes()) {
                const std::string_view name = a.name();
                if (a.value() != namespaceURI || name.substr(0, 5) != "xmlns") continue;
                if (name.size() == 5 || name[5] == ':') {
                    prefix = name.size() > 6 ? std::string(name.substr(6)) : std::string();
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
    }
    return prefix.empty() ? std::string(localName) : prefix + ":" + std::string(localName);
}

IXMLNodePtr IXMLNode::NewChild(std::string_view localName, std::string_view namespaceURI,
                               pugi::xml_node_struct* before) {
    // Everything that can fail comes before the change: the name, and the handle to answer.
    const std::string name = QualifiedName(localName, namespaceURI);
    // The handle is allocated with no node so that its allocation cannot fail once the tree has
    // changed.
    auto handle = std::make_shared<IXMLNode>(FDocument, nullptr);
    FDocument->Changed();
    const pugi::xml_node created = Named(before ? Node(FNode).insert_child_before(name.c_str(), Node(before))
                                                : Node(FNode).append_child(name.c_str()),
                                         name);
    // Named has already removed a node that did not get its name, so nothing new is left in the
    // tree when this raises.
    if (!Raw(created)) RaiseXMLOutOfMemory();
    handle->FNode = Raw(created);
    return handle;
}

IXMLNodePtr IXMLNode::AppendChild(std::string_view localName, std::string_view namespaceURI) {
    return NewChild(localName, namespaceURI, nullptr);
}

IXMLNodePtr IXMLNode::InsertChild(int index, std::string_view localName, std::string_view namespaceURI) {
    // The index counts element children only. Example: with children e0, text, e1, index 1 inserts
    // before e1, while an index past the last element, or no elements at all, appends. A negative
    // index inserts before the first element.
    pugi::xml_node before = FirstElement(Node(FNode).first_child());
    for (int i = 0; i < index && before; ++i)
        before = FirstElement(before.next_sibling());
    return NewChild(localName, namespaceURI, Raw(before));
}

IXMLNodePtr IXMLNode::InsertChildBefore(const IXMLNodePtr& sibling, std::string_view localName) {
    // The sibling must be a direct child; the new element gets this element's prefix because no
    // namespace is passed.
    if (Node(sibling->FNode).parent() != Node(FNode)) throw EvxXMLError("Not a child of the element");
    return NewChild(localName, {}, sibling->FNode);
}

void IXMLNode::Remove() {
    // An element that is already removed, or that lies below a removed one, stays where it is.
    if (!IsAttached() || !Node(FNode).parent()) return;
    // The holder is made before Changed is reported, so running out of memory here changes
    // nothing.
    pugi::xml_node holder = Node(FDocument->RemovedHolder());
    FDocument->Changed();
    holder.append_move(Node(FNode));
}

void IXMLNode::ClearChildren() {
    // Children is a snapshot, so removing while walking it skips nothing; text children stay.
    for (IXMLNodePtr& child : Children())
        child->Remove();
}

bool IXMLNode::IsAttached() const {
    // Attached unless this node or any ancestor is the holder.
    for (pugi::xml_node n = Node(FNode); Raw(n); n = n.parent()) {
        if (FDocument->IsHolder(Raw(n))) return false;
    }
    return true;
}

std::string IXMLNode::ToXML() const {
    std::ostringstream out;
    // The node's own subtree, without indentation or a declaration.
    Node(FNode).print(out, "", pugi::format_raw);
    return out.str();
}

// ---- TvxXMLDocument -------------------------------------------------------------------------------

TvxXMLDocument::TvxXMLDocument() : FDocument(std::make_unique<pugi::xml_document>()) {}

TvxXMLDocument::~TvxXMLDocument() = default;

TvxXMLDocumentPtr TvxXMLDocument::Create() {
    TvxXMLDocumentPtr document(new TvxXMLDocument());
    // A new document holds only the declaration, named "xml" with version 1.0; it has no element
    // until CreateDocumentElement.
    pugi::xml_node declaration = document->FDocument->append_child(pugi::node_declaration);
    if (!Raw(declaration) || !Named(declaration, "xml") ||
        !declaration.append_attribute("version").set_value("1.0"))
        RaiseXMLOutOfMemory();
    return document;
}

void TvxXMLDocument::RefuseLongerThanMax(uint64_t bytes) {
    // The same limit is applied to every load path before any bytes are parsed.
    if (bytes > MaxXMLDocumentBytes)
        throw EvxXMLError(Format("XML of %llu bytes is longer than the limit of %llu bytes",
                                 static_cast<unsigned long long>(bytes),
                                 static_cast<unsigned long long>(MaxXMLDocumentBytes)));
}

TvxXMLDocumentPtr TvxXMLDocument::Load(const void* data, size_t size, bool detectEncoding) {
    RefuseLongerThanMax(size);
    TvxXMLDocumentPtr document(new TvxXMLDocument());
    // load_buffer parses a copy, so data need not outlive the call; without detection the text is
    // read as UTF-8.
    document->Loaded(document->FDocument->load_buffer(
        data, size, ParseOptions, detectEncoding ? pugi::encoding_auto : pugi::encoding_utf8));
    return document;
}

void TvxXMLDocument::Loaded(const pugi::xml_parse_result& result) {
    // A document without any element loads empty: its reader decides whether that is an error.
    if (result.status == pugi::status_out_of_memory) RaiseXMLOutOfMemory();
    // A parse error is raised with the library's description and the byte offset of the failure.
    if (!result && result.status != pugi::status_no_document_element)
        throw EvxXMLError(
            Format("%s at offset %lld", result.description(), static_cast<long long>(result.offset)));
    // Checked on the whole document, so its root element counts as level one.
    if (NestsDeeperThan(*FDocument, MaxXMLDepth))
        throw EvxXMLError(Format("XML nested deeper than %d elements", MaxXMLDepth));
}

TvxXMLDocumentPtr TvxXMLDocument::FromString(std::string_view text) {
    return Load(text.data(), text.size(), false);
}

TvxXMLDocumentPtr TvxXMLDocument::LoadInPlace(std::string&& text, bool detectEncoding) {
    RefuseLongerThanMax(text.size());
    TvxXMLDocumentPtr document(new TvxXMLDocument());
    // The tree points into FBuffer, so the text is moved into the document before parsing and
    // lives as long as the document does.
    document->FBuffer = std::move(text);
    document->Loaded(document->FDocument->load_buffer_inplace(
        document->FBuffer.data(), document->FBuffer.size(), ParseOptions,
        detectEncoding ? pugi::encoding_auto : pugi::encoding_utf8));
    return document;
}

TvxXMLDocumentPtr TvxXMLDocument::FromOwnedString(std::string&& text) {
    return LoadInPlace(std::move(text), false);
}

TvxXMLDocumentPtr TvxXMLDocument::FromFile(const std::string& fileName) {
    // A pipe or device would block or never end.
    std::error_code error;
    // A name that does not exist, or whose status cannot be read, is left to the stream to open.
    if (std::filesystem::exists(fileName, error) && !std::filesystem::is_regular_file(fileName, error))
        throw EvxXMLError(Format("Not a regular file: %s", fileName.c_str()));
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return FromStream(stream);
}

TvxXMLDocumentPtr TvxXMLDocument::FromStream(TStream& stream) {
    // Reads from the current position to the end; a position past the end reads nothing.
    const int64_t size = stream.Size() - stream.Position();
    RefuseLongerThanMax(size > 0 ? static_cast<uint64_t>(size) : 0);
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // The bytes are loaded in place, with the encoding detected from the bytes themselves.
    return LoadInPlace(std::move(bytes), true);
}

bool TvxXMLDocument::HasContent() const {
    // Any top-level node counts except the holder, so a document holding only its declaration has
    // content.
    for (pugi::xml_node n = FDocument->first_child(); n; n = n.next_sibling()) {
        if (!IsHolder(Raw(n))) return true;
    }
    return false;
}

IXMLNodePtr TvxXMLDocument::DocumentElement() {
    // The holder is also an element at this level, so it has to be skipped; each call makes a new
    // handle.
    for (pugi::xml_node n = FDocument->first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && !IsHolder(Raw(n)))
            return std::make_shared<IXMLNode>(shared_from_this(), Raw(n));
    }
    return nullptr;
}

IXMLNodePtr TvxXMLDocument::CreateDocumentElement(std::string_view name, std::string_view namespaceURI) {
    // The new element is complete before the old one goes: running out of memory changes nothing.
    const std::string elementName(name), uri(namespaceURI);
    const IXMLNodePtr old = DocumentElement();
    // The holder is made before Changed, so its failure leaves the document as it was.
    pugi::xml_node holder = old ? Node(RemovedHolder()) : pugi::xml_node();
    auto handle = std::make_shared<IXMLNode>(shared_from_this(), nullptr);
    Changed();
    pugi::xml_node element = Named(FDocument->append_child(elementName.c_str()), elementName);
    if (!Raw(element)) RaiseXMLOutOfMemory();
    // A namespace is declared as the element's default.
    if (!uri.empty() && !element.append_attribute("xmlns").set_value(uri.c_str())) {
        FDocument->remove_child(element);
        RaiseXMLOutOfMemory();
    }
    // The old root moves under the holder, where old handles to it stay valid but detached.
    if (old) holder.append_move(Node(old->FNode));
    // The holder stays last, out of the way of the document's own children.
    if (FRemovedHolder) FDocument->append_move(Node(FRemovedHolder));
    handle->FNode = Raw(element);
    return handle;
}

pugi::xml_node_struct* TvxXMLDocument::RemovedHolder() {
    if (!FRemovedHolder) {
        const pugi::xml_node holder = Named(FDocument->append_child(RemovedHolderName), RemovedHolderName);
        if (!Raw(holder)) RaiseXMLOutOfMemory();
        FRemovedHolder = Raw(holder);
    }
    return FRemovedHolder;
}

std::string TvxXMLDocument::SaveToString() {
    const IXMLNodePtr root = DocumentElement();
    // The walk counts the root's children as level one, so the limit less one counts the root
    // itself. Example with a limit of 3: root > a > b is indented, while root > a > b > c is
    // written raw.
    const bool indent = !root || !NestsDeeperThan(Node(root->FNode), MaxIndentedXMLDepth - 1);
    const unsigned flags = indent ? pugi::format_indent : pugi::format_raw;
    std::ostringstream out;
    for (pugi::xml_node n = FDocument->first_child(); n; n = n.next_sibling()) {
        if (IsHolder(Raw(n))) continue;
        n.print(out, "  ", flags);
        // Raw printing ends no line, so each top-level node, such as the declaration and the root,
        // gets a newline of its own.
        if (!indent) out << '\n';
    }
    return out.str();
}

// ---- TvxXMLChildrenGuard --------------------------------------------------------------------------

TvxXMLChildrenGuard::TvxXMLChildrenGuard(IXMLNodePtr element, bool replace)
    : FElement(std::move(element)), FReplace(replace) {
    // Children leave for the holder, which therefore exists before anything is to leave.
    FElement->FDocument->RemovedHolder();
    // All children are recorded, text included, in order.
    for (pugi::xml_node c = Node(FElement->FNode).first_child(); Raw(c); c = c.next_sibling())
        FBefore.push_back(Raw(c));
}

TvxXMLChildrenGuard::~TvxXMLChildrenGuard() {
    // Neither Keep nor TakeBack was called, as when an exception left the scope, so the old
    // children come back.
    if (!FSettled) TakeBack();
}

void TvxXMLChildrenGuard::Keep() noexcept {
    FSettled = true;
    // Without replace, old and new children both stay.
    if (!FReplace) return;
    pugi::xml_node element = Node(FElement->FNode), holder = Node(FElement->FDocument->FRemovedHolder);
    FElement->FDocument->Changed();
    for (pugi::xml_node_struct* old : FBefore) {
        // Old children that have already left the element are not touched; those still in it go to
        // the holder, leaving only the new ones.
        if (Node(old).parent() == element) holder.append_move(Node(old));
    }
}

void TvxXMLChildrenGuard::TakeBack() noexcept {
    FSettled = true;
    pugi::xml_node element = Node(FElement->FNode), holder = Node(FElement->FDocument->FRemovedHolder);
    FElement->FDocument->Changed();
    // Every current child goes to the holder, the new ones and any old ones alike.
    while (Raw(element.first_child()))
        holder.append_move(element.first_child());
    // The recorded children are then appended in their recorded order, from wherever they are now.
    for (pugi::xml_node_struct* old : FBefore)
        element.append_move(Node(old));
}

} // namespace vx
