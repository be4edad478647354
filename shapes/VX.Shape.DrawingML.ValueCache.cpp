#include "shapes/VX.Shape.DrawingML.ValueCache.h"

#include <deque>

namespace vx {

void TMLValueCache::Add(const std::string& valueName, float valueResult, const TCacheDependencyList& dependencies) {
    if (FValues.contains(valueName))
        throw EListError(Format("Duplicates not allowed: %s", valueName.c_str()));
    FValues.emplace(valueName, std::make_shared<TCachedValue>(valueResult, dependencies));
    for (const std::string& dependency : dependencies)
        FDependents[dependency].insert(valueName);
}

bool TMLValueCache::TryGetValue(const std::string& val, ICachedMLValuePtr& cachedValue) {
    cachedValue.reset();
    const auto found = FValues.find(val);
    if (found == FValues.end())
        return false;
    cachedValue = found->second;
    return true;
}

void TMLValueCache::Erase(const std::string& name) {
    const auto found = FValues.find(name);
    if (found == FValues.end())
        return;
    for (const std::string& dependency : found->second->GetDependencies()) {
        const auto dependents = FDependents.find(dependency);
        if (dependents != FDependents.end()) {
            dependents->second.erase(name);
            if (dependents->second.empty())
                FDependents.erase(dependents);
        }
    }
    FValues.erase(found);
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
        Erase(name);
        const auto dependents = FDependents.find(name);
        if (dependents == FDependents.end())
            continue;
        for (const std::string& dependent : dependents->second) {
            if (!visited.contains(dependent))
                queue.push_back(dependent);
        }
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
