/*
 * Builds the kit's message boxes and hands them to the window object that the registered create
 * method returns. vxMessageDlg and vxShowMessage turn a button set into caption and result pairs
 * in a fixed order, take the title from the dialog type, and go through vxMessageDlgEx. That
 * function asks the create method for a window on each call. With no method, or no window, it
 * returns the default result without showing anything.
 */
#include "uikit/VX.MessageDlg.h"

namespace vx {

using namespace tk;

namespace {

TvxMessageDlgCreateMethod& CreateMethodSlot() {
    // Stays null until RegisterDefaultCreateMethod is called.
    static TvxMessageDlgCreateMethod slot = nullptr;
    return slot;
}

// Defines the order of button pairs. mbHelp is absent, so it never yields a pair.
constexpr TMsgDlgBtn ButtonOrder[] = {TMsgDlgBtn::mbYes,     TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,
                                      TMsgDlgBtn::mbCancel,  TMsgDlgBtn::mbAll,   TMsgDlgBtn::mbYesToAll,
                                      TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                      TMsgDlgBtn::mbIgnore,  TMsgDlgBtn::mbClose};

} // namespace

TModalResult TvxMessageDlg::vxMessageDlg(const std::string& msg, TMsgDlgType type,
                                         const TMsgDlgButtons& buttons, int helpCtx,
                                         TModalResult defaultResult) {
    TConstArray list = ButtonsToVarArray(buttons);
    const TModalResult result =
        vxMessageDlgEx(TypeToTitle(type), msg, type, TConstArray(), list, helpCtx, defaultResult);
    FinalizeVarArray(list);
    return result;
}

TModalResult TvxMessageDlg::vxMessageDlgEx(const std::string& title, const std::string& msg, TMsgDlgType type,
                                           const TConstArray& leftButtons, const TConstArray& rightButtons,
                                           int helpCtx, TModalResult defaultResult) {
    const TvxMessageDlgCreateMethod create = CreateMethodSlot();
    // A fresh dialog object is requested for every message.
    const IvxMessageDlgPtr dialog = create ? create() : nullptr;
    if (!dialog) return defaultResult;
    return dialog->vxMessageDlgEx(title, msg, type, leftButtons, rightButtons, helpCtx, defaultResult);
}

void TvxMessageDlg::vxShowMessage(const std::string& msg) {
    // A single OK button, with mrOk as the default result.
    vxMessageDlg(msg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, mrOk);
}

void TvxMessageDlg::RegisterDefaultCreateMethod(TvxMessageDlgCreateMethod createMethod) {
    CreateMethodSlot() = createMethod;
}

std::string TvxMessageDlg::TypeToTitle(TMsgDlgType type) {
    // mtCustom gets a fixed title, and every other type gets the toolkit's caption for that type.
    return type == TMsgDlgType::mtCustom ? "Application Message" : MsgDlgTypeCaption(type);
}

TConstArray TvxMessageDlg::ButtonsToVarArray(const TMsgDlgButtons& buttons) {
    TConstArray list;
    // Membership is tested in ButtonOrder's order, not the set's own. For example, {mbOK, mbYes}
    // gives four entries: Yes caption, Yes result, OK caption, OK result.
    for (TMsgDlgBtn button : ButtonOrder)
        if (buttons.Contains(button)) {
            list.emplace_back(MsgDlgButtonCaption(button));
            list.emplace_back(int(MsgDlgButtonResult(button)));
        }
    return list;
}

void TvxMessageDlg::FinalizeVarArray(TConstArray& varRecArray) {
    varRecArray.clear();
    // Requests that the freed capacity also be released.
    varRecArray.shrink_to_fit();
}

} // namespace vx
