#pragma once
// The object tree of the toolkit: TFmxObject (owner, parent, children, names, style names, free
// notification, the deferred release) and casts for walks over many objects. Published properties
// and the class registry are in FMX.Properties.h, which the tree's TPersistent base comes from; the
// value objects (FMX.Bounds.h) and the timers (FMX.Timers.h) have units of their own.

#include "toolkit/FMX.Geometry.h"
#include "toolkit/FMX.Properties.h"

#include <array>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace tk {

VX_DECLARE_EXCEPTION(EComponentError, Exception)

// ---------------------------------------------------------------- the object tree

enum class TOperation { Insert, Remove };

// Told when an observed object is destroyed. Implementers that outlive the subscription must
// unregister themselves (RemoveFreeNotify) before they are destroyed.
class IFreeNotification {
  public:
    virtual ~IFreeNotification() = default;
    virtual void FreeNotification(TFmxObject* object) = 0;
};

enum TComponentStateFlag : uint32_t { csLoading = 1, csDestroying = 2, csDesigning = 4, csReading = 8 };

class TFmxObject : public TPersistent {
  public:
    TK_CLASS(TFmxObject)
    explicit TFmxObject(TFmxObject* owner);
    // Frees the children and the owned objects, tells free-notification subscribers, then leaves
    // parent and owner.
    ~TFmxObject() override;
    TFmxObject(const TFmxObject&) = delete;
    TFmxObject& operator=(const TFmxObject&) = delete;

    TFmxObject* Owner() const { return FOwner; }
    const std::vector<TFmxObject*>& Components() const { return FComponents; }
    // The owned object with this name (case-insensitive), nullptr when none.
    TFmxObject* FindComponent(const std::string& name) const;
    void InsertComponent(TFmxObject* component);
    void RemoveComponent(TFmxObject* component);

    TFmxObject* Parent() const { return FParent; }
    void SetParent(TFmxObject* parent);
    const std::vector<TFmxObject*>& Children() const { return FChildren; }
    int ChildrenCount() const { return int(FChildren.size()); }
    int Index() const; // position among the parent's children, -1 without parent
    void SetIndex(int index);
    void AddObject(TFmxObject* child);
    void InsertObject(int index, TFmxObject* child);
    void RemoveObject(TFmxObject* child);
    void DeleteChildren();
    bool IsChildOf(const TFmxObject* ancestor) const; // strict ancestor
    // The topmost parent when it is a root (a form), else nullptr.
    TFmxObject* Root() const;
    virtual bool IsRoot() const { return false; }

    std::string Name() const { return FName; }
    virtual void SetName(const std::string& name);
    std::string StyleName() const { return FStyleName; }
    void SetStyleName(const std::string& name);
    int64_t Tag() const { return FTag; }
    void SetTag(int64_t tag) { FTag = tag; }
    float TagFloat() const { return FTagFloat; }
    void SetTagFloat(float v) { FTagFloat = v; }
    std::string TagString() const { return FTagString; }
    void SetTagString(const std::string& v) { FTagString = v; }
    TFmxObject* TagObject() const { return FTagObject; }
    void SetTagObject(TFmxObject* o) { FTagObject = o; }
    // False for objects that a style or a selector creates; Clone and layout writers skip them.
    bool Stored() const { return FStored; }
    void SetStored(bool v) { FStored = v; }

    uint32_t ComponentState() const { return FState; }
    bool IsLoading() const { return (FState & csLoading) != 0; }
    bool IsDestroying() const { return (FState & csDestroying) != 0; }
    // The layout reader brackets property reading; EndLoading runs Loaded on the whole subtree.
    void BeginLoading();
    void EndLoading();

    // Case-insensitive search of StyleName through descendants, depth first in child order.
    TFmxObject* FindStyleResource(const std::string& styleName) const;
    // Deep copy through the class registry and the published properties; children marked not
    // stored are left out.
    virtual TFmxObject* Clone(TFmxObject* owner) const;
    // A trigger property of `instance` changed (StartTriggerAnimation): animations start or stop by
    // their triggers; other objects ignore it unless they stand for animations they make later.
    virtual void StartTrigger(TFmxObject* instance, const std::string& changedProperty) {
        (void)instance;
        (void)changedProperty;
    }

