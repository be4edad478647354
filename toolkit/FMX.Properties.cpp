/*
 * Converts property values between the alternatives of TValue, parses property text by property
 * kind, and converts binary values to and from hex. Meta classes form a parent chain: lookups go
 * from subclass to base, and the full property list is cached base first, with each name resolved
 * as the subclass sees it. TPersistent copies objects through Assign/AssignTo or property by
 * property, and dotted paths such as "Padding.Left" reach properties of sub-objects. A registry
 * maps class names, ignoring ASCII case, to meta classes for layout loading.
 */
#include "toolkit/FMX.Properties.h"

#include "runtime/Utf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace tk {

// ---------------------------------------------------------------- values

bool ValueAsBool(const TValue& v) {
    // A string is true only when it equals "true" ignoring ASCII case; any other string, and any
    // other alternative, gives false.
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
    if (auto d = std::get_if<double>(&v)) return *d != 0;
    if (auto s = std::get_if<std::string>(&v)) return vx::SameTextAscii(*s, "true");
    return false;
}

int64_t ValueAsInt(const TValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    // Doubles round half away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (auto d = std::get_if<double>(&v)) return int64_t(std::llround(*d));
    if (auto s = std::get_if<std::string>(&v)) return vx::StrToInt64(*s);
    return 0;
}

double ValueAsFloat(const TValue& v) {
    // Strings are not parsed here and give 0, as objects do.
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<int64_t>(&v)) return double(*i);
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

std::string ValueAsString(const TValue& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    // Booleans read "True" and "False". Doubles are written with %g, that is six significant
    // digits: 0.1 gives "0.1" and 1234567 gives "1.23457e+06".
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
    // Only the object alternative gives a pointer; everything else gives nullptr.
    if (auto o = std::get_if<TPersistent*>(&v)) return *o;
    return nullptr;
}

namespace {

// Trims the text and compares ignoring ASCII case; returns the index in the list, or -1 when no
// name matches.
int EnumIndex(const std::vector<std::string>& names, const std::string& text) {
    const std::string wanted = vx::Trim(text);
    for (size_t i = 0; i < names.size(); ++i)
        if (vx::SameTextAscii(names[i], wanted)) return int(i);
    return -1;
}

// The whole trimmed text must be consumed and the result finite: "1.5" passes, while "1.5x", "inf"
// and the empty text fail.
bool ParseFloat(const std::string& text, double& value) {
    const std::string s = vx::Trim(text);
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}

} // namespace

TValue TPropertyInfo::Parse(const std::string& text) const {
    // Declared to return TValue so each case can write "return fail();"; it always throws
    // EPropertyError instead.
    auto fail = [&]() -> TValue {
        throw EPropertyError(vx::Format("Invalid property value '%s' for %s", text.c_str(), Name.c_str()));
    };
    switch (Kind) {
    case TPropKind::Bool: {
        // Only "true" and "false" are accepted, after trimming and ignoring case; "1" and "0" are
        // not.
        const std::string s = vx::AsciiLower(vx::Trim(text));
        if (s == "true") return true;
        if (s == "false") return false;
        return fail();
    }
    case TPropKind::Int: {
        double d;
        // Read as a float and required to be whole, so "3.0" and "1e3" give 3 and 1000, while
        // "3.5" fails.
        if (!ParseFloat(text, d) || d != std::floor(d)) return fail();
        return int64_t(d);
    }
    case TPropKind::Float: {
        double d;
        if (!ParseFloat(text, d)) return fail();
        return d;
    }
    case TPropKind::String:
        // The text is kept verbatim, without trimming.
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
        // The text must be bracketed, and the items are names from EnumNames. With names {A, B,
        // C}, "[A, C]" gives 1|4 = 5.
        if (s.size() < 2 || s.front() != '[' || s.back() != ']') return fail();
        s = s.substr(1, s.size() - 2);
        int64_t mask = 0;
        size_t start = 0;
        // Runs while start <= size, so the item after the last comma is read; a missing comma
        // counts as the end of the text. Empty items are skipped, so "[]" gives 0.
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
    // These kinds have no text form here, so they end in fail below.
    case TPropKind::Reference: // resolved by the layout reader
        break;
    }
    return fail();
}

// Needs braces; whitespace inside is ignored, any other non-hex character throws, and an odd digit
// count throws. "{0A ff}" gives the bytes 0x0A and 0xFF, and "{}" gives no bytes.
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

// Two uppercase digits per byte, with no braces or spacing: the bytes 0x0A and 0xFF give "0AFF".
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

// ---------------------------------------------------------------- meta classes

TMetaClass::TMetaClass(std::string name, const TMetaClass* parent, TFactory factory)
    : FName(std::move(name)), FParent(parent), FFactory(std::move(factory)) {}

