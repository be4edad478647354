#pragma once
// The adjust values or guides of a geometry in list order, with an index by name: "the latest element of
// a name, up to a given element" is answered without a scan, so big geometries load in linear time.
// Names are the value cache's ids, and each guide keeps its parsed formula and the key its value is
// cached under: its name, or another id where a later element of the same name holds the name's key.

#include "shapes/VX.Shape.DrawingML.ValueCache.h"
#include "shapes/VX.XMLDoc.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx {

// A guide's formula as parsed from Source: the operator (numbered by the evaluation) and the names of its
// arguments. Source is the fmla text in its document without a copy (HasSource: there is one), read while
// the document was at Revision (Known: it was read): all of it holds only while the document stays there.
struct TvxGuideFormula {
    std::string_view Source;
    uint64_t Revision = 0;
    bool Known = false;
    bool HasSource = false;
    bool Parsed = false;
    uint8_t Operator = 0;
    uint8_t ArgumentCount = 0;
    TMLNameId Arguments[3] = {0, 0, 0};
};

class TvxGuideList {
  public:
    static constexpr int64_t NoPosition = -1;

    void Clear();
    bool Empty() const { return FCount == 0; }
    size_t Size() const { return FCount; }
    // Past the largest place.
    int64_t EndPosition() const { return static_cast<int64_t>(FEntries.size()); }
    // Appends an element that is not in the list yet under a name; answers its place. The list refers to
    // its elements without keeping their documents alive: its owner does.
    int64_t Append(TvxXMLElement node, TMLNameId name);
    void Reserve(size_t more) { FEntries.reserve(FEntries.size() + more); }
    void RemoveAt(int64_t position);
    // Nothing happens for an element that is not in the list.
    void Remove(const void* identity);
    // The element's place in list order (later elements have larger places), NoPosition when absent.
    int64_t PositionOf(const void* identity) const;
    // The place of the latest element of that name whose place is at most lastPosition (NoPosition: no
    // limit), or NoPosition.
    int64_t FindLatest(TMLNameId name, int64_t lastPosition = NoPosition) const {
        if (name >= FFirstByName.size()) return NoPosition;
        const int64_t first = FFirstByName[name];
        if (first == NoPosition || (lastPosition != NoPosition && first > lastPosition)) return NoPosition;
        return FLaterByName.empty() ? first : FindLater(name, first, lastPosition);
    }
    // Some name has more than one element.
    bool HasRedefinitions() const { return !FLaterByName.empty(); }
    // Whether the element at the place is the latest of its name.
    bool IsLatestOfName(int64_t position) const { return FindLatest(NameAt(position)) == position; }
    TvxXMLElement NodeAt(int64_t position) const { return FEntries[static_cast<size_t>(position)].Node; }
    TMLNameId NameAt(int64_t position) const { return FEntries[static_cast<size_t>(position)].Name; }
    TMLNameId KeyAt(int64_t position) const { return FEntries[static_cast<size_t>(position)].Key; }
    // A key other than the element's name is a name of no other element.
    void SetKey(int64_t position, TMLNameId key);
    // The place of the element cached under a key other than its name, or NoPosition.
    int64_t PositionOfKey(TMLNameId key) const;
    TvxGuideFormula& FormulaAt(int64_t position) { return FEntries[static_cast<size_t>(position)].Formula; }
    std::vector<IXMLNodePtr> Nodes() const;

  private:
    struct TEntry {
        TvxXMLElement Node; // nothing once removed
        TMLNameId Name;
        TMLNameId Key;
        TvxGuideFormula Formula;
    };
    int64_t FindLater(TMLNameId name, int64_t first, int64_t lastPosition) const;
    // Indexed by place.
    std::vector<TEntry> FEntries;
    // The first place of each name, by name; the later places, ascending (appends only ever add the
    // largest place), of the few names defined more than once.
    std::vector<int64_t> FFirstByName;
    std::unordered_map<TMLNameId, std::vector<int64_t>> FLaterByName;
    // Places by key, of the elements whose key is not their name.
    std::unordered_map<TMLNameId, int64_t> FByKey;
    size_t FCount = 0;
    // Places by element, made when first asked for: the evaluation knows its places without it.
    mutable std::unordered_map<const void*, int64_t> FByNode;
    mutable bool FByNodeBuilt = false;
};

} // namespace vx
