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
    const int64_t position = FNextPosition++;
    std::string name = node->GetAttribute("name");
    FByName[name].push_back(position);
    FByNode[node->Identity()] = position;
    FEntries.emplace(position, TEntry{node, std::move(name)});
}

void TvxGuideList::Remove(const IXMLNodePtr& node) {
    if (!node)
        return;
    const auto byNode = FByNode.find(node->Identity());
    if (byNode == FByNode.end())
        return;
    const int64_t position = byNode->second;
    const auto entry = FEntries.find(position);
    std::vector<int64_t>& places = FByName[entry->second.Name];
    places.erase(std::find(places.begin(), places.end(), position));
    if (places.empty())
        FByName.erase(entry->second.Name);
    FEntries.erase(entry);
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
    const int64_t first = found->second.front();
    if (lastPosition != NoPosition && first > lastPosition)
        return nullptr;
    return FEntries.at(first).Node;
}

std::vector<IXMLNodePtr> TvxGuideList::Nodes() const {
    std::vector<IXMLNodePtr> result;
    result.reserve(FEntries.size());
    for (const auto& [position, entry] : FEntries)
        result.push_back(entry.Node);
    return result;
}

} // namespace vx
