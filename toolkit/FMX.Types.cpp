#include "toolkit/FMX.Types.h"

#include "toolkit/FMX.Styles.h"

#include "foundation/VX.Thread.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace tk {

// ---------------------------------------------------------------- values

bool ValueAsBool(const TValue& v) {
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
    if (auto d = std::get_if<double>(&v)) return *d != 0;
    if (auto s = std::get_if<std::string>(&v)) return vx::SameTextAscii(*s, "true");
    return false;
}

int64_t ValueAsInt(const TValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto d = std::get_if<double>(&v)) return int64_t(std::llround(*d));
    if (auto s = std::get_if<std::string>(&v)) return vx::StrToInt64(*s);
    return 0;
}

double ValueAsFloat(const TValue& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<int64_t>(&v)) return double(*i);
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

std::string ValueAsString(const TValue& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", *d);
        return buffer;
    }
    return {};
}

TPersistent* ValueAsObject(const TValue& v) {
    if (auto o = std::get_if<TPersistent*>(&v)) return *o;
    return nullptr;
}

namespace {

int EnumIndex(const std::vector<std::string>& names, const std::string& text) {
    const std::string wanted = vx::Trim(text);
    for (size_t i = 0; i < names.size(); ++i)
        if (vx::SameTextAscii(names[i], wanted)) return int(i);
    return -1;
}

bool ParseFloat(const std::string& text, double& value) {
    const std::string s = vx::Trim(text);
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}

} // namespace

TValue TPropertyInfo::Parse(const std::string& text) const {
    auto fail = [&]() -> TValue {
        throw EPropertyError(vx::Format("Invalid property value '%s' for %s", text.c_str(), Name.c_str()));
    };
    switch (Kind) {
    case TPropKind::Bool: {
        const std::string s = vx::AsciiLower(vx::Trim(text));
        if (s == "true") return true;
        if (s == "false") return false;
        return fail();
    }
    case TPropKind::Int: {
        double d;
        if (!ParseFloat(text, d) || d != std::floor(d)) return fail();
        return int64_t(d);
    }
    case TPropKind::Float: {
        double d;
        if (!ParseFloat(text, d)) return fail();
        return d;
    }
    case TPropKind::String:
        return text;
    case TPropKind::Color: {
        const auto c = StringToAlphaColor(text);
        if (!c) return fail();
        return int64_t(*c);
    }
    case TPropKind::Enum: {
        const int i = EnumIndex(EnumNames, text);
        if (i < 0) return fail();
        return int64_t(i);
    }
    case TPropKind::Set: {
        std::string s = vx::Trim(text);
        if (s.size() < 2 || s.front() != '[' || s.back() != ']') return fail();
        s = s.substr(1, s.size() - 2);
        int64_t mask = 0;
        size_t start = 0;
        while (start <= s.size()) {
            const size_t comma = std::min(s.find(',', start), s.size());
            const std::string item = vx::Trim(s.substr(start, comma - start));
            if (!item.empty()) {
                const int i = EnumIndex(EnumNames, item);
                if (i < 0) return fail();
                mask |= int64_t(1) << i;
            }
            start = comma + 1;
        }
        return mask;
    }
    case TPropKind::Binary:
        return HexToBytes(text);
    case TPropKind::Object:
    case TPropKind::Collection:
    case TPropKind::Event:
    case TPropKind::Reference: // resolved by the layout reader
        break;
    }
    return fail();
}

