#pragma once
// The object tree of the toolkit: persistent objects with published properties reachable by name,
// the class registry, TFmxObject (owner, parent, children, names, style names, free notification)
// and input types. The value objects and the timers have units of their own, included below.

#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"

#include "runtime/Exceptions.h"
#include "runtime/Streams.h"

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace tk {

class TPersistent;
class TFmxObject;
class TMetaClass;

using Exception = vx::Exception;
VX_DECLARE_EXCEPTION(EPropertyError, Exception)
VX_DECLARE_EXCEPTION(EClassNotFound, Exception)
VX_DECLARE_EXCEPTION(EComponentError, Exception)

// ---------------------------------------------------------------- published properties

// Binary properties hold bytes (written "{89504E47...}"); collections hold items of one class
// (written "< item ... end >"); events bind a named handler of the layout's form or frame;
// references name another component of the layout ("StyleBook = StyleBook_Main").
enum class TPropKind {
    Bool,
    Int,
    Float,
    String,
    Color,
    Enum,
    Set,
    Object,
    Binary,
    Collection,
    Event,
    Reference
};

// A property value. Colours, enumerations (ordinal) and sets (bit mask) travel as int64_t; binary
// data as a std::string of its bytes.
using TValue = std::variant<std::monostate, bool, int64_t, double, std::string, TPersistent*>;

bool ValueAsBool(const TValue& v);
int64_t ValueAsInt(const TValue& v);
double ValueAsFloat(const TValue& v);
std::string ValueAsString(const TValue& v);
TPersistent* ValueAsObject(const TValue& v);

struct TPropertyInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Int;
    std::function<TValue(const TPersistent&)> Get;
    std::function<void(TPersistent&, const TValue&)> Set; // empty for read-only properties
    std::vector<std::string> EnumNames;                   // Enum: ordinal -> name; Set: bit -> name
    bool Stored = true;                                   // copied by Clone and written out
    // Copies the property from source to dest where Get and Set would lose or cannot carry it
    // (bitmaps, collections); AssignProperties prefers it.
    std::function<void(const TPersistent& source, TPersistent& dest)> Copy;
    // Collection: a new, empty item, and the replacement of all items by the ones read.
    std::function<std::unique_ptr<TPersistent>()> NewItem;
    std::function<void(TPersistent&, std::vector<std::unique_ptr<TPersistent>>&)> SetItems;
    // Event: stores the handler when it has the event's type (false otherwise).
    std::function<bool(TPersistent&, const std::any& handler)> Bind;

    bool ReadOnly() const { return !Set; }
    // Text of the layout format ("True", "12.5", "Client", "[Top, Left]", "xFF00FF00", "{0AFF}") to a
    // value.
    TValue Parse(const std::string& text) const;
};

// "{0A1B...}" (white space allowed between digits) to bytes; raises EPropertyError when malformed.
std::string HexToBytes(const std::string& text);
// Bytes to upper-case hex digits without braces.
std::string BytesToHex(const std::string& bytes);

// Per-class run-time information: name, base, factory and published properties.
class TMetaClass {
  public:
    using TFactory = std::function<TFmxObject*(TFmxObject* owner)>;
    TMetaClass(std::string name, const TMetaClass* parent, TFactory factory = nullptr);

    const std::string& Name() const { return FName; }
    const TMetaClass* Parent() const { return FParent; }
    bool InheritsFrom(const TMetaClass& other) const;
    bool CanCreate() const { return bool(FFactory); }
    TFmxObject* Create(TFmxObject* owner) const;

    // Own and inherited properties, looked up without regard to letter case.
    const TPropertyInfo* FindProperty(const std::string& name) const;
    // Base-class properties first, in registration order; worked out once per class (every clone
    // of a style walks it).
    const std::vector<const TPropertyInfo*>& Properties() const;

    TPropertyInfo& Add(TPropertyInfo info);

