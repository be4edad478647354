/*
 * Reads a line-based layout text into object trees, keeps a global pool of named style objects,
 * manages style books and the active book, and finds a control's style through its form's book,
 * the active book, the pool and then the standard styles. TLayoutReader splits the text into
 * numbered lines and moves one cursor through them. ReadObject and ReadBody recurse for each
 * nested object, and ReadProperty dispatches on the property's kind. Reference properties wait in
 * a list until ResolveReferences runs after the whole text, and only then do the callers end
 * loading. A style book swaps in a freshly read container, then StyleChanged notifies listeners
 * and marks the styled controls of the affected forms for a new style lookup.
 */
#include "toolkit/FMX.Styles.h"

#include "toolkit/FMX.EventHandlers.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.StdStyles.h"

#include "runtime/Streams.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <map>

namespace tk {

// The line number is both put in front of the message and kept in FLine, so Line() reports it
// without parsing the text.
EParserError::EParserError(int line, const std::string& message)
    : Exception(vx::Format("Line %d: %s", line, message.c_str())), FLine(line) {}

// ---------------------------------------------------------------- reader

namespace {

// Number is 1-based and keeps counting blank and comment lines, so errors name the real line of
// the source.
struct TLine {
    int Number;
    std::string Text;
};

// Every Read method leaves FIndex on the first line it did not consume. Pending references collect
// across all objects read by one reader.
class TLayoutReader {
  public:
    // Event lines bind handlers of handlerRoot (none: every event line is an error).
    TLayoutReader(const std::string& text, TFmxObject* owner, IEventHandlerRoot* handlerRoot)
        : FOwner(owner), FHandlerRoot(handlerRoot) {
        // Each line gets its number here, before any parsing.
        SplitLines(text);
    }

    // Blank and comment lines are skipped first, so trailing comments do not count as another
    // object.
    bool AtEnd() {
        SkipBlank();
        return FIndex >= FLines.size();
    }

    // Reads "object Name: TClass" ... "end"; target given: fills it instead of creating.
    TFmxObject* ReadObject(TFmxObject* parent, TFmxObject* target) {
        // Callers make sure a line remains: the public entry points check AtEnd first, and
        // ReadBody only calls this on a line that starts an object.
        SkipBlank();
        const TLine& header = Current();
        std::string keyword, name, className;
        ParseHeader(header, keyword, name, className);
        // The header is consumed first, so ReadBody starts on the first property or child line.
        ++FIndex;
        TFmxObject* object = target;
        // An "inherited" header reuses the parent's direct child of that name. When no child
        // matches, it falls through and creates className like any other header.
        if (!object && keyword == "inherited" && parent) object = FindChildNamed(parent, name);
        // An object the reader did not create (the target or an inherited child) is not deleted on
        // failure, so this path has no try/catch.
        if (object) {
            object->BeginLoading();
            ReadBody(object, header, name);
            return object;
        }
        // A class that is registered but cannot be created is reported the same way as an unknown
        // one.
        const TMetaClass* meta = FindFmxClass(className);
        if (!meta || !meta->CanCreate())
            throw EParserError(header.Number, "Class " + className + " not found");
        // The owner is FOwner for every object created. The parent is attached separately, and
        // top-level objects read without a parent stay unparented.
        object = meta->Create(FOwner);
        try {
            object->BeginLoading();
            if (parent) parent->AddObject(object);
            ReadBody(object, header, name);
        } catch (...) {
            delete object; // with the children read so far
            throw;
        }
        return object;
    }

  private:
    // The name, the properties and the children up to the object's "end".
    void ReadBody(TFmxObject* object, const TLine& header, const std::string& name) {
        // A header without "Name:" leaves the object's existing name as it is.
        if (!name.empty()) object->SetName(name);
        while (true) {
            SkipBlank();
            // The error names the object's header line, because the text ran out without an "end".
            if (FIndex >= FLines.size()) throw EParserError(header.Number, "Missing 'end' of object " + name);
            const std::string text = vx::Trim(Current().Text);
            const std::string lower = vx::AsciiLower(text);
            // Matched after trimming and lowercasing. "end>" is not accepted here; it only closes
            // collection items.
            if (lower == "end") {
                ++FIndex;
                return;
            }
            if (StartsObject(lower))
                ReadObject(object, nullptr);
            else
                ReadProperty(object);
        }
    }

