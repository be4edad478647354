#include "uikit/VXform.MessageDlg.FMX.h"

#include "uikit/VX.ImageList.h"
#include "uikit/VX.SVGImage.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"
#include "uikit/VXctrl.ScrollBox.FMX.h"

#include "runtime/Exceptions.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.Menus.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vx {

extern const char* const MessageDlgLayout;
extern const char* const MessageDlgErrorSvg;
extern const char* const MessageDlgInformationSvg;
extern const char* const MessageDlgWarningSvg;
extern const char* const MessageDlgQuestionSvg;

using namespace tk;

namespace {

constexpr float ButtonGap = 6, ButtonHeight = 25;
// The window manager's title bar and borders around the client area, kept free within the work area.
constexpr float FrameAllowance = 40;

template <class T> T* FindPart(TFmxObject& form, const std::string& name) {
    auto* part = dynamic_cast<T*>(form.FindComponent(name));
    if (!part) throw Exception("The message dialog's layout has no " + name);
    return part;
}

TvxImageCollection* MakeIcons(TFmxObject* owner) {
    auto* icons = new TvxImageCollection(owner);
    const std::pair<const char*, const char*> images[] = {{"error", MessageDlgErrorSvg},
                                                          {"information", MessageDlgInformationSvg},
                                                          {"warning", MessageDlgWarningSvg},
                                                          {"question", MessageDlgQuestionSvg}};
    for (const auto& [name, text] : images) {
        TvxSVGImage svg;
        svg.SetSVG(text);
        icons->Items().Add(&svg)->SetName(name);
    }
    return icons;
}

} // namespace

const TMetaClass& TForm_MessageDlg::StaticClass() {
    static const TMetaClass meta("TForm_MessageDlg", &TvxForm::StaticClass());
    return meta;
}

TForm_MessageDlg::TForm_MessageDlg(TFmxObject* owner) : TvxForm(owner) {
    EventHandlers().Register("FormShow", this, &TForm_MessageDlg::FormShow);
    LoadLayout(MessageDlgLayout);
    Panel_Buttons = FindPart<TvxStyledLayout>(*this, "Panel_Buttons");
    Icon = FindPart<TvxGlyph>(*this, "Icon");
    Panel_Message = FindPart<TLayout>(*this, "Panel_Message");
    Panel_Icon = FindPart<TLayout>(*this, "Panel_Icon");
    Label_Msg = FindPart<TLabel>(*this, "Label_Msg");
    Panel_Top = FindPart<TvxStyledLayout>(*this, "Panel_Top");
    // Unnamed: a name would have to be unique among the registered collections, and a message box
    // may open over another.
    ic_msgdlg = MakeIcons(this);
    ShowIcon("question");
}

void TForm_MessageDlg::SetMsgType(TMsgDlgType type) {
    // In the order of TMsgDlgType; mtCustom keeps the icon shown.
    static const char* const icons[] = {"warning", "error", "information", "question", nullptr};
    FMsgType = type;
    if (const char* icon = icons[int(type)]) ShowIcon(icon);
}

// The picture drawn at the icon's size in device pixels, so it stays crisp at any window scale.
void TForm_MessageDlg::ShowIcon(const std::string& name) {
    FIconName = name;
    TvxSVGImage* svg = ic_msgdlg->GetSVG(name);
    if (!svg) return;
    const float scale = WindowScale();
    TBitmap picture;
    svg->RenderToBitmap(picture, int(std::lround(Icon->Width() * scale)),
                        int(std::lround(Icon->Height() * scale)), true);
    Icon->SetBitmap(&picture);
}

void TForm_MessageDlg::ScaleChanged() {
    TvxForm::ScaleChanged();
    ShowIcon(FIconName);
}

std::string TForm_MessageDlg::Msg() const {
    return Label_Msg->Text();
}

void TForm_MessageDlg::SetMsg(const std::string& msg) {
    Label_Msg->SetText(msg);
}

void TForm_MessageDlg::SetButtons(const TConstArray& leftButtons, const TConstArray& rightButtons) {
    BuildSide(leftButtons, TAlignLayout::Left);
    BuildSide(rightButtons, TAlignLayout::Right);
}

