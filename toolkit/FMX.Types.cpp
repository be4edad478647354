/*
 * Implements the object tree. Owners free their components, parents free their children, and a
 * non-empty style name puts an object in the style-resource pool. Objects notify watchers and
 * IFreeNotification subscribers when they are destroyed. InsertObject and RemoveChild keep FParent
 * and FChildren in step and call the hooks ParentChanged, DoAddObject, DoRemoveObject,
 * ChildrenChanged and RootChanged. Release defers deletion: the object goes on a static list, and
 * a call queued through vx::TThread later frees it in FreeReleasedObjects. The destructor undoes
 * everything in a fixed order. It marks itself destroying, then notifies subscribers and watchers,
 * leaves the pool, frees its children and owned objects, and finally leaves its parent and owner.
 */
#include "toolkit/FMX.Types.h"

#include "toolkit/FMX.Styles.h"

#include "foundation/VX.Thread.h"
#include "runtime/Utf.h"

#include <algorithm>

namespace tk {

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

// Objects waiting for deferred deletion; FReleasePending keeps each one listed at most once.
std::vector<TFmxObject*>& ReleasedObjects() {
    static std::vector<TFmxObject*> released;
    return released;
}

// Identifies the queued call that frees released objects.
const char FreeReleasedCode = 0;

} // namespace

void TFmxObject::Release() {
    // Repeated calls are ignored. So are calls on an object whose destructor is already running.
    if (FReleasePending || IsDestroying()) return;
    FReleasePending = true;
    ReleasedObjects().push_back(this);
    // The queued call wakes the event loop, which then frees the object.
    ScheduleFreeReleased();
}

void TFmxObject::ScheduleFreeReleased() {
    // With nothing listed, no call is queued. Calling it again after a busy object becomes free
    // queues a new pass.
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
            // A busy object stays listed; only a later pass frees it.
            if (object->BusyForRelease()) continue;
            // The entry is erased and the flag cleared before the delete, so the destructor does
            // not search the list again. The scan then restarts, because the delete may remove
            // other entries. For example, with [A, B] where A owns B, deleting A deletes B, whose
            // destructor erases B, so the old index would be stale.
            released.erase(released.begin() + std::ptrdiff_t(i));
            object->FReleasePending = false;
            delete object;
            freed = true;
            break;
        }
    }
}

TFmxObject::TFmxObject(TFmxObject* owner) {
    // From here the owner frees this object when the owner is destroyed.
    if (owner) owner->InsertComponent(this);
}

TFmxObject::~TFmxObject() {
    // Setting this first makes RemoveComponent and RemoveChild, reached through the deletes below,
    // skip Notification and ChildrenChanged on this object.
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
        // The watcher forgets this object before it is told, so its own destructor will not touch
        // this object later.
        std::erase(watcher->FWatching, this);
        watcher->Notification(this, TOperation::Remove);
    }
    // Objects this one watched drop it, so they will not notify a freed object.
    for (TFmxObject* watched : FWatching)
        std::erase(watched->FWatchers, this);
    FWatching.clear();
    TStyleResourcePool::Remove(this);
    // Each child's destructor detaches it from this object, so the loop shrinks FChildren.
    // Likewise each owned object's destructor calls RemoveComponent here, so `delete
    // FComponents.back()` always reaches the next one.
    DeleteChildren();
    while (!FComponents.empty())
        delete FComponents.back();
    // Leaving the parent comes last. Because this object is marked destroying, RemoveChild skips
    // ParentChanged and the root lookup for it.
    DetachFromParent();
    if (FOwner) FOwner->RemoveComponent(this);
}

TFmxObject* TFmxObject::FindComponent(const std::string& name) const {
    // SetName does not check for duplicates, so the first owned object with a matching name wins.
    for (TFmxObject* c : FComponents)
        if (vx::SameTextAscii(c->FName, name)) return c;
    return nullptr;
}

void TFmxObject::InsertComponent(TFmxObject* component) {
    // The previous owner drops the component and, unless it is being destroyed, gets a Remove
    // notification.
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
    // Removing an object that is not owned here does nothing.
    if (!EraseFromBack(FComponents, component)) return;
    component->FOwner = nullptr;
    if (!IsDestroying()) Notification(component, TOperation::Remove);
}

