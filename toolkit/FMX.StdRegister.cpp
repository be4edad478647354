// The standard controls enter the class registry, so layouts and style books can name them.

#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.StdStyles.h"

namespace tk {

void RegisterStandardControls() {
    RegisterFmxClasses({&TTextControl::StaticClass(), &TCustomButton::StaticClass(), &TButton::StaticClass(),
                        &TSpeedButton::StaticClass(), &TLabel::StaticClass(), &TCheckBox::StaticClass(),
                        &TProgressBar::StaticClass()});
}

} // namespace tk