void TForm_MessageDlg::BuildSide(const TConstArray& buttons, TAlignLayout side) {
    const std::vector<TControl*> old = Panel_Buttons->Controls();
    for (TControl* control : old)
        if (control->Align() == side) delete control;
    float widest = 0;
    // Filled from the last pair: each new right-aligned button goes left of the ones placed.
    for (size_t pair = buttons.size() / 2; pair-- > 0;) {
        const auto* caption = std::get_if<std::string>(&buttons[2 * pair]);
        const auto* result = std::get_if<int>(&buttons[2 * pair + 1]);
        if (!caption || !result) throw Exception("A button list holds a caption, then a modal result");
        auto* button = new TvxButton(this);
        button->SetParent(Panel_Buttons);
        button->SetBounds(0, 0, 80, 25);
        // A mnemonic marker is not drawn ("&&" draws one "&").
        button->SetText(FilterMenuItemText(*caption));
        button->SetTag(*result);
        button->SetModalResult(*result);
        button->SetDefault(*result == DefaultResult);
        button->SetCancel(*result == mrCancel);
        if (button->Default()) SetActiveControl(button);
        button->Margins()->SetLeft(side == TAlignLayout::Left ? 0 : 6);
        button->Margins()->SetRight(side == TAlignLayout::Left ? 6 : 0);
        button->SetAlign(side);
        const float textWidth =
            MeasureText(button->Text(), *button->TextSettings()->Font(), TRectF(), false).Width();
        button->SetWidth(std::max(button->Width(), textWidth + 20));
        widest = std::max(widest, button->Width());
    }
    for (TControl* control : Panel_Buttons->Controls())
        if (control->Align() == side) control->SetWidth(widest);
}

void TForm_MessageDlg::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    const bool escape = key == vk::Escape && !(shift & (ssShift | ssCtrl | ssAlt));
    TObjectGuard self(this);
    TvxForm::KeyDown(key, keyChar, shift);
    if (self.Alive() && escape && ModalResult() == mrNone) Close();
}

// Without a main form there is no owner to centre on: the form centres itself on the display.
// Either way the whole window stays inside the work area.
void TForm_MessageDlg::FormShow(TFmxObject*) {
    FitToMessage();
    if (!Application().MainForm()) CentreOnDisplay();
    CheckFitInMonitorWorkArea();
}

TRectF TForm_MessageDlg::WorkArea() const {
    return TScreen::DisplayFromPoint(BoundsF().CenterPoint()).WorkArea;
}

// Grows the form to the message and its buttons, never shrinks it, and never past the work area: a
// longer message scrolls. Done once before the window shows as well: a size change while the native
// window maps fights with the size the window reports back.
void TForm_MessageDlg::FitToMessage() {
    Realign();
    // The room the layout gives the message (and its icon) before rows of buttons take their share.
    const float messageRoom = Panel_Message->Height();
    FitButtons();
    Realign();
    FitLabel();
    const float needed =
        std::max(Label_Msg->Height() + Label_Msg->TextSettings()->Font()->Size(), messageRoom);
    const float highest = std::floor(WorkArea().Height() - FrameAllowance);
    float height = std::round(ClientHeight() + needed - Panel_Message->Height());
    if (height > highest) {
        height = std::max(ClientHeight(), highest);
        ScrollMessage();
    }
    if (height != ClientHeight()) SetClientHeight(height);
    if (Scroll_Msg) FitScrolledLabel();
}

// The buttons in reading order: by row, then from the left.
std::vector<TControl*> TForm_MessageDlg::BarButtons() const {
    std::vector<TControl*> buttons;
    for (TControl* c : Panel_Buttons->Controls())
        if (dynamic_cast<TvxButton*>(c)) buttons.push_back(c);
    std::stable_sort(buttons.begin(), buttons.end(), [](const TControl* a, const TControl* b) {
        const TPointF pa = a->Position()->Point(), pb = b->Position()->Point();
        return pa.Y != pb.Y ? pa.Y < pb.Y : pa.X < pb.X;
    });
    return buttons;
}

// Every button stays reachable: the form widens up to the work area for one row of them; beyond
// that they wrap into rows, each ending at the right edge, in reading order.
void TForm_MessageDlg::FitButtons() {
    Realign();
    const std::vector<TControl*> buttons = BarButtons();
    if (buttons.empty()) return;
    const TBounds& padding = *Panel_Buttons->Padding();
    float row = padding.Left() + padding.Right();
    for (TControl* b : buttons)
        row += b->Width() + ButtonGap;
    const float widest = std::floor(WorkArea().Width() - FrameAllowance);
    if (row > ClientWidth()) SetClientWidth(std::max(ClientWidth(), std::min(std::ceil(row), widest)));
    if (row <= ClientWidth() && buttons.front()->Align() != TAlignLayout::None) return;
    WrapButtons(buttons);
}