std::string HexToBytes(const std::string& text) {
    std::string digits;
    const std::string t = vx::Trim(text);
    if (t.size() < 2 || t.front() != '{' || t.back() != '}')
        throw EPropertyError("Binary value must be hex digits in braces");
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        const char c = t[i];
        if (std::isxdigit((unsigned char)c))
            digits += c;
        else if (!std::isspace((unsigned char)c))
            throw EPropertyError(vx::Format("Invalid hex digit '%c' in binary value", c));
    }
    if (digits.size() % 2 != 0) throw EPropertyError("Binary value has an odd number of hex digits");
    std::string bytes(digits.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

std::string BytesToHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// ---------------------------------------------------------------- named event handlers

void TEventHandlers::Add(const std::string& name, std::any handler) {
    for (auto& [existing, value] : FHandlers)
        if (vx::SameTextAscii(existing, name)) {
            value = std::move(handler);
            return;
        }
    FHandlers.emplace_back(name, std::move(handler));
}

const std::any* TEventHandlers::Find(const std::string& name) const {
    for (const auto& [existing, value] : FHandlers)
        if (vx::SameTextAscii(existing, name)) return &value;
    return nullptr;
}

// ---------------------------------------------------------------- meta classes

TMetaClass::TMetaClass(std::string name, const TMetaClass* parent, TFactory factory)
    : FName(std::move(name)), FParent(parent), FFactory(std::move(factory)) {}

bool TMetaClass::InheritsFrom(const TMetaClass& other) const {
    for (const TMetaClass* m = this; m; m = m->FParent)
        if (m == &other) return true;
    return false;
}

TFmxObject* TMetaClass::Create(TFmxObject* owner) const {
    if (!FFactory) throw EClassNotFound(vx::Format("Class %s cannot be created", FName.c_str()));
    return FFactory(owner);
}

const TPropertyInfo* TMetaClass::FindProperty(const std::string& name) const {
    for (const TMetaClass* m = this; m; m = m->FParent)
        for (const TPropertyInfo& p : m->FProperties)
            if (vx::SameTextAscii(p.Name, name)) return &p;
    return nullptr;
}

// Registered classes are constant, and a base is complete before its subclasses are made, so the
// list is worked out once.
const std::vector<const TPropertyInfo*>& TMetaClass::Properties() const {
    if (FAllProperties.Known) return FAllProperties.Items;
    std::vector<const TMetaClass*> chain;
    for (const TMetaClass* m = this; m; m = m->FParent)
        chain.push_back(m);
    std::vector<const TPropertyInfo*>& out = FAllProperties.Items;
    out.clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const TPropertyInfo& p : (*it)->FProperties)
            if (FindProperty(p.Name) == &p) out.push_back(&p); // skip properties a subclass redefined
    FAllProperties.Known = true;
    return out;
}

TPropertyInfo& TMetaClass::Add(TPropertyInfo info) {
    FProperties.push_back(std::move(info));
    FAllProperties.Known = false;
    return FProperties.back();
}

// ---------------------------------------------------------------- persistent

const TMetaClass& TPersistent::StaticClass() {
    static const TMetaClass meta("TPersistent", nullptr);
    return meta;
}

void TPersistent::Assign(const TPersistent* source) {
    if (source && source->AssignTo(this)) return;
    AssignError(source);
}

bool TPersistent::AssignTo(TPersistent*) const {
    return false;
}

void TPersistent::AssignError(const TPersistent* source) const {
    const std::string from = source ? source->ClassName() : "nil";
    throw vx::EConvertError(vx::Format("Cannot assign a %s to a %s.", from.c_str(), ClassName().c_str()));
}

void TPersistent::AssignProperties(const TPersistent& source) {
    const bool sameClass = &source.ClassType() == &ClassType(); // clones: no lookup by name
    for (const TPropertyInfo* p : source.ClassType().Properties()) {
        if (!p->Stored) continue;
        const TPropertyInfo* mine = sameClass ? p : ClassType().FindProperty(p->Name);
        if (!mine || mine->Kind != p->Kind) continue;
        if (mine->Copy && mine == p) { // the same registration, so Copy knows both classes
            mine->Copy(source, *this);
        } else if (p->Kind == TPropKind::Object) {
            TPersistent* from = ValueAsObject(p->Get(source));
            TPersistent* to = ValueAsObject(mine->Get(*this));
            if (from && to) to->AssignProperties(*from);
        } else if (!mine->ReadOnly()) {
            mine->Set(*this, p->Get(source));
        }
    }
}

void TPropertyRef::Set(const TValue& v) const {
    if (Info->ReadOnly()) throw EPropertyError(vx::Format("Property %s is read-only", Info->Name.c_str()));
    Info->Set(*Instance, v);
}

TPropertyRef FindPropertyPath(TPersistent* root, const std::string& path) {
    TPersistent* instance = root;
    size_t start = 0;
    while (instance) {
        const size_t dot = path.find('.', start);
        const std::string segment =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TPropertyInfo* info = instance->ClassType().FindProperty(segment);
        if (!info) return {};
        if (dot == std::string::npos) return {instance, info};
        if (info->Kind != TPropKind::Object) return {};
        instance = ValueAsObject(info->Get(*instance));
        start = dot + 1;
    }
    return {};
}

