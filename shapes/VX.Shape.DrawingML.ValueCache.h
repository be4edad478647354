#pragma once
// The values of evaluated guide names, each with the names it was computed from, so that a change of
// one name removes exactly what depends on it.

#include "shapes/VX.Shape.Intf.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

using TCacheDependencyList = std::vector<std::string>;

class ICachedMLValue : public IvxInterface {
  public:
    virtual float GetValue() = 0;
    virtual const TCacheDependencyList& GetDependencies() = 0;
};
using ICachedMLValuePtr = std::shared_ptr<ICachedMLValue>;

class TCachedValue final : public ICachedMLValue {
  public:
    TCachedValue(float value, TCacheDependencyList dependencies)
        : FValue(value), FDependencies(std::move(dependencies)) {}
    float GetValue() override { return FValue; }
    const TCacheDependencyList& GetDependencies() override { return FDependencies; }

  private:
    float FValue;
    TCacheDependencyList FDependencies;
};

class IMLValueCache : public IvxInterface {
  public:
    // Raises EListError when the name is cached already.
    virtual void Add(const std::string& valueName, float valueResult, TCacheDependencyList dependencies) = 0;
    virtual bool TryGetValue(const std::string& val, ICachedMLValuePtr& cachedValue) = 0;
    // The value alone, without making an object of it.
    virtual bool TryGetValue(const std::string& val, float& value) = 0;
    // Removes the names and everything computed from them, directly or not.
    virtual void Remove(const std::vector<std::string>& vals) = 0;
    virtual void Clear() = 0;
};
using IMLValueCachePtr = std::shared_ptr<IMLValueCache>;

// A name of a cache as a small number: names are resolved once, then looked up by index.
using TMLNameId = uint32_t;

class TMLValueCache final : public IMLValueCache {
  public:
    // Called once for every name that Remove takes up (a test seam).
    using TVisitObserver = std::function<void(const std::string& name)>;

    TMLValueCache() : FTable(MinimumTableSize) {}

    void Add(const std::string& valueName, float valueResult, TCacheDependencyList dependencies) override;
    // A copy of the entry: entries never change, they are only removed.
    bool TryGetValue(const std::string& val, ICachedMLValuePtr& cachedValue) override;
    bool TryGetValue(const std::string& val, float& value) override;
    // Each name is taken up once, however many paths lead to it.
    void Remove(const std::vector<std::string>& vals) override;
    void Clear() override;

    size_t Count() const { return FCount; }
    void SetVisitObserver(TVisitObserver observer) { FVisitObserver = std::move(observer); }

    // The id of a name, made on first use; ids stay valid for the life of the cache, Clear included.
    // Inline: the engine interns every name it reads.
    TMLNameId Intern(std::string_view name) {
        const uint64_t prefix = NamePrefix(name);
        if (name.size() > sizeof prefix) return InternLong(name, prefix);
        // A short name is its prefix and length: the probe reads no text and calls nothing on the way,
        // so that the lookup keeps to scratch registers.
        const TSlot* const table = FTable.data();
        const size_t mask = FTable.size() - 1;
        for (size_t slot = NameHash(name, prefix) & mask;; slot = (slot + 1) & mask) {
            const TSlot& stored = table[slot];
            if (stored.IdPlusOne == 0) return AddName(slot, name, prefix);
            if (stored.Prefix == prefix && stored.Length == name.size()) return stored.IdPlusOne - 1;
        }
    }
    // A new id that no text interns to, with the text of the name: the key of another value of that name
    // (the value of a definition that a later one of the same name hides).
    TMLNameId NewKeyOf(TMLNameId name);
    // Room for that many more names without growing.
    void Reserve(size_t moreNames);
    std::string_view NameOf(TMLNameId name) const { return FNames[name]; }
    // Raises EListError when the name is cached already.
    void Add(TMLNameId name, float value, const TMLNameId* dependencies, size_t dependencyCount);
    bool TryGetValue(TMLNameId name, float& value) const {
        const TEntry& entry = FEntries[name];
        value = entry.Value;
        return entry.Cached;
    }
    void RemoveIds(const std::vector<TMLNameId>& names);

