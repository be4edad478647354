#pragma once
// The kit's small broadcast messages.

#include "toolkit/FMX.Forms.h"

namespace vx {

class TvxMessageSizeBase : public tk::TMessageBase {
  public:
    explicit TvxMessageSizeBase(tk::TCommonCustomForm* form) : Form(form) {}
    tk::TCommonCustomForm* Form;
};
// A window resize by the user starts; it ends on the next mouse-up on the form.
class TvxMessageSizeBegin : public TvxMessageSizeBase {
  public:
    using TvxMessageSizeBase::TvxMessageSizeBase;
};
class TvxMessageSizeEnd : public TvxMessageSizeBase {
  public:
    using TvxMessageSizeBase::TvxMessageSizeBase;
};

class TvxPopupAbsoluteRectChanged : public tk::TMessage<tk::TRectF> {
  public:
    TvxPopupAbsoluteRectChanged(tk::TFmxObject* parentControl, const tk::TRectF& popupAbsoluteRect)
        : TMessage(popupAbsoluteRect), ParentControl(parentControl) {}
    tk::TFmxObject* ParentControl;
};

// Broadcast by the interface colour when the look switches between dark and light.
class TvxInterfaceColorChangedMessage : public tk::TMessageBase {};

} // namespace vx
