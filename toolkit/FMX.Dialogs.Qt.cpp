// The file dialogs on Qt's QFileDialog (which needs the QApplication the toolkit makes).

#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Platform.Qt.h"

#include <QFileDialog>
#include <QStringList>

namespace tk {

bool RunQtFileDialog(const TFileDialogRequest& request, std::string& fileName) {
    using namespace qt;
    EnsureGuiApplication();
    QFileDialog dialog(nullptr, ToQString(request.Title), ToQString(request.InitialDir), ToQString(request.QtFilter));
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ToQString(request.DefaultSuffix));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
    if (!request.FileName.empty()) dialog.selectFile(ToQString(request.FileName));
    // Application-modal: Qt blocks the toolkit's windows while it runs.
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    fileName = FromQString(files.first());
    return true;
}

} // namespace tk
