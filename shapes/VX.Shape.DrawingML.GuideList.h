#pragma once
// The adjust values or guides of a geometry in list order, with an index by name: "the first element of
// a name, up to a given element" is answered without a scan, so big geometries load in linear time.

#include "shapes/VX.XMLDoc.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx {

class TvxGuideList {
  public:
    static constexpr int64_t NoPosition = -1;

    void Clear();
    bool Empty() const { return FByNode.empty(); }
    size_t Size() const { return FByNode.size(); }
    // Appends an element under its "name". The list refers to its elements without keeping their
    // documents alive: its owner does.
    void Append(TvxXMLElement node);
    // Nothing happens for an element that is not in the list.
    void Remove(const void* identity);
    // The element's place in list order (later elements have larger places), NoPosition when absent.
    int64_t PositionOf(const void* identity) const;
    // The first element of that name whose place is at most lastPosition (NoPosition: no limit).
    TvxXMLElement FindFirst(std::string_view name, int64_t lastPosition = NoPosition) const;
    std::vector<IXMLNodePtr> Nodes() const;

  private:
    struct TEntry {
        TvxXMLElement Node; // nothing once removed
        std::string Name;
    };
    // Places of one name, ascending (appends only ever add the largest place); Later is nearly always empty.
    struct TPlaces {
        int64_t First;
        std::vector<int64_t> Later;
    };
    // Indexed by place.
    std::vector<TEntry> FEntries;
    struct TNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, TPlaces, TNameHash, std::equal_to<>> FByName;
    std::unordered_map<const void*, int64_t> FByNode;
};

} // namespace vx