void TFmxObject::SetParent(TFmxObject* parent) {
    // Setting the same parent again does nothing.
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
    // The clamp happens after the erase, so the index counts among the other siblings. With 5
    // children, SetIndex(99) leaves 4 others and the object goes last, at 4.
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
    // A child already here is only reordered; the parent hooks do not run.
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
    // Moving a control between two panels of the same form keeps its root, so no RootChanged is
    // sent.
    if (TFmxObject* rootAfter = child->Root(); rootAfter != rootBefore) child->NotifyRootChanged(rootAfter);
}

void TFmxObject::NotifyRootChanged(TFmxObject* root) {
    RootChanged(root);
    // Iterating a copy lets a RootChanged handler add or remove children safely during the walk.
    for (TFmxObject* child : std::vector<TFmxObject*>(FChildren))
        child->NotifyRootChanged(root);
}

void TFmxObject::RemoveObject(TFmxObject* child) {
    RemoveChild(child, true);
}

void TFmxObject::RemoveChild(TFmxObject* child, bool tellRoot) {
    if (!child || child->FParent != this) return;
    // A destroying child gets no root lookup, so no RootChanged reaches a subtree that is being
    // torn down.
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
    // An unplaced subtree, whose top is not a root, has no root.
    return top->IsRoot() ? const_cast<TFmxObject*>(top) : nullptr;
}

void TFmxObject::SetName(const std::string& name) {
    FName = name;
}

void TFmxObject::SetStyleName(const std::string& name) {
    if (name == FStyleName) return;
    TStyleResourcePool::Remove(this);
    FStyleName = name;
    // An empty style name keeps the object out of the pool.
    if (!FStyleName.empty()) AddToResourcePool();
}

void TFmxObject::AddToResourcePool() {
    TStyleResourcePool::Add(this);
}

void TFmxObject::BeginLoading() {
    // LoadedTree clears both flags together.
    FState |= csLoading | csReading;
}

void TFmxObject::EndLoading() {
    LoadedTree();
}

void TFmxObject::LoadedTree() {
    // Children first, so a parent's Loaded sees finished children.
    for (TFmxObject* child : std::vector<TFmxObject*>(FChildren))
        child->LoadedTree();
    // Objects that are not loading skip Loaded, but their children were still visited above.
    if (!IsLoading()) return;
    FState &= ~uint32_t(csLoading | csReading);
    Loaded();
}

TFmxObject* TFmxObject::FindStyleResource(const std::string& styleName) const {
    for (TFmxObject* child : FChildren) {
        // Each child is checked before its own descendants, so a match in an earlier child's
        // subtree beats a later, shallower one.
        if (vx::SameTextAscii(child->FStyleName, styleName)) return child;
        if (TFmxObject* found = child->FindStyleResource(styleName)) return found;
    }
    return nullptr;
}

TFmxObject* TFmxObject::Clone(TFmxObject* owner) const {
    // Create runs the factory stored in the class's TMetaClass, so the copy has the same dynamic
    // class.
    TFmxObject* copy = ClassType().Create(owner);
    // The copy and each child copy are marked loading while their properties are assigned.
    // EndLoading then clears the flags and runs Loaded children first, through LoadedTree.
    copy->BeginLoading();
    copy->AssignProperties(*this);
    CloneChildrenInto(copy, owner);
    copy->EndLoading();
    return copy;
}

void TFmxObject::CloneChildrenInto(TFmxObject* copy, TFmxObject* owner) const {
    for (const TFmxObject* child : FChildren) {
        // A child that is not stored is skipped together with its whole subtree.
        if (!child->FStored) continue;
        // Every copied descendant gets the `owner` passed to Clone, not the copy, as its owner.
        TFmxObject* childCopy = child->ClassType().Create(owner);
        childCopy->BeginLoading();
        copy->AddObject(childCopy);
        childCopy->AssignProperties(*child);
        child->CloneChildrenInto(childCopy, owner);
    }
}

void TFmxObject::FreeNotification(TFmxObject* watcher) {
    // Null, self and duplicate watchers are ignored, so FWatchers and FWatching stay mirror images
    // with one entry per pair.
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
    // A subscriber already present is not added twice; RemoveFreeNotify relies on that.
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
