#pragma once
// Named image collections: each item holds an SVG image, a bitmap or a shape under a name. Collections
// register process-wide under their component name, so pictures are found by collection name and image
// name; change links hear about changes to the collections registered under a name.

#include "graphics/VX.Bitmap.h"
#include "runtime/Utf.h"
#include "shapes/VX.Shape.Intf.h"
#include "toolkit/FMX.Types.h"
#include "uikit/VX.Picture.h"
#include "uikit/VX.SVGImage.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vx {

class TvxImageCollection;
class TvxImageCollectionItem;
class TvxImageCollectionItems;

class TvxImageCollectionImage : public tk::TPersistent {
  public:
    TK_CLASS(TvxImageCollectionImage)
    explicit TvxImageCollectionImage(TvxImageCollectionItem* item);
    ~TvxImageCollectionImage() override;

    TvxImageCollectionItem* Item() const { return FItem; }
    TvxBitmap* Bitmap() const { return std::get<TvxBitmapPicture>(FPictures).Content(); }
    TvxSVGImage* SVGImage() const { return std::get<TvxSVGPicture>(FPictures).Content(); }
    const IvxShapePtr& Shape() const { return std::get<TvxShapePicture>(FPictures).Content(); }
    // A stored shape text the engine read no shape from, kept to be written back; empty otherwise.
    const std::string& UnreadShapeXML() const { return std::get<TvxShapePicture>(FPictures).UnreadXML(); }
    // Each replaces that kind with a copy of the value (none clears it), then notifies.
    void SetBitmap(const TvxBitmap* value);
    void SetSVGImage(const TvxSVGImage* value);
    void SetShape(const IvxShapePtr& value);
    std::function<void()> OnChanged;

    void Clear();
    // The picture of that kind when it is present, else none.
    template <class TPicture> const TPicture* PresentPicture() const {
        const TPicture& picture = std::get<TPicture>(FPictures);
        return picture.Present() ? &picture : nullptr;
    }
    // The first present picture: SVG, then bitmap, then shape; none without content.
    const TvxPicture* Picture() const;
    // Each answers its kind only when present and not empty.
    TvxSVGImage* GetSVG() const { return ContentOf(PresentPicture<TvxSVGPicture>()); }
    TvxBitmap* GetBitmap() const { return ContentOf(PresentPicture<TvxBitmapPicture>()); }
    IvxShapePtr GetShape() const { return ContentOf(PresentPicture<TvxShapePicture>()); }
    bool Valid() const { return Picture() != nullptr; }
    double AspectRatio() const;
    // The first present picture drawn; with no content the bitmap stays as it is.
    void RenderToBitmap(tk::TBitmap& bitmap, int width, int height);
    void Assign(const tk::TPersistent* source) override;

    // The stored form: named binary properties ("SVG", "Bitmap", "Shape").
    std::vector<std::pair<std::string, TBytes>> StoredProperties() const;
    // Raises EvxImageCollectionError (without the entry) for a property it cannot read; a shape text the
    // engine cannot read is kept unread instead, so the collection's other images still load.
    void ReadStoredProperty(const std::string& name, const TBytes& data);

  private:
    void Changed();

    TvxImageCollectionItem* FItem;
    TvxPictures FPictures;
};

class TvxImageCollectionItem : public tk::TPersistent {
  public:
    TK_CLASS(TvxImageCollectionItem)
    // Not yet in the collection: TvxImageCollectionItems adds and names it.
    explicit TvxImageCollectionItem(TvxImageCollectionItems* collection);
    TvxImageCollectionItem(TvxImageCollectionItems* collection, const TvxSVGImage* svg);
    TvxImageCollectionItem(TvxImageCollectionItems* collection, const TvxBitmap* bitmap);
    TvxImageCollectionItem(TvxImageCollectionItems* collection, const IvxShapePtr& shape);
    ~TvxImageCollectionItem() override;

    TvxImageCollectionItems* Collection() const { return FCollection; }
    int Index() const;
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    std::string DisplayName() const;
    TvxImageCollectionImage& Image() { return FImage; }
    const TvxImageCollectionImage& Image() const { return FImage; }

    void Assign(const tk::TPersistent* source) override;
    void RenderToBitmap(tk::TBitmap& bitmap, int width, int height) {
        FImage.RenderToBitmap(bitmap, width, height);
    }
    double AspectRatio() const { return FImage.AspectRatio(); }
    // This item changed: the collection's update hook hears of it.
    void Changed();

  private:
    friend class TvxImageCollectionItems;
    TvxImageCollectionItems* FCollection = nullptr;
    std::string FName;
    TvxImageCollectionImage FImage;
};

class TvxImageCollectionItems : public tk::TPersistent {
  public:
    TK_CLASS(TvxImageCollectionItems)
    explicit TvxImageCollectionItems(TvxImageCollection* owner);
    ~TvxImageCollectionItems() override;

