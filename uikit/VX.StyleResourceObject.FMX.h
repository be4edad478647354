#pragma once
// A style-book object that redirects to another style resource; named after a state ("hot"), it
// resolves its target for that state.

#include "toolkit/FMX.Types.h"
#include "uikit/VX.StyleResource.FMX.h"

#include <memory>
#include <string>

namespace vx {

class TvxStyleResourceObject : public tk::TFmxObject {
  public:
    TK_CLASS(TvxStyleResourceObject)
    explicit TvxStyleResourceObject(tk::TFmxObject* owner);
    ~TvxStyleResourceObject() override;

    std::string StyleLookup() const { return FStyleResource->StyleLookup(); }
    void SetStyleLookup(const std::string& value) { FStyleResource->SetStyleLookup(value); }
    TvxStyleResource* StyleResource() const { return FStyleResource.get(); }
    // Assigns value into the owned resource.
    void SetStyleResource(const TvxStyleResource* value) { FStyleResource->Assign(value); }

    // An object without a style name takes its name as style name.
    void SetName(const std::string& name) override;

  protected:
    void AddToResourcePool() override;

  private:
    std::unique_ptr<TvxStyleResource> FStyleResource;
};

// Enters the class in the class registry, so style books can create it.
void InitializeStyleResourceObject();

} // namespace vx
