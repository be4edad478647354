// The file dialogs on Qt's QFileDialog (which needs the QApplication the toolkit makes).

#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Platform.Qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QPalette>
#include <QStringList>
#include <QStyle>

namespace tk {

namespace {

// The wish lives in a function-local static, so SetPlatformAppearance can record it before any
// QApplication exists and ApplyAppearance reads the same flag later.
bool& WantDarkAppearance() {
    static bool dark = false;
    return dark;
}

// Qt's widgets in the colours of the dark interface: the window's grounds, its text and highlight.
QPalette DarkPalette() {
    using namespace qt;
    QPalette p;
    // Each role gets its normal colour in every group first, then the Disabled group is
    // overwritten; in the other order the All call would replace the disabled colour.
    const auto set = [&p](QPalette::ColorRole role, TAlphaColor normal, TAlphaColor disabled) {
        p.setColor(QPalette::All, role, ToQColor(normal));
        p.setColor(QPalette::Disabled, role, ToQColor(disabled));
    };
    set(QPalette::Window, 0xFF363636, 0xFF363636);
    set(QPalette::WindowText, 0xFFE0E0E0, 0xFF7A7A7A);
    set(QPalette::Base, 0xFF2C2C2C, 0xFF303030);
    set(QPalette::AlternateBase, 0xFF323232, 0xFF323232);
    set(QPalette::Text, 0xFFE0E0E0, 0xFF7A7A7A);
    set(QPalette::PlaceholderText, 0xFF8A8A8A, 0xFF6A6A6A);
    set(QPalette::Button, 0xFF3C3C3C, 0xFF333333);
    set(QPalette::ButtonText, 0xFFE0E0E0, 0xFF7A7A7A);
    set(QPalette::BrightText, 0xFFFFFFFF, 0xFFFFFFFF);
    set(QPalette::Highlight, 0xFF395792, 0xFF4A4A4A);
    set(QPalette::HighlightedText, 0xFFFFFFFF, 0xFF9A9A9A);
    set(QPalette::ToolTipBase, 0xFF2C2C2C, 0xFF2C2C2C);
    set(QPalette::ToolTipText, 0xFFE0E0E0, 0xFFE0E0E0);
    set(QPalette::Link, 0xFF6F9BE0, 0xFF6A6A6A);
    set(QPalette::Light, 0xFF4A4A4A, 0xFF4A4A4A);
    set(QPalette::Midlight, 0xFF424242, 0xFF424242);
    set(QPalette::Mid, 0xFF2A2A2A, 0xFF2A2A2A);
    set(QPalette::Dark, 0xFF202020, 0xFF202020);
    set(QPalette::Shadow, 0xFF141414, 0xFF141414);
    return p;
}

void ApplyAppearance() {
    // With no application there is no palette to set, and only the stored wish remains.
    if (!qApp) return;
    // The light look is the current Qt style's standard palette rather than a fixed set of
    // colours.
    QApplication::setPalette(WantDarkAppearance() ? DarkPalette() : QApplication::style()->standardPalette());
}

} // namespace

void SetPlatformAppearance(bool dark) {
    WantDarkAppearance() = dark;
    // A light look needs no application yet (a new one starts light); a dark one makes it.
    if (dark) qt::EnsureGuiApplication();
    ApplyAppearance();
}

bool PlatformAppearanceDark() {
    qt::EnsureGuiApplication();
    // A Window colour with lightness under 128 (of 255) counts as dark: DarkPalette's 0xFF363636
    // has lightness 54, so this answers true after SetPlatformAppearance(true).
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

void CancelFileDialogs() {
    // Without an application there can be no open dialog, and topLevelWidgets is never asked.
    if (!QApplication::instance()) return;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

bool RunQtFileDialog(const TFileDialogRequest& request, std::string& fileName) {
    using namespace qt;
    EnsureGuiApplication();
    QFileDialog dialog(nullptr, ToQString(request.Title), ToQString(request.InitialDir),
                       ToQString(request.QtFilter));
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ToQString(request.DefaultSuffix));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
    if (!request.FileName.empty()) dialog.selectFile(ToQString(request.FileName));
    // Application-modal: Qt blocks the toolkit's windows while it runs.
    dialog.setWindowModality(Qt::ApplicationModal);
    // On cancel or reject, fileName keeps whatever the caller passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    // Only the first selected file is taken.
    fileName = FromQString(files.first());
    return true;
}

} // namespace tk
