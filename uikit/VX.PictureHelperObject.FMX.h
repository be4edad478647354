#pragma once
// A style-book object that holds a picture helper: the item through which style resources hand
// out pictures.

#include "toolkit/FMX.Types.h"
#include "uikit/VX.PictureHelper.h"

#include <memory>
#include <string>

namespace vx {

class TvxPictureHelperObject : public tk::TFmxObject {
  public:
    TK_CLASS(TvxPictureHelperObject)
    explicit TvxPictureHelperObject(tk::TFmxObject* owner);
    ~TvxPictureHelperObject() override;

    TvxPictureHelper* PictureHelper() const { return FPictureHelper.get(); }
    void SetPictureHelper(const TvxPictureHelper* value) { FPictureHelper->Assign(value); }

    // An object without a style name takes its name as style name, without entering the resource
    // pool: state-named pictures ("normal", "hot") are found under their parent only.
    void SetName(const std::string& name) override;

  protected:
    void AddToResourcePool() override;

  private:
    std::unique_ptr<TvxPictureHelper> FPictureHelper;
    bool FNamingStyle = false;
};

// Enters the class in the class registry, so style books can create it.
void InitializePictureHelperObject();

} // namespace vx
