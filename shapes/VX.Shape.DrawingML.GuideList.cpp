#include "shapes/VX.Shape.DrawingML.GuideList.h"

#include <algorithm>

namespace vx {

void TvxGuideList::Clear() {
    FEntries.clear();
    FByName.clear();
    FByNode.clear();
}

void TvxGuideList::Append(const IXMLNodePtr& node) {
    Remove(node);
    const auto position = static_cast<int64_t>(FEntries.size());
    std::string name = node->GetAttribute("name");
    const auto [places, isNew] = FByName.try_emplace(name, TPlaces{position, {}});
    if (!isNew)
        places->second.Later.push_back(position);
    FByNode[node->Identity()] = position;
    FEntries.push_back({node, std::move(name)});
}

void TvxGuideList::Remove(const IXMLNodePtr& node) {
    if (!node)
        return;
    const auto byNode = FByNode.find(node->Identity());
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

int64_t TvxGuideList::PositionOf(const IXMLNodePtr& node) const {
    if (!node)
        return NoPosition;
    const auto found = FByNode.find(node->Identity());
    return found == FByNode.end() ? NoPosition : found->second;
}

IXMLNodePtr TvxGuideList::FindFirst(const std::string& name, int64_t lastPosition) const {
    const auto found = FByName.find(name);
    if (found == FByName.end())
        return nullptr;
    const int64_t first = found->second.First;
    if (lastPosition != NoPosition && first > lastPosition)
        return nullptr;
    return FEntries[static_cast<size_t>(first)].Node;
}

std::vector<IXMLNodePtr> TvxGuideList::Nodes() const {
    std::vector<IXMLNodePtr> result;
    result.reserve(FByNode.size());
    for (const TEntry& entry : FEntries) {
        if (entry.Node)
            result.push_back(entry.Node);
    }
    return result;
}

} // namespace vx