// A class counts as inheriting from itself, because the walk starts at this class.
bool TMetaClass::InheritsFrom(const TMetaClass& other) const {
    for (const TMetaClass* m = this; m; m = m->FParent)
        if (m == &other) return true;
    return false;
}

TFmxObject* TMetaClass::Create(TFmxObject* owner) const {
    // Classes registered without a factory, such as TPersistent, cannot be created and throw
    // EClassNotFound.
    if (!FFactory) throw EClassNotFound(vx::Format("Class %s cannot be created", FName.c_str()));
    return FFactory(owner);
}

const TPropertyInfo* TMetaClass::FindProperty(const std::string& name) const {
    // The own class is searched before its parents, ignoring case, so a subclass's property hides
    // a base property of the same name.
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
    // Only this class's cached list is invalidated.
    FAllProperties.Known = false;
    return FProperties.back();
}

// ---------------------------------------------------------------- persistent

const TMetaClass& TPersistent::StaticClass() {
    static const TMetaClass meta("TPersistent", nullptr);
    return meta;
}

void TPersistent::Assign(const TPersistent* source) {
    // A null source skips AssignTo and goes straight to AssignError, which throws.
    if (source && source->AssignTo(this)) return;
    AssignError(source);
}

bool TPersistent::AssignTo(TPersistent*) const {
    return false;
}

void TPersistent::AssignError(const TPersistent* source) const {
    // A null source is named "nil" in the message.
    const std::string from = source ? source->ClassName() : "nil";
    throw vx::EConvertError(vx::Format("Cannot assign a %s to a %s.", from.c_str(), ClassName().c_str()));
}

void TPersistent::AssignProperties(const TPersistent& source) {
    const bool sameClass = &source.ClassType() == &ClassType(); // clones: no lookup by name
    // Walks the source's stored properties base first; properties marked not stored are skipped.
    for (const TPropertyInfo* p : source.ClassType().Properties()) {
        if (!p->Stored) continue;
        const TPropertyInfo* mine = sameClass ? p : ClassType().FindProperty(p->Name);
        // A property with the same name but a different kind is skipped rather than converted.
        if (!mine || mine->Kind != p->Kind) continue;
        if (mine->Copy && mine == p) { // the same registration, so Copy knows both classes
            mine->Copy(source, *this);
        } else if (p->Kind == TPropKind::Object) {
            TPersistent* from = ValueAsObject(p->Get(source));
            TPersistent* to = ValueAsObject(mine->Get(*this));
            // Object properties are copied into the target's existing sub-object, property by
            // property, and the pointer is never replaced; a missing sub-object on either side
            // skips the property.
            if (from && to) to->AssignProperties(*from);
        } else if (!mine->ReadOnly()) {
            mine->Set(*this, p->Get(source));
        }
    }
}

void TPropertyRef::Set(const TValue& v) const {
    // A read-only property throws here; SetPropertyValue checks this first and returns false
    // instead.
    if (Info->ReadOnly()) throw EPropertyError(vx::Format("Property %s is read-only", Info->Name.c_str()));
    Info->Set(*Instance, v);
}

// Each segment before the last must be an Object property with a non-null value; otherwise the
// result is an empty reference. For "Padding.Left", Padding is resolved on the root and Left on
// its value.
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
    // An unresolved path gives a default-constructed TValue.
    return ref ? ref.Get() : TValue{};
}

bool SetPropertyValue(TPersistent* root, const std::string& path, const TValue& value) {
    const TPropertyRef ref = FindPropertyPath(root, path);
    // A missing path or a read-only property gives false rather than throwing.
    if (!ref || ref.Info->ReadOnly()) return false;
    ref.Set(value);
    return true;
}

void SetPropertyText(TPersistent* root, const std::string& path, const std::string& text) {
    const TPropertyRef ref = FindPropertyPath(root, path);
    if (!ref) throw EPropertyError(vx::Format("Property %s does not exist", path.c_str()));
    // Throws for a missing path, for text that Parse rejects, and for a read-only property through
    // TPropertyRef::Set.
    ref.Set(ref.Info->Parse(text));
}

// ---------------------------------------------------------------- class registry

namespace {
std::map<std::string, const TMetaClass*>& ClassRegistry() {
    // Keyed by the lowercased name, so lookups ignore ASCII case, and registering a second class
    // under the same name replaces the first.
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
    // Erases by name, whichever meta class is registered under it.
    ClassRegistry().erase(vx::AsciiLower(meta.Name()));
}

const TMetaClass* FindFmxClass(const std::string& name) {
    const auto it = ClassRegistry().find(vx::AsciiLower(name));
    return it == ClassRegistry().end() ? nullptr : it->second;
}

const TMetaClass& GetFmxClass(const std::string& name) {
    // The throwing form of FindFmxClass, for names that must exist.
    if (const TMetaClass* meta = FindFmxClass(name)) return *meta;
    throw EClassNotFound(vx::Format("Class %s not found", name.c_str()));
}

} // namespace tk
