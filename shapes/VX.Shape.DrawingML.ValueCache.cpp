#include "shapes/VX.Shape.DrawingML.ValueCache.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace vx {

void TMLValueCache::Add(const std::string& valueName, float valueResult, TCacheDependencyList dependencies) {
    const auto [added, isNew] = FValues.try_emplace(valueName, TEntry{valueResult, std::move(dependencies)});
    if (!isNew)
        throw EListError(Format("Duplicates not allowed: %s", valueName.c_str()));
    for (const std::string& dependency : added->second.Dependencies) {
        TDependents& dependents = FDependents.try_emplace(dependency, TDependents{{}, 32, FRemovals}).first->second;
        if (!dependents.Names.empty() && dependents.Names.back() == valueName)
            continue; // a formula naming the same value twice
        dependents.Names.push_back(valueName);
        if (dependents.Names.size() >= dependents.CompactAt)
            Compact(dependency, dependents);
    }
}

bool TMLValueCache::TryGetValue(const std::string& val, ICachedMLValuePtr& cachedValue) {
    cachedValue.reset();
    const auto found = FValues.find(val);
    if (found == FValues.end())
        return false;
    cachedValue = std::make_shared<TCachedValue>(found->second.Value, found->second.Dependencies);
    return true;
}

bool TMLValueCache::TryGetValue(const std::string& val, float& value) {
    const auto found = FValues.find(val);
    if (found == FValues.end())
        return false;
    value = found->second.Value;
    return true;
}

bool TMLValueCache::DependsOn(const std::string& entry, const std::string& name) const {
    const auto found = FValues.find(entry);
    if (found == FValues.end())
        return false;
    const TCacheDependencyList& dependencies = found->second.Dependencies;
    return std::find(dependencies.begin(), dependencies.end(), name) != dependencies.end();
}

// Keeps the list from growing with entries that were removed and added again.
void TMLValueCache::Compact(const std::string& name, TDependents& dependents) {
    std::vector<std::string>& names = dependents.Names;
    if (dependents.RemovalsSeen == FRemovals) {
        dependents.CompactAt = 2 * names.size();
        return;
    }
    dependents.RemovalsSeen = FRemovals;
    std::erase_if(names, [&](const std::string& entry) { return !DependsOn(entry, name); });
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    dependents.CompactAt = std::max<size_t>(32, 2 * names.size());
}

void TMLValueCache::Remove(const std::vector<std::string>& vals) {
    if (vals.empty() || (vals.size() == 1 && vals[0].empty()))
        return;
    std::deque<std::string> queue(vals.begin(), vals.end());
    std::unordered_set<std::string> visited;
    while (!queue.empty()) {
        std::string name = std::move(queue.front());
        queue.pop_front();
        if (!visited.insert(name).second)
            continue;
        if (FVisitObserver)
            FVisitObserver(name);
        // Everything that depends on the name goes too, so its list is done with.
        auto dependents = FDependents.extract(name);
        if (!dependents.empty()) {
            for (std::string& dependent : dependents.mapped().Names) {
                if (!visited.contains(dependent) && DependsOn(dependent, name))
                    queue.push_back(std::move(dependent));
            }
        }
        FRemovals += FValues.erase(name);
    }
}

void TMLValueCache::Clear() {
    FValues.clear();
    FDependents.clear();
}

IMLValueCachePtr NewMLValueCache() {
    return std::make_shared<TMLValueCache>();
}

} // namespace vx