  private:
    static constexpr uint32_t NoEdge = UINT32_MAX;
    // A power of two: the name table is never empty.
    static constexpr size_t MinimumTableSize = 64;
    static constexpr size_t PoolSlack = 4096;
    struct TEntry {
        float Value = 0;
        bool Cached = false;
        // The entry's dependencies in FDependencies.
        uint32_t DependenciesBegin = 0;
        uint32_t DependencyCount = 0;
        // The first edge of the entries that named this one among their dependencies.
        uint32_t FirstDependent = NoEdge;
        uint32_t VisitMark = 0;
    };
    // One entry naming another among its dependencies, in a singly linked list per named entry.
    struct TEdge {
        TMLNameId Dependent;
        uint32_t Next;
    };

    // A slot of the name table: the name's length and first eight bytes, so that a probe compares short
    // names without reading them, and its id + 1 (0 where free).
    struct TSlot {
        uint64_t Prefix = 0;
        uint32_t Length = 0;
        uint32_t IdPlusOne = 0;
    };
    template <typename T> static uint64_t Load(const char* bytes) {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // Shorter names are read as two loads that may overlap, not byte by byte.
    static uint64_t NamePrefix(std::string_view name) {
        const char* const bytes = name.data();
        const size_t size = name.size();
        if (size >= 8) return Load<uint64_t>(bytes);
        if (size >= 4) return Load<uint32_t>(bytes) | Load<uint32_t>(bytes + size - 4) << (8 * (size - 4));
        if (size >= 2) return Load<uint16_t>(bytes) | Load<uint16_t>(bytes + size - 2) << (8 * (size - 2));
        return size == 1 ? Load<uint8_t>(bytes) : 0;
    }
    static uint64_t Mix(uint64_t value) {
        value *= 0x9e3779b97f4a7c15ull;
        return value ^ (value >> 29);
    }
    static uint64_t NameHash(std::string_view name, uint64_t prefix) {
        uint64_t hash = Mix(prefix ^ name.size());
        for (size_t i = 8; i < name.size(); i += 8)
            hash = Mix(hash ^ NamePrefix(name.substr(i)));
        return hash;
    }
    // The slot of the name, or the free slot where it would go.
    size_t FindSlot(std::string_view name, uint64_t prefix) const {
        const size_t mask = FTable.size() - 1;
        for (size_t slot = NameHash(name, prefix) & mask;; slot = (slot + 1) & mask) {
            const TSlot& stored = FTable[slot];
            if (stored.IdPlusOne == 0) return slot;
            if (stored.Prefix == prefix && stored.Length == name.size() &&
                (name.size() <= sizeof prefix ||
                 std::memcmp(FNames[stored.IdPlusOne - 1].data(), name.data(), name.size()) == 0))
                return slot;
        }
    }
    bool Find(std::string_view name, TMLNameId& id) const;
    // slot is the free slot FindSlot answered for the name.
    TMLNameId AddName(size_t slot, std::string_view name, uint64_t prefix);
    TMLNameId InternLong(std::string_view name, uint64_t prefix);
    void Rehash(size_t tableSize);
    std::string_view StoreName(std::string_view name);
    bool DependsOn(TMLNameId entry, TMLNameId name) const;
    void LinkDependencies(TMLNameId name);
    // Links the entries added since the last removal.
    void LinkAdded();
    void Uncache(TEntry& entry);
    uint32_t NextVisitMark();
    // Lists of removed entries and edges to them stay until their name is removed or until they make up
    // most of the pools; then both pools are built again from the cached entries.
    bool IsWasteful() const {
        return FDependencies.size() > 2 * FLiveDependencies + PoolSlack ||
               FEdges.size() > 2 * FLiveDependencies + PoolSlack;
    }
    void Compact();

    // By id, into FNameBlocks: blocks are only ever added, so that names stay where they are.
    std::vector<std::string_view> FNames;
    std::vector<std::unique_ptr<char[]>> FNameBlocks;
    char* FBlockNext = nullptr;
    size_t FBlockFree = 0;
    std::vector<TEntry> FEntries;
    // Open addressing.
    std::vector<TSlot> FTable;
    std::vector<TMLNameId> FDependencies;
    std::vector<TEdge> FEdges;
    // Entries added with dependencies whose edges are not made yet: a removal makes them first.
    std::vector<TMLNameId> FUnlinked;
    size_t FCount = 0;
    size_t FLiveDependencies = 0;
    uint32_t FVisitMark = 0;
    std::vector<TMLNameId> FQueue;
    TVisitObserver FVisitObserver;
};

IMLValueCachePtr NewMLValueCache();

} // namespace vx