TValue GetPropertyValue(TPersistent* root, const std::string& path) {
    const TPropertyRef ref = FindPropertyPath(root, path);
    return ref ? ref.Get() : TValue{};
}

bool SetPropertyValue(TPersistent* root, const std::string& path, const TValue& value) {
    const TPropertyRef ref = FindPropertyPath(root, path);
    if (!ref || ref.Info->ReadOnly()) return false;
    ref.Set(value);
    return true;
}

void SetPropertyText(TPersistent* root, const std::string& path, const std::string& text) {
    const TPropertyRef ref = FindPropertyPath(root, path);
    if (!ref) throw EPropertyError(vx::Format("Property %s does not exist", path.c_str()));
    ref.Set(ref.Info->Parse(text));
}

// ---------------------------------------------------------------- class registry

namespace {
std::map<std::string, const TMetaClass*>& ClassRegistry() {
    static std::map<std::string, const TMetaClass*> registry;
    return registry;
}
} // namespace

void RegisterFmxClass(const TMetaClass& meta) {
    ClassRegistry()[vx::AsciiLower(meta.Name())] = &meta;
}

void RegisterFmxClasses(std::initializer_list<const TMetaClass*> classes) {
    for (const TMetaClass* meta : classes)
        RegisterFmxClass(*meta);
}

void UnregisterFmxClass(const TMetaClass& meta) {
    ClassRegistry().erase(vx::AsciiLower(meta.Name()));
}

const TMetaClass* FindFmxClass(const std::string& name) {
    const auto it = ClassRegistry().find(vx::AsciiLower(name));
    return it == ClassRegistry().end() ? nullptr : it->second;
}

const TMetaClass& GetFmxClass(const std::string& name) {
    if (const TMetaClass* meta = FindFmxClass(name)) return *meta;
    throw EClassNotFound(vx::Format("Class %s not found", name.c_str()));
}

// ---------------------------------------------------------------- TFmxObject

const TMetaClass& TFmxObject::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TFmxObject", &TPersistent::StaticClass(),
                     [](TFmxObject* owner) { return new TFmxObject(owner); });
        m.AddString<TFmxObject>("Name", &TFmxObject::Name, &TFmxObject::SetName);
        m.AddString<TFmxObject>("StyleName", &TFmxObject::StyleName, &TFmxObject::SetStyleName);
        TPropertyInfo tag;
        tag.Name = "Tag";
        tag.Kind = TPropKind::Int;
        tag.Get = [](const TPersistent& o) { return TValue(static_cast<const TFmxObject&>(o).Tag()); };
        tag.Set = [](TPersistent& o, const TValue& v) { static_cast<TFmxObject&>(o).SetTag(ValueAsInt(v)); };
        m.Add(std::move(tag));
        m.AddFloat<TFmxObject>("TagFloat", &TFmxObject::TagFloat, &TFmxObject::SetTagFloat);
        m.AddString<TFmxObject>("TagString", &TFmxObject::TagString, &TFmxObject::SetTagString);
        return m;
    }();
    return meta;
}

namespace {

std::vector<TFmxObject*>& ReleasedObjects() {
    static std::vector<TFmxObject*> released;
    return released;
}

// Identifies the queued call that frees released objects.
const char FreeReleasedCode = 0;

} // namespace

void TFmxObject::Release() {
    if (FReleasePending || IsDestroying()) return;
    FReleasePending = true;
    ReleasedObjects().push_back(this);
    // The queued call wakes the event loop, which then frees the object.
    ScheduleFreeReleased();
}

void TFmxObject::ScheduleFreeReleased() {
    if (ReleasedObjects().empty()) return;
    // One queued call at a time; it wakes the event loop, which then frees the objects.
    vx::TThread::RemoveQueuedEvents(vx::TThreadMethod(std::function<void()>(), nullptr, &FreeReleasedCode));
    vx::TThread::ForceQueue(nullptr,
                            vx::TThreadMethod([] { FreeReleasedObjects(); }, nullptr, &FreeReleasedCode));
}