    // Free notification between objects: `watcher` is told (Notification with Remove) when this
    // object is destroyed. Either side may go first.
    void FreeNotification(TFmxObject* watcher);
    void RemoveFreeNotification(TFmxObject* watcher);
    void AddFreeNotify(IFreeNotification* subscriber);
    void RemoveFreeNotify(IFreeNotification* subscriber);

    // Frees the object once the current event has returned (from the event loop); safe to call
    // from the object's own event handlers, and more than once. Deleting the object first cancels it.
    virtual void Release();
    bool ReleasePending() const { return FReleasePending; }
    // Frees the released objects that are not busy; the event loop calls it, tests may too.
    static void FreeReleasedObjects();
    // Asks the event loop to free the released objects (again, once a busy one is free to go).
    static void ScheduleFreeReleased();

  protected:
    // True while the object may not be freed by a pending release yet (a form running modal).
    virtual bool BusyForRelease() const { return false; }
    virtual void Loaded() {}
    virtual void Notification(TFmxObject* component, TOperation operation);
    // Called whenever a non-empty style name is set; the default registers in the style-resource pool.
    virtual void AddToResourcePool();
    virtual void DoAddObject(TFmxObject* child);
    virtual void DoRemoveObject(TFmxObject* child);
    virtual void ChildrenChanged() {}
    // The children kept their set but not their order (SetIndex).
    virtual void ChildOrderChanged() {}
    virtual void ParentChanged() {}
    // Told to every object of a subtree that joins or leaves a root (a form); `root` is the new one
    // (nullptr when it left).
    virtual void RootChanged(TFmxObject* root) { (void)root; }
    void SetDestroying() { FState |= csDestroying; }

  private:
    void LoadedTree();
    void NotifyRootChanged(TFmxObject* root);
    void RemoveChild(TFmxObject* child, bool tellRoot);
    void DetachFromParent();
    void CloneChildrenInto(TFmxObject* copy, TFmxObject* owner) const;

    TFmxObject* FOwner = nullptr;
    std::vector<TFmxObject*> FComponents;
    TFmxObject* FParent = nullptr;
    std::vector<TFmxObject*> FChildren;
    std::string FName;
    std::string FStyleName;
    int64_t FTag = 0;
    float FTagFloat = 0;
    std::string FTagString;
    TFmxObject* FTagObject = nullptr;
    bool FStored = true;
    bool FReleasePending = false;
    uint32_t FState = 0;
    std::vector<IFreeNotification*> FFreeNotifies;
    std::vector<TFmxObject*> FWatchers; // objects told when this one goes
    std::vector<TFmxObject*> FWatching; // objects this one asked to be told about
};

// A downcast by the run-time class chain, for loops over many children where a failing
// dynamic_cast (which compares type names) costs: T and its subclasses declare TK_CLASS with T's
// class as an ancestor.
template <class T> T* ClassCast(TFmxObject* object) {
    return object && object->ClassType().InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* ClassCast(const TFmxObject* object) {
    return ClassCast<T>(const_cast<TFmxObject*>(object));
}

// Whether an object has the interface I, for walks over many objects that mostly lack it: the answer
// of dynamic_cast is kept per dynamic type (in a small table, a type that meets another in its slot
// is asked again), so only the objects that have I pay for a cast. Exact while an object is still
// being made too, as typeid and dynamic_cast then both see the class being constructed.
template <class I> bool HasInterface(const TFmxObject* object) {
    if (!object) return false;
    struct TEntry {
        const std::type_info* Type = nullptr;
        bool Has = false;
    };
    thread_local std::array<TEntry, 64> known;
    const std::type_info* type = &typeid(*object);
    TEntry& entry = known[(reinterpret_cast<uintptr_t>(type) >> 4) % known.size()];
    if (entry.Type != type) entry = {type, dynamic_cast<const I*>(object) != nullptr};
    return entry.Has;
}

// The cross-cast to I of an object that HasInterface<I> says has it; nullptr for the others.
template <class I> I* InterfaceCast(const TFmxObject* object) {
    return HasInterface<I>(object) ? dynamic_cast<I*>(const_cast<TFmxObject*>(object)) : nullptr;
}

} // namespace tk
