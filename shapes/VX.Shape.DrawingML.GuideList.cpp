#include "shapes/VX.Shape.DrawingML.GuideList.h"

#include <algorithm>

namespace vx {

void TvxGuideList::Clear() {
    FEntries.clear();
    FByName.clear();
    FByNode.clear();
}

void TvxGuideList::Append(TvxXMLElement node) {
    Remove(node.Identity());
    const auto position = static_cast<int64_t>(FEntries.size());
    std::string_view nameText;
    node.TryGetAttributeView("name", nameText);
    std::string name(nameText);
    const auto [places, isNew] = FByName.try_emplace(name, TPlaces{position, {}});
    if (!isNew)
        places->second.Later.push_back(position);
    FByNode[node.Identity()] = position;
    FEntries.push_back({node, std::move(name)});
}

void TvxGuideList::Remove(const void* identity) {
    const auto byNode = FByNode.find(identity);
    if (byNode == FByNode.end())
        return;
    const int64_t position = byNode->second;
    TEntry& entry = FEntries[static_cast<size_t>(position)];
    const auto byName = FByName.find(entry.Name);
    TPlaces& places = byName->second;
    if (places.First != position) {
        places.Later.erase(std::find(places.Later.begin(), places.Later.end(), position));
    } else if (places.Later.empty()) {
        FByName.erase(byName);
    } else {
        places.First = places.Later.front();
        places.Later.erase(places.Later.begin());
    }
    entry = {};
    FByNode.erase(byNode);
}

int64_t TvxGuideList::PositionOf(const void* identity) const {
    const auto found = FByNode.find(identity);
    return found == FByNode.end() ? NoPosition : found->second;
}

TvxXMLElement TvxGuideList::FindFirst(std::string_view name, int64_t lastPosition) const {
    const auto found = FByName.find(name);
    if (found == FByName.end())
        return {};
    const int64_t first = found->second.First;
    if (lastPosition != NoPosition && first > lastPosition)
        return {};
    return FEntries[static_cast<size_t>(first)].Node;
}

std::vector<IXMLNodePtr> TvxGuideList::Nodes() const {
    std::vector<IXMLNodePtr> result;
    result.reserve(FByNode.size());
    for (const TEntry& entry : FEntries) {
        if (entry.Node)
            result.push_back(entry.Node.Handle());
    }
    return result;
}

} // namespace vx