void TForm_MessageDlg::WrapButtons(const std::vector<TControl*>& buttons) {
    const TBounds& padding = *Panel_Buttons->Padding();
    const float room = ClientWidth() - padding.Left() - padding.Right();
    std::vector<std::vector<TControl*>> rows(1);
    float used = 0;
    for (TControl* b : buttons) {
        b->SetAlign(TAlignLayout::None);
        b->SetWidth(std::min(b->Width(), room));
        const float width = b->Width() + (rows.back().empty() ? 0 : ButtonGap);
        if (!rows.back().empty() && used + width > room) {
            rows.emplace_back();
            used = 0;
        }
        used += rows.back().empty() ? b->Width() : width;
        rows.back().push_back(b);
    }
    float top = padding.Top();
    for (const std::vector<TControl*>& line : rows) {
        float right = ClientWidth() - padding.Right();
        for (auto it = line.rbegin(); it != line.rend(); ++it) {
            (*it)->SetBounds(right - (*it)->Width(), top, (*it)->Width(), ButtonHeight);
            right -= (*it)->Width() + ButtonGap;
        }
        top += ButtonHeight + ButtonGap;
    }
    Panel_Buttons->SetHeight(top - ButtonGap + padding.Bottom());
}

// A message taller than the work area allows scrolls inside the message panel.
void TForm_MessageDlg::ScrollMessage() {
    if (Scroll_Msg) return;
    Scroll_Msg = new TvxScrollBox(this);
    Scroll_Msg->SetParent(Panel_Message);
    Scroll_Msg->SetAlign(TAlignLayout::Client);
    Label_Msg->SetAlign(TAlignLayout::None);
    Label_Msg->SetParent(Scroll_Msg);
}

// The label wraps to the room left of the scroll bar and takes its text's height.
void TForm_MessageDlg::FitScrolledLabel() {
    Realign();
    Scroll_Msg->ApplyStyleLookup();
    Label_Msg->SetBounds(0, 0, std::max(0.0f, Scroll_Msg->Width() - TScrollBox::BarSize),
                         Label_Msg->Height());
    FitLabel();
    Scroll_Msg->UpdateContent();
}

// The label keeps the style's text settings (its colours follow the interface colour): the style's
// text object wraps, and the label takes the height of the wrapped text.
void TForm_MessageDlg::FitLabel() {
    Label_Msg->ApplyStyleLookup();
    TText* text = nullptr;
    if (!Label_Msg->FindStyleResource("text", text)) return;
    text->TextSettings()->SetWordWrap(true);
    const TRectF box = MeasureText(Label_Msg->Text(), *text->TextSettings()->Font(),
                                   TRectF(0, 0, Label_Msg->Width(), 0), true);
    Label_Msg->SetHeight(std::ceil(box.Height()));
}

void TForm_MessageDlg::CentreOnDisplay() {
    const TRectF area = TScreen::WorkAreaRect(TPointF(0, 0));
    SetPosition(TFormPosition::Designed);
    SetBoundsF(std::round(area.Left + (area.Width() - ClientWidth()) / 2),
               std::round(area.Top + (area.Height() - ClientHeight()) / 2), ClientWidth(), ClientHeight());
}

IvxMessageDlgPtr TvxMessageDlgFmx::CreateMessageDlg() {
    return std::make_shared<TvxMessageDlgFmx>();
}

TModalResult TvxMessageDlgFmx::vxMessageDlgEx(const std::string& title, const std::string& msg,
                                              TMsgDlgType type, const TConstArray& leftButtons,
                                              const TConstArray& rightButtons, int,
                                              TModalResult defaultResult) {
    auto* form = new TForm_MessageDlg(TScreen::ActiveForm());
    // Freed on every way out, unless its owner freed it during the run.
    TObjectGuard alive(form);
    struct TFree {
        TObjectGuard& Alive;
        TForm_MessageDlg* Form;
        ~TFree() {
            if (Alive.Alive()) delete Form;
        }
    } freeForm{alive, form};
    form->SetCaption(title);
    form->SetMsg(msg);
    form->SetMsgType(type);
    form->DefaultResult = defaultResult;
    form->SetButtons(leftButtons, rightButtons);
    if (!Application().MainForm()) form->SetPosition(TFormPosition::Designed);
    form->FitToMessage();
    return form->ShowModal();
}

void InitializeMessageDlgFmx() {
    RegisterFmxClass(TForm_MessageDlg::StaticClass());
    TvxMessageDlg::RegisterDefaultCreateMethod(&TvxMessageDlgFmx::CreateMessageDlg);
}

void FinalizeMessageDlgFmx() {
    TvxMessageDlg::RegisterDefaultCreateMethod(nullptr);
}

} // namespace vx