void TFmxObject::FreeReleasedObjects() {
    auto& released = ReleasedObjects();
    // Freeing one may free others (owned ones): their destructors leave the list, so start over.
    for (bool freed = true; freed;) {
        freed = false;
        for (size_t i = 0; i < released.size(); ++i) {
            TFmxObject* object = released[i];
            if (object->BusyForRelease()) continue;
            released.erase(released.begin() + std::ptrdiff_t(i));
            object->FReleasePending = false;
            delete object;
            freed = true;
            break;
        }
    }
}

TObjectGuard::TObjectGuard(TFmxObject* object) : FObject(object) {
    if (FObject) FObject->AddFreeNotify(this);
}

TObjectGuard::~TObjectGuard() {
    if (FObject) FObject->RemoveFreeNotify(this);
}

void TObjectGuard::FreeNotification(TFmxObject*) {
    FObject = nullptr;
}

TFmxObject::TFmxObject(TFmxObject* owner) {
    if (owner) owner->InsertComponent(this);
}

TFmxObject::~TFmxObject() {
    FState |= csDestroying;
    if (FReleasePending) std::erase(ReleasedObjects(), this);
    // Subscribers may unregister others while being told, so take them one at a time.
    while (!FFreeNotifies.empty()) {
        IFreeNotification* subscriber = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        subscriber->FreeNotification(this);
    }
    while (!FWatchers.empty()) {
        TFmxObject* watcher = FWatchers.back();
        FWatchers.pop_back();
        std::erase(watcher->FWatching, this);
        watcher->Notification(this, TOperation::Remove);
    }
    for (TFmxObject* watched : FWatching)
        std::erase(watched->FWatchers, this);
    FWatching.clear();
    TStyleResourcePool::Remove(this);
    DeleteChildren();
    while (!FComponents.empty())
        delete FComponents.back();
    DetachFromParent();
    if (FOwner) FOwner->RemoveComponent(this);
}

TFmxObject* TFmxObject::FindComponent(const std::string& name) const {
    for (TFmxObject* c : FComponents)
        if (vx::SameTextAscii(c->FName, name)) return c;
    return nullptr;
}

void TFmxObject::InsertComponent(TFmxObject* component) {
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    component->FOwner = this;
    FComponents.push_back(component);
}

namespace {

// Erases one occurrence, searched from the end (objects usually go in reverse order of coming).
bool EraseFromBack(std::vector<TFmxObject*>& list, TFmxObject* object) {
    const auto it = std::find(list.rbegin(), list.rend(), object);
    if (it == list.rend()) return false;
    list.erase(std::next(it).base());
    return true;
}

} // namespace

void TFmxObject::RemoveComponent(TFmxObject* component) {
    if (!EraseFromBack(FComponents, component)) return;
    component->FOwner = nullptr;
    if (!IsDestroying()) Notification(component, TOperation::Remove);
}

void TFmxObject::SetParent(TFmxObject* parent) {
    if (parent == FParent) return;
    if (parent)
        parent->AddObject(this);
    else
        FParent->RemoveObject(this);
}

