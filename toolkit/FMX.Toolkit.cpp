// The toolkit's start and end: its classes enter the class registry so layouts and style books can name
// them, and leave it at shutdown.

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Edit.Style.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdStyles.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include <vector>

namespace tk {

namespace {

// The list is rebuilt on each call, so InitializeToolkit and FinalizeToolkit walk the same
// classes.
std::vector<const TMetaClass*> ToolkitClasses() {
    std::vector<const TMetaClass*> classes{
        &TFmxObject::StaticClass(),      &TControl::StaticClass(),        &TStyledControl::StaticClass(),
        &TLayout::StaticClass(),         &TPanel::StaticClass(),          &TFrame::StaticClass(),
        &TRectangle::StaticClass(),      &TEllipse::StaticClass(),        &TPath::StaticClass(),
        &TText::StaticClass(),           &TBrushObject::StaticClass(),    &TShadowEffect::StaticClass(),
        &TFloatAnimation::StaticClass(), &TColorAnimation::StaticClass(), &TStyleBook::StaticClass(),
        &TStyleContainer::StaticClass(), &TTimer::StaticClass(),          &TCommonCustomForm::StaticClass(),
        &TCustomForm::StaticClass(),     &TForm::StaticClass(),           &TOpenDialog::StaticClass(),
        &TSaveDialog::StaticClass()};
    // The standard control classes follow the toolkit's own classes.
    const std::vector<const TMetaClass*> standard = StandardControlClasses();
    classes.insert(classes.end(), standard.begin(), standard.end());
    return classes;
}

} // namespace

void InitializeToolkit() {
    for (const TMetaClass* meta : ToolkitClasses())
        RegisterFmxClass(*meta);
    // The edit presentation is registered only after every class is in the registry.
    TStyledEdit::RegisterPresentation();
}

void FinalizeToolkit() {
    // The presentation goes before the classes are unregistered, the opposite of the order in
    // InitializeToolkit.
    TStyledEdit::UnregisterPresentation();
    for (const TMetaClass* meta : ToolkitClasses())
        UnregisterFmxClass(*meta);
}

} // namespace tk
