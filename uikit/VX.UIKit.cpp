/*
 * Starts and stops the kit. InitializeUIKit calls each unit's initialiser in a fixed order, from
 * the native message hook to the message dialog. FinalizeUIKit finalises ten of those units,
 * mostly in the reverse of their start order, ending with the message hook that was started first.
 */
#include "uikit/VX.UIKit.h"

#include "uikit/VX.ForegroundWindowLock.h"
#include "uikit/VX.Forms.FMX.h"
#include "uikit/VX.ImageList.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VX.ModalLoop.FMX.h"
#include "uikit/VX.PictureHelperObject.FMX.h"
#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.ComboBox.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Header.FMX.h"
#include "uikit/VXctrl.IncEdit.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"
#include "uikit/VXctrl.ProgressBar.FMX.h"
#include "uikit/VXform.MessageDlg.FMX.h"

namespace vx {

void InitializeUIKit() {
    InitializeMessageHook();
    TvxForegroundWindowLock::Init();
    InitializeForms();
    InitializeModalLoop();
    InitializeLayouts();
    InitializeInterfaceColor();
    InitializeImageList();
    InitializeStyleResourceObject();
    InitializePictureHelperObject();
    InitializeStyleResourceAnimation();
    // The selector's animations derive from the style-resource animation, whose unit is started
    // just before.
    InitializeStyleResourceSelector();
    InitializeGlyph();
    InitializeButtons();
    InitializeHeader();
    InitializeProgressBar();
    InitializeCheckBox();
    InitializeComboBox();
    InitializeEdit();
    InitializeIncEdit();
    InitializeLabel();
    InitializeMessageDlgFmx();
}

void FinalizeUIKit() {
    FinalizeMessageDlgFmx();
    FinalizeIncEdit();
    FinalizeEdit();
    // The selector is finalised before the animation unit its animations derive from, the reverse
    // of their start order.
    FinalizeStyleResourceSelector();
    FinalizeStyleResourceAnimation();
    FinalizeInterfaceColor();
    FinalizeImageList();
    FinalizeModalLoop();
    TvxForegroundWindowLock::DeInit();
    // The message hook was started first and is finalised last.
    FinalizeMessageHook();
}

} // namespace vx
