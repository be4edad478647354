// The popup's Qt side: where the mouse pointer is on the screen.

#include "toolkit/FMX.Platform.Qt.h"
#include "toolkit/FMX.Popup.h"

#include <QCursor>

namespace tk {

TPointF MouseScreenPos() {
    qt::EnsureGuiApplication();
    const QPoint p = QCursor::pos();
    return TPointF(float(p.x()), float(p.y()));
}

} // namespace tk