    TvxImageCollection* Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    // None when out of range.
    TvxImageCollectionItem* Items(int index) const;
    // Out of range does nothing.
    void SetItems(int index, const TvxImageCollectionItem* value);
    int IndexOf(const TvxImageCollectionItem* item) const;

    TvxImageCollectionItem* Add();
    TvxImageCollectionItem* Add(const TvxSVGImage* svg);
    TvxImageCollectionItem* Add(const TvxBitmap* bitmap);
    TvxImageCollectionItem* Add(const IvxShapePtr& shape);
    TvxImageCollectionItem* Insert(int index, const TvxSVGImage* svg);
    TvxImageCollectionItem* Insert(int index, const TvxBitmap* bitmap);
    TvxImageCollectionItem* Insert(int index, const IvxShapePtr& shape);
    void Delete(int index);
    void Clear();
    void Move(int from, int to);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Assign(const tk::TPersistent* source) override;

  private:
    friend class TvxImageCollectionItem;
    friend class TvxImageCollection;
    void ReplaceItems(std::vector<std::unique_ptr<TvxImageCollectionItem>> items);
    // One item changed, or (nullptr) the whole collection.
    void Update(TvxImageCollectionItem* item);
    template <class T> TvxImageCollectionItem* InsertNew(int index, const T& content);

    TvxImageCollection* FOwner;
    std::vector<std::unique_ptr<TvxImageCollectionItem>> FItems;
    int FUpdateCount = 0;
};

class TvxImageCollection : public tk::TFmxObject {
  public:
    TK_CLASS(TvxImageCollection)
    // Registers in the process-wide list.
    explicit TvxImageCollection(tk::TFmxObject* owner);
    ~TvxImageCollection() override;

    TvxImageCollectionItems& Items() { return FItems; }
    const TvxImageCollectionItems& Items() const { return FItems; }
    std::function<void(tk::TFmxObject* sender)> OnChange;

    // The first present picture of that kind among the items of this name (ASCII case ignored).
    template <class TPicture> const TPicture* FindPicture(const std::string& name) const;
    TvxSVGImage* GetSVG(const std::string& name) const { return ContentOf(FindPicture<TvxSVGPicture>(name)); }
    TvxBitmap* GetBitmap(const std::string& name) const {
        return ContentOf(FindPicture<TvxBitmapPicture>(name));
    }
    IvxShapePtr GetShape(const std::string& name) const {
        return ContentOf(FindPicture<TvxShapePicture>(name));
    }

    // Raises EComponentError when another registered collection has the name.
    void SetName(const std::string& name) override;

    // The stored items; loading replaces them only when the whole data reads.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);

  private:
    TvxImageCollectionItems FItems;
};

template <class TPicture> const TPicture* TvxImageCollection::FindPicture(const std::string& name) const {
    for (int i = 0; i < FItems.Count(); ++i) {
        const TvxImageCollectionItem* item = FItems.Items(i);
        if (!SameTextAscii(item->Name(), name)) continue;
        if (const TPicture* found = item->Image().PresentPicture<TPicture>()) return found;
    }
    return nullptr;
}

class TvxImageCollectionChangeLink {
  public:
    TvxImageCollectionChangeLink() = default;
    // Unregisters.
    ~TvxImageCollectionChangeLink();
    TvxImageCollectionChangeLink(const TvxImageCollectionChangeLink&) = delete;
    TvxImageCollectionChangeLink& operator=(const TvxImageCollectionChangeLink&) = delete;

    TvxImageCollection* Sender = nullptr;
    std::function<void(TvxImageCollection* sender)> OnChange;
    std::function<void(TvxImageCollectionChangeLink* link)> OnDestroy;
    // OnChange with Sender.
    void Change();
};

class TvxImageCollectionList {
  public:
    int Count() const { return int(FList.size()); }
    const std::vector<TvxImageCollection*>& List() const { return FList; }

    void RegisterChanges(const std::string& name, TvxImageCollectionChangeLink* link);
    void UnRegisterChanges(TvxImageCollectionChangeLink* link);
    // OnChange of every link registered under the name (ASCII case ignored), with collection as sender.
    void Changed(TvxImageCollection* collection, const std::string& name);
    // Exact (case-sensitive) component name.
    TvxImageCollection* FindImageCollection(const std::string& name) const;
    std::vector<std::string> GetImageCollectionNames() const;
    // False when another registered collection than `collection` has the name.
    bool IsUniqueName(const TvxImageCollection* collection, const std::string& name) const;

  private:
    friend class TvxImageCollection;
    void Add(TvxImageCollection* collection);
    void Remove(TvxImageCollection* collection);

    std::vector<TvxImageCollection*> FList;
    std::vector<std::pair<std::string, TvxImageCollectionChangeLink*>> FClients;
};

// The process-wide list: exists between InitializeImageList and FinalizeImageList, else none.
TvxImageCollectionList* ImageCollectionList();
void InitializeImageList();
void FinalizeImageList();

} // namespace vx