    void SplitLines(const std::string& text) {
        int number = 1;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            FLines.push_back({number++, line});
            start = end + 1;
        }
    }

    const TLine& Current() const { return FLines[FIndex]; }

    // A line counts as blank when it is empty after trimming or starts with "//". A "//" after
    // other content is not treated as a comment.
    void SkipBlank() {
        while (FIndex < FLines.size()) {
            const std::string t = vx::Trim(FLines[FIndex].Text);
            if (!t.empty() && t.rfind("//", 0) != 0) break;
            ++FIndex;
        }
    }

    // Expects lowercased text. The trailing space keeps, for example, "objects" from matching.
    static bool StartsObject(const std::string& lower) {
        return lower.rfind("object ", 0) == 0 || lower.rfind("inherited ", 0) == 0 ||
               lower.rfind("inline ", 0) == 0;
    }

    // "object Button1: TButton" gives keyword "object", name "Button1" and class "TButton".
    // "object TLayout" gives no name and class "TLayout". The name is left untouched when there is
    // no colon.
    static void ParseHeader(const TLine& line, std::string& keyword, std::string& name,
                            std::string& className) {
        const std::string t = vx::Trim(line.Text);
        const size_t space = t.find(' ');
        keyword = vx::AsciiLower(t.substr(0, space));
        if (space == std::string::npos || !StartsObject(keyword + " "))
            throw EParserError(line.Number, "'object' expected but '" + t + "' found");
        const std::string rest = vx::Trim(t.substr(space + 1));
        const size_t colon = rest.find(':');
        if (colon == std::string::npos) {
            className = rest;
        } else {
            name = vx::Trim(rest.substr(0, colon));
            className = vx::Trim(rest.substr(colon + 1));
        }
        if (className.empty()) throw EParserError(line.Number, "Class name expected");
    }

    // Searches direct children only and returns the first case-insensitive match.
    static TFmxObject* FindChildNamed(TFmxObject* parent, const std::string& name) {
        for (TFmxObject* child : parent->Children())
            if (vx::SameTextAscii(child->Name(), name)) return child;
        return nullptr;
    }

    // The line splits at its first '=', so the value may itself contain '='. The path may be
    // dotted; FindPropertyPath resolves it.
    void ReadProperty(TPersistent* object) {
        const TLine& line = Current();
        const std::string text = vx::Trim(line.Text);
        const size_t eq = text.find('=');
        if (eq == std::string::npos) throw EParserError(line.Number, "'=' expected in '" + text + "'");
        const std::string path = vx::Trim(text.substr(0, eq));
        std::string value = vx::Trim(text.substr(eq + 1));
        // The number is copied before the cursor moves, so errors name the property's first line
        // even after continuation lines are read.
        const int number = line.Number;
        ++FIndex;
        const TPropertyRef ref = FindPropertyPath(object, path);
        if (!ref)
            throw EParserError(number, "Property " + path + " does not exist in " + object->ClassName());
        // Collections and events return before ReadContinuation: collections read their own
        // following lines, and event values take no continuation.
        if (ref.Info->Kind == TPropKind::Collection) return ReadCollection(ref, path, value, number);
        if (ref.Info->Kind == TPropKind::Event) return BindEvent(ref, path, value, number);
        if (ref.Info->Kind == TPropKind::Reference) {
            FReferences.push_back({ref, value, number}); // the named component may come later
            return;
        }
        ReadContinuation(value);
        try {
            std::string textValue = value;
            // Only string properties decode quotes and #codes. Every other kind passes the raw
            // trimmed text to Info->Parse.
            if (ref.Info->Kind == TPropKind::String) textValue = ParseStringValue(value, number);
            ref.Set(ref.Info->Parse(textValue));
        } catch (const EParserError&) {
            throw;
        } catch (const vx::Exception& e) {
            throw EParserError(number, e.Message());
        }
    }