    template <class C>
    TPropertyInfo& AddBool(const std::string& name, bool (C::*get)() const, void (C::*set)(bool)) {
        return Add(MakeInfo<C, bool>(name, TPropKind::Bool, get, set));
    }
    template <class C>
    TPropertyInfo& AddInt(const std::string& name, int (C::*get)() const, void (C::*set)(int)) {
        return Add(MakeInfo<C, int>(name, TPropKind::Int, get, set));
    }
    template <class C>
    TPropertyInfo& AddFloat(const std::string& name, float (C::*get)() const, void (C::*set)(float)) {
        return Add(MakeInfo<C, float>(name, TPropKind::Float, get, set));
    }
    template <class C>
    TPropertyInfo& AddString(const std::string& name, std::string (C::*get)() const,
                             void (C::*set)(const std::string&)) {
        TPropertyInfo info;
        info.Name = name;
        info.Kind = TPropKind::String;
        info.Get = [get](const TPersistent& o) { return TValue((static_cast<const C&>(o).*get)()); };
        if (set)
            info.Set = [set](TPersistent& o, const TValue& v) {
                (static_cast<C&>(o).*set)(ValueAsString(v));
            };
        return Add(std::move(info));
    }
    template <class C>
    TPropertyInfo& AddColor(const std::string& name, TAlphaColor (C::*get)() const,
                            void (C::*set)(TAlphaColor)) {
        return Add(MakeInfo<C, TAlphaColor>(name, TPropKind::Color, get, set));
    }
    template <class C, class E>
    TPropertyInfo& AddEnum(const std::string& name, E (C::*get)() const, void (C::*set)(E),
                           std::vector<std::string> names) {
        TPropertyInfo info;
        info.Name = name;
        info.Kind = TPropKind::Enum;
        info.EnumNames = std::move(names);
        info.Get = [get](const TPersistent& o) { return TValue(int64_t((static_cast<const C&>(o).*get)())); };
        if (set)
            info.Set = [set](TPersistent& o, const TValue& v) {
                (static_cast<C&>(o).*set)(E(ValueAsInt(v)));
            };
        return Add(std::move(info));
    }
    template <class C, class S>
    TPropertyInfo& AddSet(const std::string& name, S (C::*get)() const, void (C::*set)(S),
                          std::vector<std::string> names) {
        TPropertyInfo info;
        info.Name = name;
        info.Kind = TPropKind::Set;
        info.EnumNames = std::move(names);
        info.Get = [get](const TPersistent& o) { return TValue(int64_t((static_cast<const C&>(o).*get)())); };
        if (set)
            info.Set = [set](TPersistent& o, const TValue& v) {
                (static_cast<C&>(o).*set)(S(ValueAsInt(v)));
            };
        return Add(std::move(info));
    }
    // Bytes, such as an encoded image.
    template <class C>
    TPropertyInfo& AddBinary(const std::string& name, vx::TBytes (C::*get)() const,
                             void (C::*set)(const vx::TBytes&)) {
        TPropertyInfo info;
        info.Name = name;
        info.Kind = TPropKind::Binary;
        info.Get = [get](const TPersistent& o) {
            const vx::TBytes bytes = (static_cast<const C&>(o).*get)();
            return TValue(std::string(bytes.begin(), bytes.end()));
        };
        if (set)
            info.Set = [set](TPersistent& o, const TValue& v) {
                const std::string bytes = ValueAsString(v);
                (static_cast<C&>(o).*set)(vx::TBytes(bytes.begin(), bytes.end()));
            };
        return Add(std::move(info));
    }
    // An event member (a std::function) that layouts bind by handler name; never copied by Clone.
    template <class C, class F> TPropertyInfo& AddEvent(const std::string& name, F C::*member) {
        static_assert(std::is_constructible_v<bool, F>, "events are std::function members");
        TPropertyInfo info;
        info.Name = name;
        info.Kind = TPropKind::Event;
        info.Stored = false;
        info.Get = [](const TPersistent&) { return TValue(); };
        info.Bind = [member](TPersistent& o, const std::any& handler) {
            const F* f = std::any_cast<F>(&handler);
            if (!f) return false;
            static_cast<C&>(o).*member = *f;
            return true;
        };
        return Add(std::move(info));
    }
    // A non-owned reference to another component (of class T); a layout names it, the reader
    // resolves the name among the owner's components once the whole layout is read.
    template <class C, class T>
    TPropertyInfo& AddReference(const std::string& name, T* (C::*get)() const, void (C::*set)(T*)) {
        TPropertyInfo info;
        info.Name = name;
        info.Kind = TPropKind::Reference;
        info.Get = [get](const TPersistent& o) {
            return TValue(static_cast<TPersistent*>((static_cast<const C&>(o).*get)()));
        };
        info.Set = [set, name](TPersistent& o, const TValue& v) {
            TPersistent* target = ValueAsObject(v);
            T* typed = dynamic_cast<T*>(target);
            if (target && !typed) throw EPropertyError("Invalid property value for " + name);
            (static_cast<C&>(o).*set)(typed);
        };
        return Add(std::move(info));
    }
    // A sub-object such as Fill or Margins: reachable in paths, its own properties copied by Clone.
    template <class C, class T> TPropertyInfo& AddObject(const std::string& name, T* (C::*get)() const) {
        TPropertyInfo info;
        info.Name = name;
        info.Kind = TPropKind::Object;
        info.Get = [get](const TPersistent& o) {
            return TValue(static_cast<TPersistent*>((static_cast<const C&>(o).*get)()));
        };
        return Add(std::move(info));
    }