int TFmxObject::Index() const {
    if (!FParent) return -1;
    const auto& siblings = FParent->FChildren;
    return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TFmxObject::SetIndex(int index) {
    if (!FParent) return;
    auto& siblings = FParent->FChildren;
    std::erase(siblings, this);
    index = std::clamp(index, 0, int(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    FParent->ChildOrderChanged();
    FParent->ChildrenChanged();
}

void TFmxObject::AddObject(TFmxObject* child) {
    InsertObject(ChildrenCount(), child);
}

void TFmxObject::InsertObject(int index, TFmxObject* child) {
    if (!child || child == this) return;
    if (child->FParent == this) {
        child->SetIndex(index);
        return;
    }
    TFmxObject* rootBefore = child->Root();
    if (child->FParent) child->FParent->RemoveChild(child, false); // a move tells its root once
    index = std::clamp(index, 0, ChildrenCount());
    FChildren.insert(FChildren.begin() + index, child);
    child->FParent = this;
    child->ParentChanged();
    DoAddObject(child);
    ChildrenChanged();
    if (TFmxObject* rootAfter = child->Root(); rootAfter != rootBefore) child->NotifyRootChanged(rootAfter);
}

void TFmxObject::NotifyRootChanged(TFmxObject* root) {
    RootChanged(root);
    for (TFmxObject* child : std::vector<TFmxObject*>(FChildren))
        child->NotifyRootChanged(root);
}

void TFmxObject::RemoveObject(TFmxObject* child) {
    RemoveChild(child, true);
}

void TFmxObject::RemoveChild(TFmxObject* child, bool tellRoot) {
    if (!child || child->FParent != this) return;
    TFmxObject* rootBefore = tellRoot && !child->IsDestroying() ? child->Root() : nullptr;
    EraseFromBack(FChildren, child);
    child->FParent = nullptr;
    DoRemoveObject(child);
    if (!child->IsDestroying()) child->ParentChanged();
    if (!IsDestroying()) ChildrenChanged();
    if (rootBefore && rootBefore != child) child->NotifyRootChanged(nullptr);
}

void TFmxObject::DeleteChildren() {
    while (!FChildren.empty())
        delete FChildren.back();
}

void TFmxObject::DetachFromParent() {
    if (FParent) FParent->RemoveObject(this);
}

void TFmxObject::DoAddObject(TFmxObject*) {}
void TFmxObject::DoRemoveObject(TFmxObject*) {}

bool TFmxObject::IsChildOf(const TFmxObject* ancestor) const {
    for (const TFmxObject* p = FParent; p; p = p->FParent)
        if (p == ancestor) return true;
    return false;
}

TFmxObject* TFmxObject::Root() const {
    const TFmxObject* top = this;
    while (top->FParent)
        top = top->FParent;
    return top->IsRoot() ? const_cast<TFmxObject*>(top) : nullptr;
}

void TFmxObject::SetName(const std::string& name) {
    FName = name;
}

void TFmxObject::SetStyleName(const std::string& name) {
    if (name == FStyleName) return;
    TStyleResourcePool::Remove(this);
    FStyleName = name;
    if (!FStyleName.empty()) AddToResourcePool();
}

void TFmxObject::AddToResourcePool() {
    TStyleResourcePool::Add(this);
}

void TFmxObject::BeginLoading() {
    FState |= csLoading | csReading;
}

void TFmxObject::EndLoading() {
    LoadedTree();
}

void TFmxObject::LoadedTree() {
    // Children first, so a parent's Loaded sees finished children.
    for (TFmxObject* child : std::vector<TFmxObject*>(FChildren))
        child->LoadedTree();
    if (!IsLoading()) return;
    FState &= ~uint32_t(csLoading | csReading);
    Loaded();
}

TFmxObject* TFmxObject::FindStyleResource(const std::string& styleName) const {
    for (TFmxObject* child : FChildren) {
        if (vx::SameTextAscii(child->FStyleName, styleName)) return child;
        if (TFmxObject* found = child->FindStyleResource(styleName)) return found;
    }
    return nullptr;
}

TFmxObject* TFmxObject::Clone(TFmxObject* owner) const {
    TFmxObject* copy = ClassType().Create(owner);
    copy->BeginLoading();
    copy->AssignProperties(*this);
    CloneChildrenInto(copy, owner);
    copy->EndLoading();
    return copy;
}

void TFmxObject::CloneChildrenInto(TFmxObject* copy, TFmxObject* owner) const {
    for (const TFmxObject* child : FChildren) {
        if (!child->FStored) continue;
        TFmxObject* childCopy = child->ClassType().Create(owner);
        childCopy->BeginLoading();
        copy->AddObject(childCopy);
        childCopy->AssignProperties(*child);
        child->CloneChildrenInto(childCopy, owner);
    }
}

void TFmxObject::FreeNotification(TFmxObject* watcher) {
    if (!watcher || watcher == this) return;
    if (std::find(FWatchers.begin(), FWatchers.end(), watcher) != FWatchers.end()) return;
    FWatchers.push_back(watcher);
    watcher->FWatching.push_back(this);
}

void TFmxObject::RemoveFreeNotification(TFmxObject* watcher) {
    if (!watcher) return;
    std::erase(FWatchers, watcher);
    std::erase(watcher->FWatching, this);
}

void TFmxObject::AddFreeNotify(IFreeNotification* subscriber) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), subscriber) == FFreeNotifies.end())
        FFreeNotifies.push_back(subscriber);
}

void TFmxObject::RemoveFreeNotify(IFreeNotification* subscriber) {
    // At most once in the list (AddFreeNotify): the search may stop there. A resource shared by every
    // copy of a style has thousands, and the oldest, near the front, mostly go first.
    const auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), subscriber);
    if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TFmxObject::Notification(TFmxObject*, TOperation) {}

} // namespace tk
