// The standard controls' classes, which the toolkit's start enters in the class registry so layouts and
// style books can name them.

#include "toolkit/FMX.Edit.h"
#include "toolkit/FMX.ListBox.h"
#include "toolkit/FMX.Menus.h"
#include "toolkit/FMX.Popup.h"
#include "toolkit/FMX.ScrollBox.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.StdStyles.h"
#include "toolkit/FMX.TabControl.h"

#include <vector>

namespace tk {

std::vector<const TMetaClass*> StandardControlClasses() {
    return {&TTextControl::StaticClass(), &TCustomButton::StaticClass(),  &TButton::StaticClass(),
            &TSpeedButton::StaticClass(), &TLabel::StaticClass(),         &TCheckBox::StaticClass(),
            &TProgressBar::StaticClass(), &TCustomEdit::StaticClass(),    &TEdit::StaticClass(),
            &TScrollBar::StaticClass(),   &TScrollContent::StaticClass(), &TScrollBox::StaticClass(),
            &TTabItem::StaticClass(),     &TTabControl::StaticClass(),    &TCustomPopupForm::StaticClass(),
            &TPopup::StaticClass(),       &TListBoxItem::StaticClass(),   &TListBox::StaticClass(),
            &TMenuItem::StaticClass(),    &TPopupMenu::StaticClass(),     &TAction::StaticClass(),
            &TActionList::StaticClass()};
}

} // namespace tk
