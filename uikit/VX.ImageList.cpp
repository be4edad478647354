/*
 * Keeps named image collections and their items, tells registered links when a collection changes,
 * and saves and loads items in a length-prefixed binary form. A picture change reaches its item,
 * then the item list, and then, unless updates are being counted, the process-wide list. That list
 * calls each link registered under a name matching the owning collection's name. Collections add
 * themselves to the list when made and leave it when destroyed. The list exists only between
 * InitializeImageList and FinalizeImageList, and each step that reaches it does nothing without
 * it.
 */
#include "uikit/VX.ImageList.h"

#include "graphics/VX.Graphics.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

TvxImageCollectionList*& ListInstance() {
    // Null until InitializeImageList and again after FinalizeImageList.
    static TvxImageCollectionList* list = nullptr;
    return list;
}

} // namespace

// ---- TvxImageCollectionImage ----

const tk::TMetaClass& TvxImageCollectionImage::StaticClass() {
    static const tk::TMetaClass meta("TvxImageCollectionImage", &tk::TPersistent::StaticClass());
    return meta;
}

TvxImageCollectionImage::TvxImageCollectionImage(TvxImageCollectionItem* item) : FItem(item) {}
TvxImageCollectionImage::~TvxImageCollectionImage() = default;

void TvxImageCollectionImage::Changed() {
    // Without an owning item, only OnChanged fires; with one, the item is told first.
    if (FItem) FItem->Changed();
    if (OnChanged) OnChanged();
}

void TvxImageCollectionImage::SetBitmap(const TvxBitmap* value) {
    // Each picture kind has its own slot, and setting one leaves the others. Picture then answers
    // the first present slot in PictureList's order.
    std::get<TvxBitmapPicture>(FPictures).Set(value);
    Changed();
}

void TvxImageCollectionImage::SetSVGImage(const TvxSVGImage* value) {
    std::get<TvxSVGPicture>(FPictures).Set(value);
    Changed();
}

void TvxImageCollectionImage::SetShape(const IvxShapePtr& value) {
    std::get<TvxShapePicture>(FPictures).Set(value);
    Changed();
}

void TvxImageCollectionImage::Clear() {
    // All slots are reset without calling Changed, so no one is notified.
    FPictures = TvxPictures();
}

const TvxPicture* TvxImageCollectionImage::Picture() const {
    for (const TvxPicture* picture : PictureList(FPictures))
        if (picture->Present()) return picture;
    return nullptr;
}

double TvxImageCollectionImage::AspectRatio() const {
    const TvxPicture* picture = Picture();
    // With no picture present, the ratio is 1.0.
    return picture ? picture->AspectRatio() : 1.0;
}

void TvxImageCollectionImage::RenderToBitmap(tk::TBitmap& bitmap, int width, int height) {
    const TvxPicture* picture = Picture();
    // With no picture, the bitmap is left as it was; with a size ValidPictureSize rejects, it is
    // emptied to 0×0.
    if (!picture) return;
    if (!ValidPictureSize(width, height)) {
        bitmap.SetSize(0, 0);
        return;
    }
    picture->Draw(bitmap, width, height);
}

void TvxImageCollectionImage::Assign(const tk::TPersistent* source) {
    auto image = dynamic_cast<const TvxImageCollectionImage*>(source);
    if (!image) {
        tk::TPersistent::Assign(source);
        return;
    }
    // Every slot is copied, then a single Changed follows.
    FPictures = image->FPictures;
    Changed();
}

std::vector<std::pair<std::string, TBytes>> TvxImageCollectionImage::StoredProperties() const {
    std::vector<std::pair<std::string, TBytes>> properties;
    for (const TvxPicture* picture : PictureList(FPictures))
        if (std::optional<TBytes> data = picture->Stored())
            properties.emplace_back(picture->StoredName(), *data);
    return properties;
}

void TvxImageCollectionImage::ReadStoredProperty(const std::string& name, const TBytes& data) {
    for (TvxPicture* picture : PictureList(FPictures))
        if (name == picture->StoredName()) return picture->Load(data);
    throw EvxImageCollectionError("unknown property \"" + name + "\"");
}

// ---- TvxImageCollectionItem ----

const tk::TMetaClass& TvxImageCollectionItem::StaticClass() {
    static const tk::TMetaClass meta("TvxImageCollectionItem", &tk::TPersistent::StaticClass());
    return meta;
}

