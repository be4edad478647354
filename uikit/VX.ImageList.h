#pragma once
// Named image collections: each item holds an SVG image, a bitmap or a shape under a name. Collections
// register process-wide under their component name, so pictures are found by collection name and image
// name; change links hear about changes to the collections registered under a name.

#include "graphics/VX.Bitmap.h"
#include "shapes/VX.Shape.Intf.h"
#include "toolkit/FMX.Types.h"
#include "uikit/VX.SVGImage.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// Bad stored collection data; the message names the entry.
VX_DECLARE_EXCEPTION(EvxImageCollectionError, EReadError)

// What the shape engine provides for shape images: their XML text both ways and drawing one fitted
// into a bitmap. InitializeImageList installs the engine's; before that, shape images raise
// EvxImageCollectionError.
struct TvxShapeImageSupport {
    std::function<std::string(const IvxShapePtr& shape)> WriteShapeXML;
    std::function<IvxShapePtr(const std::string& xml)> ReadShapeXML;
    std::function<void(tk::TBitmap& bitmap, const IvxShapePtr& shape)> FitShapeToBitmap;
};
TvxShapeImageSupport& ShapeImageSupport();
// Draws the shape fitted and centred into the bitmap as it is; a shape that fails to draw draws nothing
// there, as a broken SVG image does.
void FitShapeImage(tk::TBitmap& bitmap, const IvxShapePtr& shape);

class TvxImageCollection;
class TvxImageCollectionItem;
class TvxImageCollectionItems;

class TvxImageCollectionImage : public tk::TPersistent {
    TK_CLASS(TvxImageCollectionImage)
  public:
    explicit TvxImageCollectionImage(TvxImageCollectionItem* item);
    ~TvxImageCollectionImage() override;

    TvxImageCollectionItem* Item() const { return FItem; }
    TvxBitmap* Bitmap() const { return FBitmap.get(); }
    TvxSVGImage* SVGImage() const { return FSVGImage.get(); }
    const IvxShapePtr& Shape() const { return FShape; }
    // A stored shape text the engine read no shape from (malformed, failing, or holding no shape
    // element), kept as it came so that saving writes it back unchanged; empty otherwise.
    const std::string& UnreadShapeXML() const { return FUnreadShapeXML; }
    // Each replaces that kind with a copy of the value (none clears it), then notifies.
    void SetBitmap(const TvxBitmap* value);
    void SetSVGImage(const TvxSVGImage* value);
    void SetShape(const IvxShapePtr& value);
    std::function<void()> OnChanged;

    void Clear();
    // Each answers its kind only when present and not empty.
    TvxSVGImage* GetSVG() const;
    TvxBitmap* GetBitmap() const;
    IvxShapePtr GetShape() const;
    bool Valid() const;
    double AspectRatio() const;
    // SVG first, then bitmap, then shape; with no content the bitmap stays as it is.
    void RenderToBitmap(tk::TBitmap& bitmap, int width, int height);
    void Assign(const tk::TPersistent* source) override;

    // The stored form: named binary properties ("SVG", "Bitmap", "Shape").
    std::vector<std::pair<std::string, TBytes>> StoredProperties() const;
    // Raises EvxImageCollectionError (without the entry) for a property it cannot read; a shape text the
    // engine cannot read is kept unread instead, so the collection's other images still load.
    void ReadStoredProperty(const std::string& name, const TBytes& data);

  private:
    // Copies of the value (none clears), without the change notification.
    void ReplaceBitmap(const TvxBitmap* value);
    void ReplaceSVGImage(const TvxSVGImage* value);
    void ReplaceShape(const IvxShapePtr& value);
    void ReadStoredShape(std::string stored);
    void Changed();

    TvxImageCollectionItem* FItem;
    std::unique_ptr<TvxBitmap> FBitmap;
    std::unique_ptr<TvxSVGImage> FSVGImage;
    IvxShapePtr FShape;
    std::string FUnreadShapeXML;
};

class TvxImageCollectionItem : public tk::TPersistent {
    TK_CLASS(TvxImageCollectionItem)
  public:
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
    TK_CLASS(TvxImageCollectionItems)
  public:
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
    TK_CLASS(TvxImageCollection)
  public:
    // Registers in the process-wide list.
    explicit TvxImageCollection(tk::TFmxObject* owner);
    ~TvxImageCollection() override;

    TvxImageCollectionItems& Items() { return FItems; }
    const TvxImageCollectionItems& Items() const { return FItems; }
    std::function<void(tk::TFmxObject* sender)> OnChange;

    // The first non-empty content of that kind among the items of this name (ASCII case ignored).
    TvxSVGImage* GetSVG(const std::string& name) const;
    TvxBitmap* GetBitmap(const std::string& name) const;
    IvxShapePtr GetShape(const std::string& name) const;

    // Raises EComponentError when another registered collection has the name.
    void SetName(const std::string& name) override;

    // The stored items; loading replaces them only when the whole data reads.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);

  private:
    template <class F>
    auto FindContent(const std::string& name, F content) const -> decltype(content(nullptr));
    TvxImageCollectionItems FItems;
};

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
    // Empties the bitmap, then draws the named SVG fitted into size x scale pixels; only SVG images.
    void LoadBitmap(tk::TBitmap& bitmap, const std::string& collectionName, const std::string& imageName,
                    tk::TSizeF size, float scale);

  private:
    friend class TvxImageCollection;
    void Add(TvxImageCollection* collection);
    void Remove(TvxImageCollection* collection);

    std::vector<TvxImageCollection*> FList;
    std::vector<std::pair<std::string, TvxImageCollectionChangeLink*>> FClients;
};

// The process-wide list: exists between InitializeImageList and FinalizeImageList, else none. The first
// also installs the shape engine into ShapeImageSupport().
TvxImageCollectionList* ImageCollectionList();
void InitializeImageList();
void FinalizeImageList();

} // namespace vx
