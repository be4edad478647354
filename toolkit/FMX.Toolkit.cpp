// The toolkit's start: its classes enter the class registry so layouts and style books can name them.

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdStyles.h"
#include "toolkit/FMX.Styles.h"

namespace tk {

void InitializeToolkit() {
    RegisterFmxClasses(
        {&TFmxObject::StaticClass(),      &TControl::StaticClass(),        &TStyledControl::StaticClass(),
         &TLayout::StaticClass(),         &TPanel::StaticClass(),          &TFrame::StaticClass(),
         &TRectangle::StaticClass(),      &TEllipse::StaticClass(),        &TPath::StaticClass(),
         &TText::StaticClass(),           &TBrushObject::StaticClass(),    &TShadowEffect::StaticClass(),
         &TFloatAnimation::StaticClass(), &TColorAnimation::StaticClass(), &TStyleBook::StaticClass(),
         &TStyleContainer::StaticClass(), &TTimer::StaticClass(),          &TCommonCustomForm::StaticClass(),
         &TCustomForm::StaticClass(),     &TForm::StaticClass(),           &TOpenDialog::StaticClass(),
         &TSaveDialog::StaticClass()});
    RegisterStandardControls();
}

} // namespace tk
