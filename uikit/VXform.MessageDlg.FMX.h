#pragma once
// The message box's window: an icon for the type, the message, and the button bar, shown modal
// through the kit's modal loop; registered as the message box's window factory at start.

#include "uikit/VX.Forms.FMX.h"
#include "uikit/VX.MessageDlg.h"

#include <vector>

namespace tk {
class TControl;
class TLabel;
class TLayout;
} // namespace tk

namespace vx {

class TvxGlyph;
class TvxScrollBox;
class TvxImageCollection;
class TvxStyledLayout;

class TForm_MessageDlg : public TvxForm {
  public:
    TK_CLASS(TForm_MessageDlg)
    explicit TForm_MessageDlg(tk::TFmxObject* owner);

    TvxStyledLayout* Panel_Buttons = nullptr;
    TvxGlyph* Icon = nullptr;
    tk::TLayout* Panel_Message = nullptr;
    tk::TLayout* Panel_Icon = nullptr;
    tk::TLabel* Label_Msg = nullptr;
    TvxImageCollection* ic_msgdlg = nullptr;
    TvxStyledLayout* Panel_Top = nullptr;
    // Made when the message is too long for the work area: it then holds the label.
    TvxScrollBox* Scroll_Msg = nullptr;

    tk::TMsgDlgType MsgType() const { return FMsgType; }
    // Shows the type's icon; mtCustom keeps the one shown.
    void SetMsgType(tk::TMsgDlgType type);
    tk::TModalResult DefaultResult = tk::mrNone;
    std::string Msg() const;
    void SetMsg(const std::string& msg);
    std::string IconName() const { return FIconName; }

    void SetButtons(const TConstArray& leftButtons, const TConstArray& rightButtons);
    void FitToMessage();
    // Escape with no cancel button acts as the window's close button.
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;

  protected:
    void ScaleChanged() override;

  private:
    void FormShow(tk::TFmxObject* sender);
    void BuildSide(const TConstArray& buttons, tk::TAlignLayout side);
    void ShowIcon(const std::string& name);
    void FitLabel();
    void CentreOnDisplay();
    tk::TRectF WorkArea() const;
    std::vector<tk::TControl*> BarButtons() const;
    void FitButtons();
    void WrapButtons(const std::vector<tk::TControl*>& buttons);
    void ScrollMessage();
    void FitScrolledLabel();

    tk::TMsgDlgType FMsgType = tk::TMsgDlgType::mtConfirmation;
    std::string FIconName;
};

class TvxMessageDlgFmx : public IvxMessageDlg {
  public:
    static IvxMessageDlgPtr CreateMessageDlg();
    tk::TModalResult vxMessageDlgEx(const std::string& title, const std::string& msg, tk::TMsgDlgType type,
                                    const TConstArray& leftButtons, const TConstArray& rightButtons,
                                    int helpCtx, tk::TModalResult defaultResult) override;
};

// Registers the form class and the window factory of the message box.
void InitializeMessageDlgFmx();
void FinalizeMessageDlgFmx();

} // namespace vx
