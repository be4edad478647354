/*
 * Maps formula value names to small integer ids and caches a float per id together with the ids it
 * was computed from. Names are interned through an open-addressing table kept at most half full,
 * their text copied into blocks that are never moved. Each entry's dependency list is a slice of
 * one flat array; the reverse links, from a name to what was computed from it, are built from
 * FUnlinked only when a removal needs them, and removal walks them breadth-first so everything
 * derived from a removed name is uncached too.
 */
#include "shapes/VX.Shape.DrawingML.ValueCache.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

// Formulas have at most three arguments: a loop, not a library search.
bool NamedBefore(const TMLNameId* names, uint32_t index) {
    for (uint32_t i = 0; i < index; ++i) {
        if (names[i] == names[index]) return true;
    }
    return false;
}

constexpr size_t NameBlockSize = 16384;

} // namespace

bool TMLValueCache::Find(std::string_view name, TMLNameId& id) const {
    const TSlot& slot = FTable[FindSlot(name, NamePrefix(name))];
    // Slots hold id + 1 so that a zeroed slot means empty; id 0 is stored as 1.
    if (slot.IdPlusOne == 0) return false;
    id = slot.IdPlusOne - 1;
    return true;
}

void TMLValueCache::Rehash(size_t size) {
    // The swap leaves a fresh table of the new size in FTable and the old slots in old; each is
    // re-placed using its saved prefix and stored text.
    std::vector<TSlot> old(size);
    old.swap(FTable);
    for (const TSlot& stored : old) {
        if (stored.IdPlusOne != 0) FTable[FindSlot(FNames[stored.IdPlusOne - 1], stored.Prefix)] = stored;
    }
}

std::string_view TMLValueCache::StoreName(std::string_view name) {
    // An empty name takes no storage and is a null view.
    if (name.empty()) return {};
    // The rest of a too-small block is abandoned; a name longer than 16384 characters gets a block
    // of its own size.
    if (name.size() > FBlockFree) {
        const size_t size = std::max(NameBlockSize, name.size());
        FNameBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        FBlockNext = FNameBlocks.back().get();
        FBlockFree = size;
    }
    char* const stored = FBlockNext;
    std::memcpy(stored, name.data(), name.size());
    FBlockNext += name.size();
    FBlockFree -= name.size();
    return {stored, name.size()};
}

TMLNameId TMLValueCache::InternLong(std::string_view name, uint64_t prefix) {
    const size_t slot = FindSlot(name, prefix);
    const uint32_t idPlusOne = FTable[slot].IdPlusOne;
    return idPlusOne != 0 ? idPlusOne - 1 : AddName(slot, name, prefix);
}

TMLNameId TMLValueCache::AddName(size_t slot, std::string_view name, uint64_t prefix) {
    // The table stays at most half full.
    if (2 * (FNames.size() + 1) > FTable.size()) {
        Rehash(2 * FTable.size());
        slot = FindSlot(name, prefix);
    }
    const auto id = static_cast<TMLNameId>(FNames.size());
    FNames.push_back(StoreName(name));
    FEntries.emplace_back();
    FTable[slot] = {prefix, static_cast<uint32_t>(name.size()), id + 1};
    return id;
}

// The new id shares the name's text but gets no table slot, so Find still answers the original id.
TMLNameId TMLValueCache::NewKeyOf(TMLNameId name) {
    const auto id = static_cast<TMLNameId>(FNames.size());
    const std::string_view text = FNames[name];
    FNames.push_back(text);
    FEntries.emplace_back();
    return id;
}

void TMLValueCache::Reserve(size_t moreNames) {
    const size_t names = FNames.size() + moreNames;
    FNames.reserve(names);
    FEntries.reserve(names);
    size_t size = std::max(MinimumTableSize, FTable.size());
    // Doubles from the current or minimum size until it is at least twice the name count; the
    // table never shrinks.
    while (size < 2 * names)
        size *= 2;
    if (size != FTable.size()) Rehash(size);
}

void TMLValueCache::LinkDependencies(TMLNameId name) {
    const TEntry& entry = FEntries[name];
    const TMLNameId* dependencies = FDependencies.data() + entry.DependenciesBegin;
    for (uint32_t i = 0; i < entry.DependencyCount; ++i) {
        if (NamedBefore(dependencies, i)) continue; // a formula naming the same value twice
        TEntry& named = FEntries[dependencies[i]];
        // Edges form one singly linked list per named entry, headed by FirstDependent; the new
        // edge goes in front.
        FEdges.push_back({name, named.FirstDependent});
        named.FirstDependent = static_cast<uint32_t>(FEdges.size() - 1);
    }
}

