#pragma once
// A named style resource: a colour, a brush or a picture that the style book keeps under
// "_vx.resources", resolved for the current interface colour and a requested state. The resource
// holds the object it found until the style book or the interface colour changes, or the object goes.

#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Messages.h"
#include "toolkit/FMX.Types.h"
#include "uikit/VX.Persistent.h"
#include "uikit/VX.StyleState.FMX.h"

#include <string>

namespace vx {

class TvxPictureHelper;

class TvxStyleResource : public tk::TPersistent, private tk::IFreeNotification {
  public:
    TK_CLASS(TvxStyleResource)
    // Listens to style-book and interface-colour changes.
    TvxStyleResource();
    ~TvxStyleResource() override;
    TvxStyleResource(const TvxStyleResource&) = delete;
    TvxStyleResource& operator=(const TvxStyleResource&) = delete;

    // From another resource: the lookup tried last, the item, then StyleLookup (not StyleState).
    void Assign(const tk::TPersistent* source) override;

    // The pool's object of that name; for a layout, its child named after the interface colour
    // when it has one.
    static tk::TFmxObject* FindResource(const std::string& styleLookup);
    // The first child whose style name is exactly name.
    static tk::TFmxObject* FindChild(const tk::TFmxObject* parent, const std::string& name);
    // FindResource, then among a layout's children the state (or its fall-backs) when one is asked.
    static tk::TFmxObject* FindResourceForState(const std::string& styleLookup,
                                                const std::string& styleState);
    // Through redirections: a brush object's colour (0 for anything else), brush (none) or picture (none).
    static tk::TAlphaColor ColorOf(tk::TFmxObject* item);
    static tk::TBrush* BrushOf(tk::TFmxObject* item);
    static TvxPictureHelper* PictureHelperOf(tk::TFmxObject* item);
    static tk::TAlphaColor GetColor(const std::string& styleLookup, const std::string& styleState);
    static tk::TAlphaColor GetColor(const std::string& styleLookup, TvxStyleState styleState);

    std::string StyleLookup() const { return FStyleLookup; }
    // A new name drops the item and tells OnChanged.
    void SetStyleLookup(const std::string& value);
    const std::string& StyleState() const { return FStyleState; }
    void SetStyleState(const std::string& value) { FStyleState = value; }
    tk::TFmxObject* StyleResourceItem() const { return FStyleResourceItem; }
    // Keeps only brush objects, picture-helper objects and redirections; none clears the lookups.
    void SetStyleResourceItem(tk::TFmxObject* value);
    // The states among the resource layout's children (cached per StyleLookup).
    TvxStyleStates ValidStates();

    // Each looks the item up first when needed (once per StyleLookup).
    tk::TAlphaColor Color();
    tk::TBrush* Brush();
    TvxPictureHelper* PictureHelper();

    TvxNotifyEvent OnChanged;

  protected:
    virtual void DoChanged();

  private:
    void FreeNotification(tk::TFmxObject* object) override;
    void ForgetStyleResourceItem();
    void UpdateStyleResourceItem();
    static bool IsAcceptedItem(const tk::TFmxObject* item);

    tk::TFmxObject* FStyleResourceItem = nullptr;
    std::string FStyleLookup;
    std::string FStyleState;
    TvxStyleStates FValidStates;
    std::string FLastStyleLookup;
    std::string FLastStyleStateLookup;
    tk::TMessageSubscription FStyleChanged, FColorChanged;
};

} // namespace vx
