#pragma once
// The kit's modal message box: a message, a type that picks the title and the icon, a row of
// buttons and the modal result of the one pressed. It knows no window: the window comes from the
// create method registered at program start; without one every call answers its default result.

#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Forms.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vx {

// A button list: caption (string) then modal result (integer), one pair per button.
using TVarRec = std::variant<std::string, int>;
using TConstArray = std::vector<TVarRec>;

class IvxMessageDlg {
  public:
    virtual ~IvxMessageDlg() = default;
    virtual tk::TModalResult vxMessageDlgEx(const std::string& title, const std::string& msg,
                                            tk::TMsgDlgType type, const TConstArray& leftButtons,
                                            const TConstArray& rightButtons, int helpCtx,
                                            tk::TModalResult defaultResult) = 0;
};
using IvxMessageDlgPtr = std::shared_ptr<IvxMessageDlg>;
using TvxMessageDlgCreateMethod = IvxMessageDlgPtr (*)();

class TvxMessageDlg {
  public:
    static tk::TModalResult vxMessageDlg(const std::string& msg, tk::TMsgDlgType type,
                                         const tk::TMsgDlgButtons& buttons, int helpCtx,
                                         tk::TModalResult defaultResult);
    static tk::TModalResult vxMessageDlgEx(const std::string& title, const std::string& msg,
                                           tk::TMsgDlgType type, const TConstArray& leftButtons,
                                           const TConstArray& rightButtons, int helpCtx,
                                           tk::TModalResult defaultResult);
    static void vxShowMessage(const std::string& msg);
    // The last registration wins; nullptr unregisters.
    static void RegisterDefaultCreateMethod(TvxMessageDlgCreateMethod createMethod);
    static std::string TypeToTitle(tk::TMsgDlgType type);
    // One pair per member, always in the order Yes, No, OK, Cancel, All, Yes to All, No to All,
    // Abort, Retry, Ignore, Close; Help yields none.
    static TConstArray ButtonsToVarArray(const tk::TMsgDlgButtons& buttons);
    static void FinalizeVarArray(TConstArray& varRecArray);
};

} // namespace vx
