#pragma once
// Run-time class information of the toolkit: persistent objects with published properties reachable
// by name (and by dotted paths), the meta classes that list them, and the class registry that finds a
// class by its name.

#include "toolkit/FMX.Colors.h"

#include "runtime/Exceptions.h"
#include "runtime/Streams.h"

#include <any>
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

// Declares the run-time class information of a toolkit class: StaticClass(), which the class's .cpp
// writes, and ClassType(). It changes no access, so it goes under `public:`, first in the class.
#define TK_CLASS(Name)                                                                                       \
    static const ::tk::TMetaClass& StaticClass();                                                            \
    const ::tk::TMetaClass& ClassType() const override {                                                     \
        return StaticClass();                                                                                \
    }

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

// ---------------------------------------------------------------- class registry

void RegisterFmxClass(const TMetaClass& meta);
void RegisterFmxClasses(std::initializer_list<const TMetaClass*> classes);
void UnregisterFmxClass(const TMetaClass& meta);
const TMetaClass* FindFmxClass(const std::string& name); // case-insensitive, nullptr when missing
// Raises EClassNotFound "Class %s not found" when missing.
const TMetaClass& GetFmxClass(const std::string& name);

// dynamic_cast to T for Assign, whose source is mostly of exactly T (a brush saved and restored by
// every paint): that case is told by the type alone, without the walk of a failing cast.
template <class T> const T* AssignSourceCast(const TPersistent* source) {
    if (source && typeid(*source) == typeid(T)) return static_cast<const T*>(source);
    return dynamic_cast<const T*>(source);
}

} // namespace tk
