#include "shapes/VX.Shape.DrawingML.ValueCache.h"

#include <algorithm>

namespace vx {

namespace {

// FNV-1a: guide names are short.
// Names are short: a plain loop, not a library call per compare.
bool SameName(const std::string& stored, std::string_view name) {
    if (stored.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (stored[i] != name[i]) return false;
    }
    return true;
}

constexpr size_t MinimumTableSize = 64;
constexpr size_t PoolSlack = 4096;

} // namespace

// A slot holds the name's hash above its id + 1, so that a probe reads no name but the one that matches.
namespace {

uint64_t Slot(uint32_t hash, TMLNameId id) {
    return (uint64_t(hash) << 32) | (uint64_t(id) + 1);
}

} // namespace

uint32_t TMLValueCache::NameHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

bool TMLValueCache::Find(std::string_view name, uint32_t hash, TMLNameId& id) const {
    if (FTable.empty()) return false;
    const size_t mask = FTable.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint64_t stored = FTable[slot];
        if (stored == 0) return false;
        if (uint32_t(stored >> 32) == hash && SameName(FNames[uint32_t(stored) - 1], name)) {
            id = uint32_t(stored) - 1;
            return true;
        }
    }
}

void TMLValueCache::Rehash(size_t size) {
    std::vector<uint64_t> old(size, 0);
    old.swap(FTable);
    const size_t mask = size - 1;
    for (uint64_t stored : old) {
        if (stored == 0) continue;
        size_t slot = (stored >> 32) & mask;
        while (FTable[slot] != 0)
            slot = (slot + 1) & mask;
        FTable[slot] = stored;
    }
}

TMLNameId TMLValueCache::Intern(std::string_view name) {
    TMLNameId id = 0;
    const uint32_t hash = NameHash(name);
    if (Find(name, hash, id)) return id;
    if (2 * (FNames.size() + 1) > FTable.size()) Rehash(std::max(MinimumTableSize, 2 * FTable.size()));
    id = static_cast<TMLNameId>(FNames.size());
    FNames.emplace_back(name);
    FEntries.emplace_back();
    const size_t mask = FTable.size() - 1;
    size_t slot = hash & mask;
    while (FTable[slot] != 0)
        slot = (slot + 1) & mask;
    FTable[slot] = Slot(hash, id);
    return id;
}

void TMLValueCache::Reserve(size_t moreNames) {
    const size_t names = FNames.size() + moreNames;
    FEntries.reserve(names);
    size_t size = std::max(MinimumTableSize, FTable.size());
    while (size < 2 * names)
        size *= 2;
    if (size != FTable.size()) Rehash(size);
}

void TMLValueCache::LinkDependencies(TMLNameId name) {
    const TEntry& entry = FEntries[name];
    const TMLNameId* dependencies = FDependencies.data() + entry.DependenciesBegin;
    for (uint32_t i = 0; i < entry.DependencyCount; ++i) {
        if (std::find(dependencies, dependencies + i, dependencies[i]) != dependencies + i)
            continue; // a formula naming the same value twice
        TEntry& named = FEntries[dependencies[i]];
        FEdges.push_back({name, named.FirstDependent});
        named.FirstDependent = static_cast<uint32_t>(FEdges.size() - 1);
    }
}

void TMLValueCache::Add(TMLNameId name, float value, const TMLNameId* dependencies, size_t dependencyCount) {
    TEntry& entry = FEntries[name];
    if (entry.Cached) throw EListError(Format("Duplicates not allowed: %s", FNames[name].c_str()));
    entry.Value = value;
    entry.Cached = true;
    entry.DependenciesBegin = static_cast<uint32_t>(FDependencies.size());
    entry.DependencyCount = static_cast<uint32_t>(dependencyCount);
    FDependencies.insert(FDependencies.end(), dependencies, dependencies + dependencyCount);
    ++FCount;
    FLiveDependencies += dependencyCount;
    LinkDependencies(name);
    CompactIfWasteful();
}

void TMLValueCache::Add(const std::string& valueName, float valueResult, TCacheDependencyList dependencies) {
    const TMLNameId name = Intern(valueName);
    std::vector<TMLNameId> ids;
    ids.reserve(dependencies.size());
    for (const std::string& dependency : dependencies)
        ids.push_back(Intern(dependency));
    Add(name, valueResult, ids.data(), ids.size());
}

