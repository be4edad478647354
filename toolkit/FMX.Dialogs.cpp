/*
 * Implements the message-dialog button set as a bit mask, the captions and modal results of dialog
 * types and buttons, and the open and save file dialogs. Button captions and results come from one
 * table indexed by the TMsgDlgBtn ordinal, so the enum and the table must stay in the same order.
 * Execute builds a TFileDialogRequest from the dialog's properties, translating the filter into
 * Qt's form, and hands it to the test responder if one is set, or to Qt's dialog otherwise.
 * TSaveDialog differs from TOpenDialog only through IsSave, which sets Save and lets
 * ConfirmOverwrite be true.
 */
#include "toolkit/FMX.Dialogs.h"

#include "runtime/Utf.h"

namespace tk {

// ---------------------------------------------------------------- message dialogs

TMsgDlgButtons::TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons)
        *this += b;
}

TMsgDlgButtons& TMsgDlgButtons::operator+=(TMsgDlgBtn button) {
    FBits |= Bit(button);
    return *this;
}

TMsgDlgButtons& TMsgDlgButtons::operator-=(TMsgDlgBtn button) {
    FBits &= ~Bit(button);
    return *this;
}

std::vector<TMsgDlgBtn> TMsgDlgButtons::Members() const {
    std::vector<TMsgDlgBtn> out;
    // Walks every ordinal from mbYes up to mbClose, so mbClose must stay the last enumerator; bits
    // 2 and 3 set give {mbOK, mbCancel}.
    for (int i = 0; i <= int(TMsgDlgBtn::mbClose); ++i)
        if (Contains(TMsgDlgBtn(i))) out.push_back(TMsgDlgBtn(i));
    return out;
}

std::string MsgDlgTypeCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "Warning";
    case TMsgDlgType::mtError:
        return "Error";
    case TMsgDlgType::mtInformation:
        return "Information";
    case TMsgDlgType::mtConfirmation:
        return "Confirm";
    case TMsgDlgType::mtCustom:
        break;
    }
    // mtCustom yields an empty caption.
    return {};
}

namespace {

struct TButtonInfo {
    const char* Caption;
    TModalResult Result;
};

// In TMsgDlgBtn order.
const TButtonInfo ButtonInfos[] = {
    {"Yes", mrYes},
    {"No", mrNo},
    {"OK", mrOk},
    {"Cancel", mrCancel},
    {"Abort", mrAbort},
    {"Retry", mrRetry},
    {"Ignore", mrIgnore},
    {"All", mrAll},
    {"No to All", mrNoToAll},
    {"Yes to &All", mrYesToAll},
    {"Help", mrHelp},
    {"Close", mrClose},
};

} // namespace

std::string MsgDlgButtonCaption(TMsgDlgBtn button) {
    // The ordinal indexes ButtonInfos directly, so the table needs one entry per TMsgDlgBtn, in
    // enum order.
    return ButtonInfos[int(button)].Caption;
}

TModalResult MsgDlgButtonResult(TMsgDlgBtn button) {
    return ButtonInfos[int(button)].Result;
}

// ---------------------------------------------------------------- file dialogs

namespace {

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        // Empty pieces are kept: "a;;b" gives "a", "", "b", and an empty text gives one empty
        // piece. An npos length takes the rest of the text.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// "*.x;*.y" to "*.x *.y", with "*.*" as "*".
std::string PatternsToQt(const std::string& patterns) {
    std::string out;
    for (const std::string& raw : SplitOn(patterns, ';')) {
        const std::string pattern = vx::Trim(raw);
        // Blank pieces are dropped, and a list with none left becomes "*"; " *.txt ; *.* " gives
        // "*.txt *".
        if (pattern.empty()) continue;
        if (!out.empty()) out += ' ';
        out += pattern == "*.*" ? "*" : pattern;
    }
    return out.empty() ? "*" : out;
}

// The description without a pattern list it shows in parentheses at its end.
std::string BareDescription(const std::string& description) {
    const std::string d = vx::Trim(description);
    const size_t open = d.rfind('(');
    // Strips only a trailing parenthesised part, found from the last '(': "Text (*.x)" gives
    // "Text", "Text" stays as it is, and "(*.x)" gives "".
    if (d.empty() || d.back() != ')' || open == std::string::npos) return d;
    return vx::Trim(d.substr(0, open));
}

} // namespace

