#pragma once
// The values of evaluated guide names, each with the names it was computed from, so that a change of
// one name removes exactly what depends on it.

#include "shapes/VX.Shape.Intf.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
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

class TMLValueCache final : public IMLValueCache {
  public:
    // Called once for every name that Remove takes up (a test seam).
    using TVisitObserver = std::function<void(const std::string& name)>;

    void Add(const std::string& valueName, float valueResult, TCacheDependencyList dependencies) override;
    // A copy of the entry: entries never change, they are only removed.
    bool TryGetValue(const std::string& val, ICachedMLValuePtr& cachedValue) override;
    bool TryGetValue(const std::string& val, float& value) override;
    // Each name is taken up once, however many paths lead to it.
    void Remove(const std::vector<std::string>& vals) override;
    void Clear() override;

    size_t Count() const { return FValues.size(); }
    void SetVisitObserver(TVisitObserver observer) { FVisitObserver = std::move(observer); }

  private:
    // The entries added with a name in their dependency list. Entries removed since stay listed until the
    // name itself is removed or the list is compacted (when it has doubled); every use checks the entry.
    // A list that no removal has touched since it was made or compacted holds nothing stale.
    struct TDependents {
        std::vector<std::string> Names;
        size_t CompactAt = 32;
        uint64_t RemovalsSeen = 0;
    };

    bool DependsOn(const std::string& entry, const std::string& name) const;
    void Compact(const std::string& name, TDependents& dependents);

    struct TEntry {
        float Value;
        TCacheDependencyList Dependencies;
    };

    std::unordered_map<std::string, TEntry> FValues;
    std::unordered_map<std::string, TDependents> FDependents;
    // Entries removed so far.
    uint64_t FRemovals = 0;
    TVisitObserver FVisitObserver;
};

IMLValueCachePtr NewMLValueCache();

} // namespace vx