void TMLValueCache::Add(TMLNameId name, float value, const TMLNameId* dependencies, size_t dependencyCount) {
    TEntry& entry = FEntries[name];
    // A cached name must be removed before it is added again.
    if (entry.Cached)
        throw EListError(
            Format("Duplicates not allowed: %.*s", int(FNames[name].size()), FNames[name].data()));
    entry.Value = value;
    entry.Cached = true;
    entry.DependenciesBegin = static_cast<uint32_t>(FDependencies.size());
    entry.DependencyCount = static_cast<uint32_t>(dependencyCount);
    // The slice is appended; the slice of a value removed earlier stays in the array as waste
    // until Compact.
    FDependencies.insert(FDependencies.end(), dependencies, dependencies + dependencyCount);
    ++FCount;
    FLiveDependencies += dependencyCount;
    // Only a removal walks from a name to what was computed from it: most caches never see one.
    if (dependencyCount > 0) FUnlinked.push_back(name);
    if (IsWasteful()) Compact();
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
        dependencies.emplace_back(FNames[FDependencies[entry.DependenciesBegin + i]]);
    // Each call builds a fresh object with copies of the dependency names.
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
    // The current list is checked because edges can be stale: A removed alone leaves its edge on
    // B's list, so after A is added again from C, removing B reaches A yet keeps it.
    return std::find(dependencies, dependencies + found.DependencyCount, name) !=
           dependencies + found.DependencyCount;
}

void TMLValueCache::Uncache(TEntry& entry) {
    entry.Cached = false;
    --FCount;
    FLiveDependencies -= entry.DependencyCount;
}

uint32_t TMLValueCache::NextVisitMark() {
    // When the counter wraps to 0 all marks are reset and counting restarts at 1, so no old mark
    // can equal a new one.
    if (++FVisitMark == 0) {
        for (TEntry& entry : FEntries)
            entry.VisitMark = 0;
        FVisitMark = 1;
    }
    return FVisitMark;
}

void TMLValueCache::Compact() {
    std::vector<TMLNameId> kept;
    kept.reserve(FLiveDependencies);
    for (TEntry& entry : FEntries) {
        // Every list head is reset because all edges are dropped below.
        entry.FirstDependent = NoEdge;
        if (!entry.Cached) continue;
        const auto begin = FDependencies.begin() + entry.DependenciesBegin;
        entry.DependenciesBegin = static_cast<uint32_t>(kept.size());
        kept.insert(kept.end(), begin, begin + entry.DependencyCount);
    }
    FDependencies = std::move(kept);
    FEdges.clear();
    FUnlinked.clear();
    for (TMLNameId id = 0; id < FEntries.size(); ++id) {
        // Every cached entry with dependencies is queued again, so the next removal rebuilds all
        // links.
        if (FEntries[id].Cached && FEntries[id].DependencyCount > 0) FUnlinked.push_back(id);
    }
}

void TMLValueCache::LinkAdded() {
    for (TMLNameId name : FUnlinked) {
        if (FEntries[name].Cached) LinkDependencies(name);
    }
    FUnlinked.clear();
}

void TMLValueCache::RemoveIds(const std::vector<TMLNameId>& names) {
    if (names.empty()) return;
    // Entries added since the last removal get their links first, else the walk would miss them.
    LinkAdded();
    const uint32_t mark = NextVisitMark();
    FQueue.clear();
    for (TMLNameId name : names) {
        // Duplicate names in the input are queued once.
        if (FEntries[name].VisitMark != mark) {
            FEntries[name].VisitMark = mark;
            FQueue.push_back(name);
        }
    }
    // Indexed, not iterated: the queue grows while it is walked and may reallocate.
    for (size_t next = 0; next < FQueue.size(); ++next) {
        const TMLNameId name = FQueue[next];
        // The observer sees every visited name, cached or not.
        if (FVisitObserver) FVisitObserver(std::string(FNames[name]));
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
    // A single empty string means nothing to remove.
    if (vals.empty() || (vals.size() == 1 && vals[0].empty())) return;
    std::vector<TMLNameId> names;
    names.reserve(vals.size());
    for (const std::string& val : vals)
        names.push_back(Intern(val));
    RemoveIds(names);
}

void TMLValueCache::Clear() {
    // Names, ids and the hash table stay; only values, dependency slices and links are dropped.
    for (TEntry& entry : FEntries) {
        entry.Cached = false;
        entry.FirstDependent = NoEdge;
    }
    FDependencies.clear();
    FEdges.clear();
    FUnlinked.clear();
    FCount = 0;
    FLiveDependencies = 0;
}

IMLValueCachePtr NewMLValueCache() {
    return std::make_shared<TMLValueCache>();
}

} // namespace vx