    // A value continues on the next lines after a trailing '+' (strings), up to ']' (sets) or up
    // to '}' (binary data, whose digit lines join without spaces).
    void ReadContinuation(std::string& value) {
        // Each pass re-tests the joined value, so several lines can join. "'ab' +" then "'cd'"
        // gives "'ab' + 'cd'"; "[a," then "b]" gives "[a, b]"; "{0A0B" then "0C}" gives
        // "{0A0B0C}".
        while (FIndex < FLines.size()) {
            const std::string next = vx::Trim(Current().Text);
            if (EndsWith(value, "+") || (value.rfind('[', 0) == 0 && !EndsWith(value, "]")))
                value += " " + next;
            else if (value.rfind('{', 0) == 0 && value.find('}') == std::string::npos)
                value += next;
            else
                break;
            ++FIndex;
        }
    }

    // "< item Property = value ... end ... >", the last item's end possibly written "end>".
    void ReadCollection(const TPropertyRef& ref, const std::string& path, const std::string& value,
                        int number) {
        // The items are built completely before SetItems. If anything throws, the unique_ptrs free
        // them and the property is left unchanged. "<>" sets an empty list.
        TItems items;
        if (value == "<>") return ref.Info->SetItems(*ref.Instance, items);
        if (value != "<") throw EParserError(number, "'<' expected for the items of " + path);
        while (true) {
            SkipBlank();
            if (FIndex >= FLines.size()) throw EParserError(number, "Missing '>' after the items of " + path);
            const std::string text = vx::Trim(Current().Text);
            const int itemLine = Current().Number;
            ++FIndex;
            // A lone ">" closes the list. The other way to close it is an item ending in "end>".
            if (text == ">") break;
            if (vx::AsciiLower(text) != "item")
                throw EParserError(itemLine, "'item' expected but '" + text + "' found");
            items.push_back(ref.Info->NewItem());
            if (ReadItemBody(*items.back(), itemLine)) break;
        }
        ref.Info->SetItems(*ref.Instance, items);
    }

    // The item's properties up to "end"; true when it was "end>", closing the collection too.
    bool ReadItemBody(TPersistent& item, int itemLine) {
        // Items hold properties only. An "object" line here has no '=' and fails in ReadProperty.
        while (true) {
            SkipBlank();
            if (FIndex >= FLines.size()) throw EParserError(itemLine, "Missing 'end' of item");
            const std::string lower = vx::AsciiLower(vx::Trim(Current().Text));
            if (lower == "end" || lower == "end>") {
                ++FIndex;
                return lower == "end>";
            }
            ReadProperty(&item);
        }
    }

    void BindEvent(const TPropertyRef& ref, const std::string& path, const std::string& handlerName,
                   int number) {
        // Without a handler root, every event line fails here. Otherwise the handler is looked up
        // by its name in the root's registry.
        const std::any* handler = FHandlerRoot ? FHandlerRoot->EventHandlers().Find(handlerName) : nullptr;
        if (!handler)
            throw EParserError(number, "Event handler " + handlerName + " for " + path + " not found");
        // Bind returning false means the handler's type does not fit the event.
        if (!ref.Info->Bind(*ref.Instance, *handler))
            throw EParserError(number, "Event handler " + handlerName + " does not have the type of " + path);
    }

