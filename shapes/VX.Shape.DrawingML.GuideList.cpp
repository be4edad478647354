/*
 * Keeps guide elements in append order and answers lookups by name, by key and by element without
 * scanning. FEntries is indexed by place, and a removed entry stays behind with an empty Node so
 * that later places never shift; FCount counts only live entries. FFirstByName and FLaterByName
 * index places by name, and FByKey holds only keys that differ from their name. FByNode is built
 * lazily on the first PositionOf call and after that is updated by Append and RemoveAt.
 */
#include "shapes/VX.Shape.DrawingML.GuideList.h"

#include <algorithm>
#include <iterator>

namespace vx {

void TvxGuideList::Clear() {
    FEntries.clear();
    FFirstByName.clear();
    FLaterByName.clear();
    FByKey.clear();
    FByNode.clear();
    // Forces the next PositionOf call to rebuild the element index from scratch.
    FByNodeBuilt = false;
    FCount = 0;
}

int64_t TvxGuideList::Append(TvxXMLElement node, TMLNameId name) {
    const auto position = static_cast<int64_t>(FEntries.size());
    if (FFirstByName.size() <= name)
        FFirstByName.resize(std::max<size_t>(name + 1, 2 * FFirstByName.size()), NoPosition);
    if (FFirstByName[name] == NoPosition)
        FFirstByName[name] = position;
    else
        FLaterByName[name].push_back(position);
    // Before the index is built, nothing needs doing here: the lazy build in PositionOf will pick
    // this entry up.
    if (FByNodeBuilt) FByNode[node.Identity()] = position;
    // The key starts out equal to the name, so FByKey gets no entry.
    FEntries.push_back({node, name, name, {}});
    ++FCount;
    return position;
}

void TvxGuideList::RemoveAt(int64_t position) {
    TEntry& entry = FEntries[static_cast<size_t>(position)];
    int64_t& first = FFirstByName[entry.Name];
    const auto later = FLaterByName.find(entry.Name);
    // With places 2, 5 and 9 for a name, removing 5 only erases it from the later places. Removing
    // 2 instead promotes 5, the smallest later place, to first and leaves {9}.
    if (first != position) {
        later->second.erase(std::find(later->second.begin(), later->second.end(), position));
    } else if (later == FLaterByName.end()) {
        first = NoPosition;
    } else {
        first = later->second.front();
        later->second.erase(later->second.begin());
    }
    // Empty vectors are dropped so that HasRedefinitions, which tests whether the map is empty,
    // stays accurate.
    if (later != FLaterByName.end() && later->second.empty()) FLaterByName.erase(later);
    if (FByNodeBuilt) FByNode.erase(entry.Node.Identity());
    if (entry.Key != entry.Name) FByKey.erase(entry.Key);
    entry.Node = {};
    entry.Formula = {};
    --FCount;
}

// With first 1 and later places {4, 7}: a limit of 5 makes upper_bound point at 7, so the answer
// is 4; a limit of 3 gives begin, so the answer is 1; no limit gives 7.
int64_t TvxGuideList::FindLater(TMLNameId name, int64_t first, int64_t lastPosition) const {
    const auto later = FLaterByName.find(name);
    if (later == FLaterByName.end()) return first;
    const std::vector<int64_t>& places = later->second;
    const auto after = lastPosition == NoPosition
                           ? places.end()
                           : std::upper_bound(places.begin(), places.end(), lastPosition);
    return after == places.begin() ? first : *std::prev(after);
}

void TvxGuideList::SetKey(int64_t position, TMLNameId key) {
    TEntry& entry = FEntries[static_cast<size_t>(position)];
    // The old key leaves FByKey first, so the map never keeps a stale key for this place.
    if (entry.Key != entry.Name) FByKey.erase(entry.Key);
    entry.Key = key;
    if (key != entry.Name) FByKey[key] = position;
}

int64_t TvxGuideList::PositionOfKey(TMLNameId key) const {
    const auto found = FByKey.find(key);
    return found == FByKey.end() ? NoPosition : found->second;
}

void TvxGuideList::Remove(const void* identity) {
    const int64_t position = PositionOf(identity);
    if (position != NoPosition) RemoveAt(position);
}

int64_t TvxGuideList::PositionOf(const void* identity) const {
    if (!identity) return NoPosition;
    if (!FByNodeBuilt) {
        for (size_t i = 0; i < FEntries.size(); ++i) {
            // Removed entries have no Node and so stay out of the index.
            if (FEntries[i].Node) FByNode[FEntries[i].Node.Identity()] = static_cast<int64_t>(i);
        }
        FByNodeBuilt = true;
    }
    const auto found = FByNode.find(identity);
    return found == FByNode.end() ? NoPosition : found->second;
}

std::vector<IXMLNodePtr> TvxGuideList::Nodes() const {
    std::vector<IXMLNodePtr> result;
    // FCount excludes removed entries, which the loop skips.
    result.reserve(FCount);
    for (const TEntry& entry : FEntries) {
        if (entry.Node) result.push_back(entry.Node.Handle());
    }
    return result;
}

} // namespace vx