bool TMLValueCache::TryGetValue(const std::string& val, ICachedMLValuePtr& cachedValue) {
    cachedValue.reset();
    TMLNameId id = 0;
    if (!Find(val, id) || !FEntries[id].Cached) return false;
    const TEntry& entry = FEntries[id];
    TCacheDependencyList dependencies;
    for (uint32_t i = 0; i < entry.DependencyCount; ++i)
        dependencies.push_back(FNames[FDependencies[entry.DependenciesBegin + i]]);
    cachedValue = std::make_shared<TCachedValue>(entry.Value, std::move(dependencies));
    return true;
}

bool TMLValueCache::TryGetValue(const std::string& val, float& value) {
    TMLNameId id = 0;
    return Find(val, id) && TryGetValue(id, value);
}

bool TMLValueCache::DependsOn(TMLNameId entry, TMLNameId name) const {
    const TEntry& found = FEntries[entry];
    if (!found.Cached) return false;
    const TMLNameId* dependencies = FDependencies.data() + found.DependenciesBegin;
    return std::find(dependencies, dependencies + found.DependencyCount, name) !=
           dependencies + found.DependencyCount;
}

void TMLValueCache::Uncache(TEntry& entry) {
    entry.Cached = false;
    --FCount;
    FLiveDependencies -= entry.DependencyCount;
}

uint32_t TMLValueCache::NextVisitMark() {
    if (++FVisitMark == 0) {
        for (TEntry& entry : FEntries)
            entry.VisitMark = 0;
        FVisitMark = 1;
    }
    return FVisitMark;
}

void TMLValueCache::CompactIfWasteful() {
    if (FDependencies.size() <= 2 * FLiveDependencies + PoolSlack &&
        FEdges.size() <= 2 * FLiveDependencies + PoolSlack)
        return;
    std::vector<TMLNameId> kept;
    kept.reserve(FLiveDependencies);
    for (TEntry& entry : FEntries) {
        entry.FirstDependent = NoEdge;
        if (!entry.Cached) continue;
        const auto begin = FDependencies.begin() + entry.DependenciesBegin;
        entry.DependenciesBegin = static_cast<uint32_t>(kept.size());
        kept.insert(kept.end(), begin, begin + entry.DependencyCount);
    }
    FDependencies = std::move(kept);
    FEdges.clear();
    for (TMLNameId id = 0; id < FEntries.size(); ++id) {
        if (FEntries[id].Cached) LinkDependencies(id);
    }
}

void TMLValueCache::RemoveIds(const std::vector<TMLNameId>& names) {
    if (names.empty()) return;
    const uint32_t mark = NextVisitMark();
    FQueue.clear();
    for (TMLNameId name : names) {
        if (FEntries[name].VisitMark != mark) {
            FEntries[name].VisitMark = mark;
            FQueue.push_back(name);
        }
    }
    for (size_t next = 0; next < FQueue.size(); ++next) {
        const TMLNameId name = FQueue[next];
        if (FVisitObserver) FVisitObserver(FNames[name]);
        // Everything that depends on the name goes too, so its list is done with.
        for (uint32_t edge = FEntries[name].FirstDependent; edge != NoEdge; edge = FEdges[edge].Next) {
            const TMLNameId dependent = FEdges[edge].Dependent;
            if (FEntries[dependent].VisitMark != mark && DependsOn(dependent, name)) {
                FEntries[dependent].VisitMark = mark;
                FQueue.push_back(dependent);
            }
        }
        TEntry& entry = FEntries[name];
        entry.FirstDependent = NoEdge;
        if (entry.Cached) Uncache(entry);
    }
}

void TMLValueCache::Remove(const std::vector<std::string>& vals) {
    if (vals.empty() || (vals.size() == 1 && vals[0].empty())) return;
    std::vector<TMLNameId> names;
    names.reserve(vals.size());
    for (const std::string& val : vals)
        names.push_back(Intern(val));
    RemoveIds(names);
}

void TMLValueCache::Clear() {
    for (TEntry& entry : FEntries) {
        entry.Cached = false;
        entry.FirstDependent = NoEdge;
    }
    FDependencies.clear();
    FEdges.clear();
    FCount = 0;
    FLiveDependencies = 0;
}

IMLValueCachePtr NewMLValueCache() {
    return std::make_shared<TMLValueCache>();
}

} // namespace vx