TvxImageCollectionItem::TvxImageCollectionItem(TvxImageCollectionItems* collection)
    : FCollection(collection), FImage(this) {}

TvxImageCollectionItem::TvxImageCollectionItem(TvxImageCollectionItems* collection, const TvxSVGImage* svg)
    : TvxImageCollectionItem(collection) {
    FImage.SetSVGImage(svg);
}

TvxImageCollectionItem::TvxImageCollectionItem(TvxImageCollectionItems* collection, const TvxBitmap* bitmap)
    : TvxImageCollectionItem(collection) {
    FImage.SetBitmap(bitmap);
}

TvxImageCollectionItem::TvxImageCollectionItem(TvxImageCollectionItems* collection, const IvxShapePtr& shape)
    : TvxImageCollectionItem(collection) {
    FImage.SetShape(shape);
}

TvxImageCollectionItem::~TvxImageCollectionItem() = default;

int TvxImageCollectionItem::Index() const {
    // -1 when there is no collection or the item is not in it yet.
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TvxImageCollectionItem::SetName(const std::string& name) {
    FName = name;
    Changed();
}

std::string TvxImageCollectionItem::DisplayName() const {
    // An empty name displays as the class name.
    return FName.empty() ? ClassName() : FName;
}

void TvxImageCollectionItem::Assign(const tk::TPersistent* source) {
    auto item = dynamic_cast<const TvxImageCollectionItem*>(source);
    if (!item) {
        tk::TPersistent::Assign(source);
        return;
    }
    // The name is copied without Changed; the image Assign raises the one Changed for both.
    FName = item->FName;
    FImage.Assign(&item->FImage);
}

void TvxImageCollectionItem::Changed() {
    // Items still being made are not in the collection yet.
    if (FCollection && Index() >= 0) FCollection->Update(this);
}

// ---- TvxImageCollectionItems ----

const tk::TMetaClass& TvxImageCollectionItems::StaticClass() {
    static const tk::TMetaClass meta("TvxImageCollectionItems", &tk::TPersistent::StaticClass());
    return meta;
}

TvxImageCollectionItems::TvxImageCollectionItems(TvxImageCollection* owner) : FOwner(owner) {}
TvxImageCollectionItems::~TvxImageCollectionItems() = default;

TvxImageCollectionItem* TvxImageCollectionItems::Items(int index) const {
    // Out-of-range indices give nullptr, which the methods below use as their range check.
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void TvxImageCollectionItems::SetItems(int index, const TvxImageCollectionItem* value) {
    // A bad index is ignored; otherwise the existing item copies value in place.
    if (auto item = Items(index)) item->Assign(value);
}

int TvxImageCollectionItems::IndexOf(const TvxImageCollectionItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == item) return i;
    return -1;
}

template <class T> TvxImageCollectionItem* TvxImageCollectionItems::InsertNew(int index, const T& content) {
    // The update count makes the push and the Move produce one notification at EndUpdate.
    BeginUpdate();
    auto item = std::make_unique<TvxImageCollectionItem>(this, content);
    // The name is taken from the count before the push: with 3 items, the new one is Image3.
    item->FName = "Image" + std::to_string(Count());
    TvxImageCollectionItem* added = item.get();
    FItems.push_back(std::move(item));
    // Example: with 3 items, Insert(1, …) pushes at 3 and moves to 1. An index beyond the end
    // clamps to the last place, a negative one to 0. Add's index equals the new last place, so
    // Move returns at from == to.
    Move(Count() - 1, std::clamp(index, 0, Count() - 1));
    EndUpdate();
    return added;
}

TvxImageCollectionItem* TvxImageCollectionItems::Add() {
    // With no content given, the SVG overload is used with a null pointer.
    return InsertNew(Count(), static_cast<const TvxSVGImage*>(nullptr));
}

TvxImageCollectionItem* TvxImageCollectionItems::Add(const TvxSVGImage* svg) {
    return InsertNew(Count(), svg);
}

TvxImageCollectionItem* TvxImageCollectionItems::Add(const TvxBitmap* bitmap) {
    return InsertNew(Count(), bitmap);
}

TvxImageCollectionItem* TvxImageCollectionItems::Add(const IvxShapePtr& shape) {
    return InsertNew(Count(), shape);
}

TvxImageCollectionItem* TvxImageCollectionItems::Insert(int index, const TvxSVGImage* svg) {
    return InsertNew(index, svg);
}

TvxImageCollectionItem* TvxImageCollectionItems::Insert(int index, const TvxBitmap* bitmap) {
    return InsertNew(index, bitmap);
}

TvxImageCollectionItem* TvxImageCollectionItems::Insert(int index, const IvxShapePtr& shape) {
    return InsertNew(index, shape);
}

void TvxImageCollectionItems::Delete(int index) {
    if (!Items(index)) return;
    // The unique_ptr destroys the item, then one notification follows.
    FItems.erase(FItems.begin() + index);
    Update(nullptr);
}

void TvxImageCollectionItems::Clear() {
    FItems.clear();
    Update(nullptr);
}

void TvxImageCollectionItems::Move(int from, int to) {
    // Both indices must be in range; moving an item onto itself changes and notifies nothing.
    if (!Items(from) || !Items(to) || from == to) return;
    auto item = std::move(FItems[size_t(from)]);
    FItems.erase(FItems.begin() + from);
    // to indexes the shortened list: from 0 to 2 in [A,B,C] gives [B,C] and then [B,C,A].
    FItems.insert(FItems.begin() + to, std::move(item));
    Update(nullptr);
}

void TvxImageCollectionItems::EndUpdate() {
    // An EndUpdate with no matching BeginUpdate does nothing; the last matching one sends one
    // notification.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Update(nullptr);
}

void TvxImageCollectionItems::Assign(const tk::TPersistent* source) {
    auto items = dynamic_cast<const TvxImageCollectionItems*>(source);
    if (!items) {
        tk::TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    FItems.clear();
    for (const auto& item : items->FItems) {
        // Each copy is built for this list and assigned before it is pushed, so its Changed finds
        // no index. The one notification comes from EndUpdate.
        auto copy = std::make_unique<TvxImageCollectionItem>(this);
        copy->Assign(item.get());
        FItems.push_back(std::move(copy));
    }
    EndUpdate();
}

void TvxImageCollectionItems::ReplaceItems(std::vector<std::unique_ptr<TvxImageCollectionItem>> items) {
    // Takes ownership of the new items and destroys the old ones, then notifies once.
    FItems = std::move(items);
    Update(nullptr);
}

void TvxImageCollectionItems::Update(TvxImageCollectionItem*) {
    // While updates are counted, nothing is sent. Without a list or an owner, nothing is sent
    // either.
    if (FUpdateCount > 0) return;
    if (auto list = ImageCollectionList(); list && FOwner) list->Changed(FOwner, FOwner->Name());
}

// ---- TvxImageCollection ----

const tk::TMetaClass& TvxImageCollection::StaticClass() {
    static const tk::TMetaClass meta("TvxImageCollection", &tk::TFmxObject::StaticClass());
    return meta;
}

TvxImageCollection::TvxImageCollection(tk::TFmxObject* owner) : tk::TFmxObject(owner), FItems(this) {
    // A new collection joins the list and is announced under its current name.
    if (auto list = ImageCollectionList()) {
        list->Add(this);
        list->Changed(this, Name());
    }
}

TvxImageCollection::~TvxImageCollection() {
    if (auto list = ImageCollectionList()) {
        list->Remove(this);
        // A null collection tells links under this name that it is gone.
        list->Changed(nullptr, Name());
    }
}

void TvxImageCollection::SetName(const std::string& name) {
    auto list = ImageCollectionList();
    // The name is checked against every collection before it is set; keeping the collection's own
    // name passes.
    if (list && !list->IsUniqueName(this, name))
        throw tk::EComponentError("Name must be unique across all Image Collections");
    tk::TFmxObject::SetName(name);
    if (list) list->Changed(this, name);
}

// ---- stored items ----
// Stored form: item count (u32), then per item its name (u32 length, UTF-8), its property count (u32)
// and per property a name (u32 length) and the data (u64 length). All little-endian.

namespace {

// One for each kind of picture.
constexpr uint32_t MaxStoredProperties = std::tuple_size_v<TvxPictures>;
// Longer property names are rejected on load before their bytes are read.
constexpr uint32_t MaxPropertyNameBytes = 64;

void WriteUInt(TStream& stream, uint64_t value, int bytes) {
    uint8_t buffer[8];
    for (int i = 0; i < bytes; ++i)
        buffer[i] = uint8_t(value >> (8 * i));
    stream.WriteBuffer(buffer, bytes);
}

void WriteText(TStream& stream, const std::string& text) {
    WriteUInt(stream, text.size(), 4);
    stream.WriteBuffer(text.data(), int64_t(text.size()));
}

// Reads the stored items, checking every count and length against the bytes left.
class TStoredItemsReader {
  public:
    explicit TStoredItemsReader(TStream& stream) : FStream(stream) {}

    uint64_t UInt(int bytes, const char* what) {
        // The length is checked before reading, so a short stream raises EvxImageCollectionError,
        // not a stream read failure.
        Need(uint64_t(bytes), what);
        uint8_t buffer[8];
        FStream.ReadBuffer(buffer, bytes);
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(buffer[i]) << (8 * i);
        return value;
    }

    TBytes Bytes(uint64_t count, const char* what) {
        // Checking before the allocation means a claimed length larger than the bytes left, such
        // as 2^40 with 100 left, throws without allocating.
        Need(count, what);
        TBytes bytes(static_cast<size_t>(count));
        FStream.ReadBuffer(bytes.data(), int64_t(count));
        return bytes;
    }

    std::string Text(const char* what, uint64_t maxBytes) {
        const uint64_t length = UInt(4, what);
        // The limit is checked before the bytes left, so the message names the longer limit first.
        if (length > maxBytes)
            throw EvxImageCollectionError(Format("%s is %llu bytes long", what, (unsigned long long)length));
        const TBytes bytes = Bytes(length, what);
        return std::string(bytes.begin(), bytes.end());
    }

    // Clamped to 0 when the position lies past the end.
    uint64_t Left() { return uint64_t(std::max<int64_t>(FStream.Size() - FStream.Position(), 0)); }

  private:
    void Need(uint64_t count, const char* what) {
        if (count > Left())
            throw EvxImageCollectionError(Format("%s needs %llu bytes, %llu are left", what,
                                                 (unsigned long long)count, (unsigned long long)Left()));
    }

    TStream& FStream;
};

// The smallest stored item: an empty name and no properties.
constexpr uint64_t MinStoredItemBytes = 8;

std::unique_ptr<TvxImageCollectionItem> ReadStoredItem(TStoredItemsReader& reader, const std::string& name,
                                                       TvxImageCollectionItems* collection) {
    auto item = std::make_unique<TvxImageCollectionItem>(collection);
    // The item is not in the collection, so this SetName notifies no one.
    item->SetName(name);
    const uint64_t count = reader.UInt(4, "property count");
    // More entries than there are picture kinds are rejected.
    if (count > MaxStoredProperties)
        throw EvxImageCollectionError(Format("%llu properties", (unsigned long long)count));
    for (uint64_t i = 0; i < count; ++i) {
        const std::string property = reader.Text("property name", MaxPropertyNameBytes);
        // The 8-byte length is checked against the bytes left before the data is read.
        const TBytes data = reader.Bytes(reader.UInt(8, "property length"), "property data");
        try {
            item->Image().ReadStoredProperty(property, data);
        } catch (const EvxImageCollectionError& e) {
            // The property name is prepended here, and LoadFromStream prepends the entry's index
            // and name again.
            throw EvxImageCollectionError("property \"" + property + "\": " + e.Message());
        }
    }
    return item;
}

} // namespace

void TvxImageCollection::SaveToStream(TStream& stream) const {
    // Written in the same order LoadFromStream reads: count, then name, property count and
    // properties per item.
    WriteUInt(stream, uint64_t(FItems.Count()), 4);
    for (int i = 0; i < FItems.Count(); ++i) {
        const TvxImageCollectionItem* item = FItems.Items(i);
        WriteText(stream, item->Name());
        const auto properties = item->Image().StoredProperties();
        WriteUInt(stream, properties.size(), 4);
        for (const auto& [name, data] : properties) {
            WriteText(stream, name);
            WriteUInt(stream, data.size(), 8);
            stream.WriteBuffer(data.data(), int64_t(data.size()));
        }
    }
}

void TvxImageCollection::LoadFromStream(TStream& stream) {
    TStoredItemsReader reader(stream);
    const uint64_t count = reader.UInt(4, "item count");
    // Each item takes at least 8 bytes, the two 4-byte counts. With 100 bytes left, at most 12
    // items fit, so a count of 13 is rejected before anything is built.
    if (count > reader.Left() / MinStoredItemBytes)
        throw EvxImageCollectionError(Format("Image collection data: %llu items cannot fit in %llu bytes",
                                             (unsigned long long)count, (unsigned long long)reader.Left()));
    std::vector<std::unique_ptr<TvxImageCollectionItem>> items;
    for (uint64_t i = 0; i < count; ++i) {
        std::string name;
        try {
            // An item name is bounded only by the bytes left.
            name = reader.Text("name", reader.Left());
            items.push_back(ReadStoredItem(reader, name, &FItems));
        } catch (const EvxImageCollectionError& e) {
            throw EvxImageCollectionError(Format("Image collection entry %llu \"%s\": %s",
                                                 (unsigned long long)i, name.c_str(), e.Message().c_str()));
        }
    }
    // Items replace the old ones only after all have been read. A throw above leaves the
    // collection's items as they were, though the stream has advanced.
    FItems.ReplaceItems(std::move(items));
}

// ---- TvxImageCollectionChangeLink ----

TvxImageCollectionChangeLink::~TvxImageCollectionChangeLink() {
    // OnDestroy runs first; the link is then dropped from the list so the list no longer points at
    // it.
    if (OnDestroy) OnDestroy(this);
    if (auto list = ImageCollectionList()) list->UnRegisterChanges(this);
}

void TvxImageCollectionChangeLink::Change() {
    // Uses the Sender field; the list's Changed calls OnChange directly with the collection
    // instead.
    if (OnChange) OnChange(Sender);
}

// ---- TvxImageCollectionList ----

void TvxImageCollectionList::Add(TvxImageCollection* collection) {
    // Adding a collection already listed does nothing.
    if (std::find(FList.begin(), FList.end(), collection) == FList.end()) FList.push_back(collection);
}

void TvxImageCollectionList::Remove(TvxImageCollection* collection) {
    std::erase(FList, collection);
}

void TvxImageCollectionList::RegisterChanges(const std::string& name, TvxImageCollectionChangeLink* link) {
    // Registering again moves the link to the new name, so a link is registered under at most one
    // name.
    UnRegisterChanges(link);
    FClients.emplace_back(name, link);
}

void TvxImageCollectionList::UnRegisterChanges(TvxImageCollectionChangeLink* link) {
    auto it = std::find_if(FClients.begin(), FClients.end(),
                           [&](const auto& client) { return client.second == link; });
    if (it != FClients.end()) FClients.erase(it);
}

void TvxImageCollectionList::Changed(TvxImageCollection* collection, const std::string& name) {
    // A handler may register or unregister links: each link is called only while still registered.
    std::vector<TvxImageCollectionChangeLink*> links;
    for (const auto& [clientName, link] : FClients)
        if (SameTextAscii(clientName, name)) links.push_back(link);
    for (TvxImageCollectionChangeLink* link : links) {
        // The check runs against the current registrations, so a link unregistered by an earlier
        // handler is skipped.
        const bool registered = std::any_of(FClients.begin(), FClients.end(),
                                            [&](const auto& client) { return client.second == link; });
        if (registered && link->OnChange) link->OnChange(collection);
    }
}

TvxImageCollection* TvxImageCollectionList::FindImageCollection(const std::string& name) const {
    for (TvxImageCollection* collection : FList)
        if (collection->Name() == name) return collection;
    return nullptr;
}

std::vector<std::string> TvxImageCollectionList::GetImageCollectionNames() const {
    std::vector<std::string> names;
    for (const TvxImageCollection* collection : FList)
        names.push_back(collection->Name());
    return names;
}

bool TvxImageCollectionList::IsUniqueName(const TvxImageCollection* collection,
                                          const std::string& name) const {
    const TvxImageCollection* other = FindImageCollection(name);
    // An unused name, or the collection's own name, counts as unique.
    return !other || other == collection;
}

TvxImageCollectionList* ImageCollectionList() {
    return ListInstance();
}

void InitializeImageList() {
    // Calling it again keeps the existing list.
    if (!ListInstance()) ListInstance() = new TvxImageCollectionList();
}

void FinalizeImageList() {
    // Collections and links still alive afterwards find no list and skip their notifications.
    delete ListInstance();
    ListInstance() = nullptr;
}

} // namespace vx