    static bool EndsWith(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    // 'text' pieces with '' for a quote and #n for a code point, joined by '+'; a bare word is
    // taken as it stands.
    static std::string ParseStringValue(const std::string& value, int line) {
        // "'a''b' + 'c'" gives "a'bc": the doubled quote becomes one quote, and spaces and '+'
        // between pieces are skipped. "#n" appends code point n (decimal digits) as UTF-8.
        if (value.empty() || (value[0] != '\'' && value[0] != '#')) return value;
        std::string out;
        size_t i = 0;
        while (i < value.size()) {
            const char c = value[i];
            if (c == ' ' || c == '+') {
                ++i;
            } else if (c == '\'') {
                ++i;
                while (true) {
                    if (i >= value.size()) throw EParserError(line, "Unterminated string");
                    if (value[i] == '\'') {
                        if (i + 1 < value.size() && value[i + 1] == '\'') {
                            out += '\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    out += value[i++];
                }
            } else if (c == '#') {
                size_t j = ++i;
                while (j < value.size() && std::isdigit((unsigned char)value[j]))
                    ++j;
                if (j == i) throw EParserError(line, "Character code expected");
                vx::AppendUtf8(out, char32_t(std::stoul(value.substr(i, j - i))));
                i = j;
            } else {
                throw EParserError(line, "Invalid string value " + value);
            }
        }
        return out;
    }

  public:
    // Sets the reference properties read, by the names of the owner's components.
    void ResolveReferences() {
        // Runs after every object is read, so a property may name a component that appears later
        // in the text. The owner's FindComponent is tried first, then the owner itself by
        // case-insensitive name.
        for (const TReference& r : FReferences) {
            TFmxObject* target = FOwner ? FOwner->FindComponent(r.Name) : nullptr;
            if (!target && FOwner && vx::SameTextAscii(FOwner->Name(), r.Name)) target = FOwner;
            if (!target) throw EParserError(r.Line, "Component " + r.Name + " not found");
            try {
                r.Property.Set(TValue(static_cast<TPersistent*>(target)));
            } catch (const vx::Exception& e) {
                throw EParserError(r.Line, e.Message());
            }
        }
        // Clearing the list means a later call does not set the same references again.
        FReferences.clear();
    }

  private:
    using TItems = std::vector<std::unique_ptr<TPersistent>>;
    // The property slot is captured when the line is read. Line is used for the error if the name
    // never resolves.
    struct TReference {
        TPropertyRef Property;
        std::string Name;
        int Line;
    };

    std::vector<TReference> FReferences;
    // Owner of every object created, and the scope in which references are resolved.
    TFmxObject* FOwner;
    IEventHandlerRoot* FHandlerRoot;
    std::vector<TLine> FLines;
    size_t FIndex = 0;
};

} // namespace

void ReadLayout(const std::string& text, TFmxObject& root) {
    TLayoutReader reader(text, &root, dynamic_cast<IEventHandlerRoot*>(&root));
    if (reader.AtEnd()) throw EParserError(1, "'object' expected");
    reader.ReadObject(nullptr, &root);
    reader.ResolveReferences();
    // Loading ends only after references are resolved, so the tree finishes loading with its
    // reference properties set.
    root.EndLoading();
}

// Each top-level object is read with the same parent. If anything fails, the objects collected so
// far are deleted in reverse order and the exception is rethrown.
std::vector<TFmxObject*> ReadObjects(const std::string& text, TFmxObject* owner, TFmxObject* parent) {
    TLayoutReader reader(text, owner, dynamic_cast<IEventHandlerRoot*>(owner));
    std::vector<TFmxObject*> objects;
    try {
        while (!reader.AtEnd())
            objects.push_back(reader.ReadObject(parent, nullptr));
        reader.ResolveReferences();
    } catch (...) {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            delete *it;
        throw;
    }
    // EndLoading runs only once every object is read and every reference is set.
    for (TFmxObject* o : objects)
        o->EndLoading();
    return objects;
}

// ---------------------------------------------------------------- style-resource pool

namespace {

// Per name, every registered object in registration order: the last one is found, and removing it
// brings back the one registered before (another book's).
// Names compare without case, and without copies: every style part renamed in a clone looks here.
using TPool = std::map<std::string, std::vector<TFmxObject*>, vx::TAsciiCaseLess>;
// A function-local static, built on first use.
TPool& Pool() {
    static TPool pool;
    return pool;
}

bool IsResourcesLayout(const TFmxObject* o) {
    return o && vx::SameTextAscii(o->StyleName(), "_vx.resources");
}

// An unparented object never belongs. With an IStyleContainer parent it belongs; otherwise it
// belongs only when its parent or grandparent is styled "_vx.resources".
bool BelongsInPool(const TFmxObject* object) {
    const TFmxObject* parent = object->Parent();
    if (!parent) return false;
    if (InterfaceCast<IStyleContainer>(parent)) return true;
    return IsResourcesLayout(parent) || IsResourcesLayout(parent->Parent());
}

} // namespace

// Erase-then-push keeps each object once per name and moves a re-added object to the back, making
// it the one Find returns. Objects with an empty style name, or outside the places BelongsInPool
// accepts, are ignored.
void TStyleResourcePool::Add(TFmxObject* object) {
    if (!object || object->StyleName().empty() || !BelongsInPool(object)) return;
    std::vector<TFmxObject*>& entries = Pool()[object->StyleName()];
    std::erase(entries, object);
    entries.push_back(object);
}

// Objects register under their current style name (SetStyleName removes before renaming).
void TStyleResourcePool::Remove(TFmxObject* object) {
    if (!object || object->StyleName().empty()) return;
    auto& pool = Pool();
    const auto it = pool.find(object->StyleName());
    if (it == pool.end()) return;
    std::erase(it->second, object);
    // Empty vectors are dropped, so every entry in the map holds at least one object. Find relies
    // on that when it calls back().
    if (it->second.empty()) pool.erase(it);
}

// Case-insensitive through the map's comparator. Returns the most recent registration for the
// name.
TFmxObject* TStyleResourcePool::Find(const std::string& styleName) {
    const auto it = Pool().find(styleName);
    return it == Pool().end() ? nullptr : it->second.back();
}

// Only forgets the entries; the objects themselves are untouched.
void TStyleResourcePool::Clear() {
    Pool().clear();
}

// ---------------------------------------------------------------- style books

const TMetaClass& TStyleContainer::StaticClass() {
    static const TMetaClass meta("TStyleContainer", &TLayout::StaticClass(),
                                 [](TFmxObject* o) { return new TStyleContainer(o); });
    return meta;
}

const TMetaClass& TStyleBook::StaticClass() {
    // Built once. The lambda also registers UseStyleManager, so layouts can set it as a property.
    static const TMetaClass meta = [] {
        TMetaClass m("TStyleBook", &TFmxObject::StaticClass(),
                     [](TFmxObject* o) { return new TStyleBook(o); });
        m.AddBool<TStyleBook>("UseStyleManager", &TStyleBook::UseStyleManager,
                              &TStyleBook::SetUseStyleManager);
        return m;
    }();
    return meta;
}

TStyleBook::TStyleBook(TFmxObject* owner) : TFmxObject(owner) {}

// Detaches from the manager and from every form before freeing the container, so none of them
// keeps pointing at this book. Clearing the active book also reapplies styles on forms without a
// book.
TStyleBook::~TStyleBook() {
    if (TStyleManager::ActiveStyleBook() == this) TStyleManager::SetActiveStyleBook(nullptr);
    for (TCommonCustomForm* form : TScreen::Forms())
        if (form->StyleBook() == this) form->SetStyleBook(nullptr);
    delete FContainer;
}

// Notifies afterwards, so forms using this book look their styles up again and fall back to later
// sources.
void TStyleBook::Clear() {
    delete FContainer;
    FContainer = nullptr;
    StyleChanged();
}

// The text is read into a new container, and the old one is replaced only after reading succeeds.
// If ReadObjects throws, the unique_ptr frees the new container and the book keeps its styles.
void TStyleBook::LoadFromText(const std::string& text) {
    auto container = std::make_unique<TStyleContainer>(nullptr);
    container->BeginLoading();
    std::vector<TFmxObject*> objects = ReadObjects(text, container.get(), container.get());
    // A single top-level TStyleContainer is a wrapper: its children become the styles and it is
    // deleted. Two or more top-level objects are kept as they are.
    if (objects.size() == 1 && dynamic_cast<TStyleContainer*>(objects[0])) {
        // One wrapping container: its children are the styles.
        TFmxObject* wrapper = objects[0];
        AdoptStyles(wrapper, container);
        delete wrapper;
    }
    container->EndLoading();
    delete FContainer;
    FContainer = container.release();
    StyleChanged();
}

// Moves the children of `from` into the container and registers their style names under it.
void TStyleBook::AdoptStyles(TFmxObject* from, std::unique_ptr<TStyleContainer>& container) {
    // Iterates over a copy, because AddObject moves each child out of `from` while the loop runs.
    for (TFmxObject* style : std::vector<TFmxObject*>(from->Children())) {
        if (style == container.get()) continue;
        container->AddObject(style);
        const std::string name = style->StyleName();
        // Clearing and then restoring the name makes SetStyleName drop the old pool entry and
        // register the style again, now that its parent is a style container.
        style->SetStyleName("");
        style->SetStyleName(name);
    }
}

// With no children read, nothing changes and no notification is sent. A single TStyleContainer
// child is unwrapped; otherwise the book's own children move into the container.
void TStyleBook::Loaded() {
    TFmxObject::Loaded();
    std::vector<TFmxObject*> read = Children();
    if (read.empty()) return;
    auto container = std::make_unique<TStyleContainer>(nullptr);
    container->BeginLoading();
    if (read.size() == 1 && dynamic_cast<TStyleContainer*>(read[0])) {
        AdoptStyles(read[0], container);
        delete read[0];
    } else {
        AdoptStyles(this, container);
    }
    container->EndLoading();
    delete FContainer;
    FContainer = container.release();
    StyleChanged();
}

// The whole file is read as raw bytes. An empty file leaves the book with an empty container.
void TStyleBook::LoadFromFile(const std::string& path) {
    vx::TFileStream file(path, vx::fmOpenRead | vx::fmShareDenyNone);
    std::string text(size_t(file.Size()), '\0');
    if (!text.empty()) file.ReadBuffer(text.data(), int64_t(text.size()));
    LoadFromText(text);
}

// Only direct children of the container are compared, so nested style parts are never returned.
TFmxObject* TStyleBook::FindStyle(const std::string& styleName) const {
    if (!FContainer) return nullptr;
    for (TFmxObject* style : FContainer->Children())
        if (vx::SameTextAscii(style->StyleName(), styleName)) return style;
    return nullptr;
}

// The message goes out first. Then every form styled by this book, directly or as the active book
// when it has none of its own, is marked for new lookups.
void TStyleBook::StyleChanged() {
    TMessageManager::DefaultManager().SendMessage(this, std::make_unique<TStyleChangedMessage>(this));
    for (TCommonCustomForm* form : TScreen::Forms())
        if (form->StyleBook() == this || (!form->StyleBook() && TStyleManager::ActiveStyleBook() == this))
            ReapplyStylesBelow(form);
}

namespace {
// A function-local static. The manager only points at the book and never deletes it.
TStyleBook*& ActiveBook() {
    static TStyleBook* book = nullptr;
    return book;
}
} // namespace

// Only forms without their own book depend on the active book, so only those are marked.
void TStyleManager::SetActiveStyleBook(TStyleBook* book) {
    ActiveBook() = book;
    for (TCommonCustomForm* form : TScreen::Forms())
        if (!form->StyleBook()) ReapplyStylesBelow(form);
}

TStyleBook* TStyleManager::ActiveStyleBook() {
    return ActiveBook();
}

// An empty name returns nullptr without searching. The form step applies only when the control's
// root is a form; after the form's book, the active book and the pool comes FindStandardStyle.
TFmxObject* FindStyleObject(const TControl* control, const std::string& styleName) {
    if (styleName.empty()) return nullptr;
    if (auto* form = ClassCast<TCommonCustomForm>(control->Root()))
        if (TStyleBook* book = form->StyleBook())
            if (TFmxObject* style = book->FindStyle(styleName)) return style;
    if (TStyleBook* book = TStyleManager::ActiveStyleBook())
        if (TFmxObject* style = book->FindStyle(styleName)) return style;
    if (TFmxObject* style = TStyleResourcePool::Find(styleName)) return style;
    return FindStandardStyle(styleName);
}

namespace {

// The copy of a style whose owner looks its style up again goes whole, with the styled controls
// inside it: marking those as well would only be work thrown away.
void ReapplyStylesOfChildren(TFmxObject* parent, const TFmxObject* replacedCopy) {
    // Post-order walk: each child's own children are marked before the child itself. The child's
    // ResourceLink is passed down as the copy to skip, so its style copy's subtree is never
    // walked.
    for (TFmxObject* child : parent->Children()) {
        if (child == replacedCopy) continue;
        auto* styled = ClassCast<TStyledControl>(child);
        ReapplyStylesOfChildren(child, styled ? styled->ResourceLink() : nullptr);
        if (styled) styled->NeedStyleLookup();
    }
}

} // namespace

// Starts with nothing to skip, so every child of root is visited, but root itself is never marked.
void ReapplyStylesBelow(TFmxObject* root) {
    ReapplyStylesOfChildren(root, nullptr);
}

} // namespace tk
