#include "UPDateAPP/KXUpdateCenterWindows.h"

#include "UPDateAPP/KXUPDateCenterVC.h"

KXUpdateCenterWindows::KXUpdateCenterWindows(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXUpdateCenterWindows"));
    // A desktop title bar draws its own title: the program's name stands there.
    setWindowTitle(QStringLiteral("Velvo"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(600, 410);
    m_content = new KXUPDateCenterVC(this);
    m_content->setGeometry(rect());
    setFixedSize(600, 410);
}
