#pragma once
// Standard dialogs: the message-dialog types, buttons and their standard captions, and the open and
// save file dialogs (on Qt's file dialog, answerable by a test responder without a window).

#include "toolkit/FMX.Forms.h"

#include <functional>
#include <string>
#include <vector>

namespace tk {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};

// A set of buttons, one bit per TMsgDlgBtn ordinal.
class TMsgDlgButtons {
  public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons);
    bool Contains(TMsgDlgBtn button) const { return (FBits & Bit(button)) != 0; }
    TMsgDlgButtons& operator+=(TMsgDlgBtn button);
    TMsgDlgButtons& operator-=(TMsgDlgBtn button);
    bool Empty() const { return FBits == 0; }
    // The members in ordinal order.
    std::vector<TMsgDlgBtn> Members() const;
    bool operator==(const TMsgDlgButtons&) const = default;

  private:
    static uint32_t Bit(TMsgDlgBtn button) { return uint32_t(1) << int(button); }
    uint32_t FBits = 0;
};

// "Warning", "Error", "Information", "Confirm"; empty for mtCustom.
std::string MsgDlgTypeCaption(TMsgDlgType type);
// "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to All", "Yes to &All", "Help",
// "Close".
std::string MsgDlgButtonCaption(TMsgDlgBtn button);
// The modal result a button answers (mbHelp: mrHelp).
TModalResult MsgDlgButtonResult(TMsgDlgBtn button);

// ---------------------------------------------------------------- file dialogs

enum TOpenOptionFlag : uint32_t { ofOverwritePrompt = 1, ofFileMustExist = 2, ofPathMustExist = 4 };
using TOpenOptions = uint32_t;

// What a file dialog asks, in Qt's terms, as the responder of a test sees it.
struct TFileDialogRequest {
    bool Save = false;
    std::string Title;
    std::string QtFilter;      // "Text (*.x);;All Files (*)"
    std::string DefaultSuffix; // the default extension without its dot
    std::string FileName;      // the proposed name
    std::string InitialDir;
    bool ConfirmOverwrite = false;
};
// Answers a file dialog instead of the user: true with the chosen name, false for a cancel.
using TFileDialogResponder = std::function<bool(const TFileDialogRequest& request, std::string& fileName)>;
// Tests answer the dialogs without a window; nullptr shows Qt's dialog again.
void SetFileDialogResponder(TFileDialogResponder responder);

// Cancels the file dialogs that are open, as their Cancel buttons do: the program is asked to end.
void CancelFileDialogs();

// The platform's own windows (the file dialogs) in a dark or a light look, as the interface is.
void SetPlatformAppearance(bool dark);
// Read back from the palette those windows use.
bool PlatformAppearanceDark();

// "Text (*.x)|*.x|All Files (*.*)|*.*" to "Text (*.x);;All Files (*)": descriptions and pattern
// lists in pairs, several patterns separated by ';', "*.*" meaning every file.
std::string FilterToQt(const std::string& filter);

class TOpenDialog : public TFmxObject {
  public:
    TK_CLASS(TOpenDialog)
    explicit TOpenDialog(TFmxObject* owner);
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    std::string Filter() const { return FFilter; }
    void SetFilter(const std::string& v) { FFilter = v; }
    std::string FileName() const { return FFileName; }
    void SetFileName(const std::string& v) { FFileName = v; }
    std::string DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& v) { FDefaultExt = v; }
    std::string InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& v) { FInitialDir = v; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions v) { FOptions = v; }
    // Shows the dialog modally; true with FileName set when the user chose a file.
    bool Execute();

  protected:
    virtual bool IsSave() const { return false; }
    TFileDialogRequest Request() const;

  private:
    std::string FTitle, FFilter, FFileName, FDefaultExt, FInitialDir;
    TOpenOptions FOptions = 0;
};

class TSaveDialog : public TOpenDialog {
  public:
    TK_CLASS(TSaveDialog)
    using TOpenDialog::TOpenDialog;

  protected:
    bool IsSave() const override { return true; }
};

} // namespace tk