  private:
    template <class C, class T, class G, class S>
    static TPropertyInfo MakeInfo(const std::string& name, TPropKind kind, G get, S set) {
        TPropertyInfo info;
        info.Name = name;
        info.Kind = kind;
        info.Get = [get](const TPersistent& o) {
            const T value = (static_cast<const C&>(o).*get)();
            if constexpr (std::is_same_v<T, bool>)
                return TValue(value);
            else if constexpr (std::is_floating_point_v<T>)
                return TValue(double(value));
            else
                return TValue(int64_t(value));
        };
        if (set)
            info.Set = [set, kind](TPersistent& o, const TValue& v) {
                if constexpr (std::is_same_v<T, bool>)
                    (static_cast<C&>(o).*set)(ValueAsBool(v));
                else if constexpr (std::is_floating_point_v<T>)
                    (static_cast<C&>(o).*set)(T(ValueAsFloat(v)));
                else
                    (static_cast<C&>(o).*set)(T(ValueAsInt(v)));
                (void)kind;
            };
        return info;
    }

    std::string FName;
    const TMetaClass* FParent;
    TFactory FFactory;
    std::vector<TPropertyInfo> FProperties;
    // Properties(), filled when first asked; a copied class works its own out (the pointers lead
    // into FProperties).
    struct TPropertyList {
        std::vector<const TPropertyInfo*> Items;
        bool Known = false;
        TPropertyList() = default;
        TPropertyList(const TPropertyList&) {}
        TPropertyList& operator=(const TPropertyList&) {
            *this = TPropertyList();
            return *this;
        }
        TPropertyList& operator=(TPropertyList&&) = default;
    };
    mutable TPropertyList FAllProperties;
};

// Declares the run-time class information of a toolkit class.
#define TK_CLASS(Name)                                                                                       \
  public:                                                                                                    \
    static const ::tk::TMetaClass& StaticClass();                                                            \
    const ::tk::TMetaClass& ClassType() const override {                                                     \
        return StaticClass();                                                                                \
    }                                                                                                        \
                                                                                                             \
  private:

// The base of everything with published properties.
class TPersistent {
  public:
    virtual ~TPersistent() = default;
    static const TMetaClass& StaticClass();
    virtual const TMetaClass& ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType().Name(); }
    bool InheritsFrom(const TMetaClass& m) const { return ClassType().InheritsFrom(m); }

    // Copies source into this object; without a known way, asks source->AssignTo and raises
    // EConvertError "Cannot assign a X to a Y." when neither side knows how.
    virtual void Assign(const TPersistent* source);
    // Copies every stored writable property (sub-objects property by property).
    void AssignProperties(const TPersistent& source);

  protected:
    virtual bool AssignTo(TPersistent* dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

// A property found through a dotted path ("Fill.Color"): the object that holds it and the property.
struct TPropertyRef {
    TPersistent* Instance = nullptr;
    const TPropertyInfo* Info = nullptr;
    explicit operator bool() const { return Instance && Info; }
    TValue Get() const { return Info->Get(*Instance); }
    void Set(const TValue& v) const;
};

// Empty when a segment is missing or a non-final segment is not an object.
TPropertyRef FindPropertyPath(TPersistent* root, const std::string& path);
TValue GetPropertyValue(TPersistent* root, const std::string& path); // monostate when missing
bool SetPropertyValue(TPersistent* root, const std::string& path, const TValue& value);
// Parses text for the property's kind; raises EPropertyError for an unknown path or bad value.
void SetPropertyText(TPersistent* root, const std::string& path, const std::string& text);

// ---------------------------------------------------------------- named event handlers

// The methods of a form or frame that its layout binds to events by name ("OnClick =
// Button_DoExportClick"). A handler binds to an event of exactly its type.
class TEventHandlers {
  public:
    // A handler as a std::function of the event's type (TNotifyEvent, TMouseEvent ...).
    template <class F> void Register(const std::string& name, F handler) {
        static_assert(std::is_constructible_v<bool, F>, "handlers are std::function values");
        Add(name, std::any(std::move(handler)));
    }
    // A method of `self`: its parameter list gives the event type.
    template <class C, class R, class... A>
    void Register(const std::string& name, C* self, R (C::*method)(A...)) {
        Register(name, std::function<R(A...)>([self, method](A... args) -> R {
                     return (self->*method)(std::forward<A>(args)...);
                 }));
    }
    // Case-insensitive; nullptr when no handler has the name.
    const std::any* Find(const std::string& name) const;

  private:
    void Add(const std::string& name, std::any handler);
    std::vector<std::pair<std::string, std::any>> FHandlers;
};

// A root whose layout may bind its named handlers (forms and frames).
class IEventHandlerRoot {
  public:
    virtual ~IEventHandlerRoot() = default;
    virtual TEventHandlers& EventHandlers() = 0;
};

// ---------------------------------------------------------------- class registry

void RegisterFmxClass(const TMetaClass& meta);
void RegisterFmxClasses(std::initializer_list<const TMetaClass*> classes);
void UnregisterFmxClass(const TMetaClass& meta);
const TMetaClass* FindFmxClass(const std::string& name); // case-insensitive, nullptr when missing
// Raises EClassNotFound "Class %s not found" when missing.
const TMetaClass& GetFmxClass(const std::string& name);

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
    TK_CLASS(TFmxObject)
  public:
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

// Watches an object across a call that may free it (an event handler): Alive turns false when the
// object is destroyed meanwhile.
class TObjectGuard final : private IFreeNotification {
  public:
    explicit TObjectGuard(TFmxObject* object);
    ~TObjectGuard() override;
    TObjectGuard(const TObjectGuard&) = delete;
    TObjectGuard& operator=(const TObjectGuard&) = delete;
    bool Alive() const { return FObject != nullptr; }

  private:
    void FreeNotification(TFmxObject* object) override;
    TFmxObject* FObject;
};

// Holds a re-entry flag set for a scope: true from construction, back to what it was when the scope
// ends (also by an exception), so that nested scopes keep it set. A flag that is a member of an object
// the scope's calls may free is given that object's guard: the flag is left alone once it is gone.
class TFlagGuard {
  public:
    explicit TFlagGuard(bool& flag) : FFlag(flag), FWas(flag) { FFlag = true; }
    TFlagGuard(bool& flag, const TObjectGuard& owner) : TFlagGuard(flag) { FOwner = &owner; }
    ~TFlagGuard() {
        if (!FOwner || FOwner->Alive()) FFlag = FWas;
    }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

  private:
    bool& FFlag;
    bool FWas;
    const TObjectGuard* FOwner = nullptr;
};

// ---------------------------------------------------------------- input

enum TShiftStateFlag : uint32_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
    ssCommand = 128,
    ssTouch = 256,
    ssPen = 512,
    ssHorizontal = 1024
};
using TShiftState = uint32_t;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual key codes that the program and the kit use.
namespace vk {
inline constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                          Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
                          Right = 39, Down = 40, Insert = 45, Delete = 46, LWin = 91, F1 = 112;
} // namespace vk

// A downcast by the run-time class chain, for loops over many children where a failing
// dynamic_cast (which compares type names) costs: T and its subclasses declare TK_CLASS with T's
// class as an ancestor.
template <class T> T* ClassCast(TFmxObject* object) {
    return object && object->ClassType().InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* ClassCast(const TFmxObject* object) {
    return ClassCast<T>(const_cast<TFmxObject*>(object));
}

// dynamic_cast to T for Assign, whose source is mostly of exactly T (a brush saved and restored by
// every paint): that case is told by the type alone, without the walk of a failing cast.
template <class T> const T* AssignSourceCast(const TPersistent* source) {
    if (source && typeid(*source) == typeid(T)) return static_cast<const T*>(source);
    return dynamic_cast<const T*>(source);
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

// Once part of this header: whoever includes it still gets them.
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Timers.h"