std::string FilterToQt(const std::string& filter) {
    // A blank filter gives an empty Qt filter.
    if (vx::Trim(filter).empty()) return {};
    const std::vector<std::string> parts = SplitOn(filter, '|');
    std::string out;
    // Even pieces are descriptions and odd pieces their patterns: "Text|*.txt|All|*.*" gives "Text
    // (*.txt);;All (*)".
    for (size_t i = 0; i < parts.size(); i += 2) {
        // A description without its patterns stands for every file.
        const std::string patterns = PatternsToQt(i + 1 < parts.size() ? parts[i + 1] : "*");
        std::string description = BareDescription(parts[i]);
        // With no description the patterns stand in for it: "|*.x" gives "*.x (*.x)".
        if (description.empty()) description = patterns;
        if (!out.empty()) out += ";;";
        out += description + " (" + patterns + ")";
    }
    return out;
}

namespace {

TFileDialogResponder& Responder() {
    // A function-local static, so the responder exists at first use; an empty std::function means
    // no responder is set.
    static TFileDialogResponder responder;
    return responder;
}

} // namespace

void SetFileDialogResponder(TFileDialogResponder responder) {
    Responder() = std::move(responder);
}

// Shows Qt's file dialog (FMX.Dialogs.Qt.cpp).
bool RunQtFileDialog(const TFileDialogRequest& request, std::string& fileName);

const TMetaClass& TOpenDialog::StaticClass() {
    // Registers TOpenDialog's properties by name with their getters and setters; Options is listed
    // as a set carrying the three flag names.
    static const TMetaClass meta = [] {
        TMetaClass m("TOpenDialog", &TFmxObject::StaticClass(),
                     [](TFmxObject* o) { return new TOpenDialog(o); });
        m.AddString<TOpenDialog>("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
        m.AddString<TOpenDialog>("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
        m.AddString<TOpenDialog>("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
        m.AddString<TOpenDialog>("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
        m.AddString<TOpenDialog>("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
        m.AddSet<TOpenDialog, TOpenOptions>("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions,
                                            {"ofOverwritePrompt", "ofFileMustExist", "ofPathMustExist"});
        return m;
    }();
    return meta;
}

const TMetaClass& TSaveDialog::StaticClass() {
    // Names TOpenDialog's metaclass as its parent and registers no properties of its own.
    static const TMetaClass meta("TSaveDialog", &TOpenDialog::StaticClass(),
                                 [](TFmxObject* o) { return new TSaveDialog(o); });
    return meta;
}

TOpenDialog::TOpenDialog(TFmxObject* owner) : TFmxObject(owner) {}

TFileDialogRequest TOpenDialog::Request() const {
    TFileDialogRequest r;
    r.Save = IsSave();
    r.Title = FTitle;
    r.QtFilter = FilterToQt(FFilter);
    // Drops one leading dot: ".txt" gives "txt", while "txt" and "" stay as they are.
    r.DefaultSuffix = !FDefaultExt.empty() && FDefaultExt[0] == '.' ? FDefaultExt.substr(1) : FDefaultExt;
    r.FileName = FFileName;
    r.InitialDir = FInitialDir;
    // Open dialogs never ask to confirm an overwrite, even with ofOverwritePrompt set.
    r.ConfirmOverwrite = IsSave() && (FOptions & ofOverwritePrompt);
    return r;
}

bool TOpenDialog::Execute() {
    const TFileDialogRequest request = Request();
    std::string chosen;
    // A set responder takes precedence over Qt's dialog.
    const bool accepted = Responder() ? Responder()(request, chosen) : RunQtFileDialog(request, chosen);
    // On a cancel, FileName keeps its previous value.
    if (accepted) FFileName = chosen;
    return accepted;
}

} // namespace tk
