#pragma once
// The kit's label: auto-sized by default, never a tab stop, and fitting its size again whenever its
// style is replaced or it is still zero-sized at its first paint.

#include "toolkit/FMX.StdCtrls.h"

namespace vx {

class TvxLabel : public tk::TLabel {
  public:
    TK_CLASS(TvxLabel)
    explicit TvxLabel(tk::TFmxObject* owner);
    // A size fit is owed; the next paint preparation does it.
    using TLabel::NeedFitSize;
    using TLabel::SetNeedFitSize;
    // The toolkit's label style, for a book without "vx.label.style".
    std::string GetDefaultStyleLookupName() const override { return "labelstyle"; }
};

// Enters TvxLabel in the class registry.
void InitializeLabel();

} // namespace vx
