/*
 * Shows the update content in one window per process and gives the screen back when it ends.
 * showShared hides the caller's window and remembers it; when the program hides the update window,
 * hideEvent emits orderedOut, whose handler shows the remembered window again unless a relaunch is
 * under way. It then deletes the update window, which clears the shared pointer for the next call.
 */
#include "UPDateAPP/KXUPDateCenterWC.h"

#include "Platform/UI/Windows/OwnedWindow.h"
#include "Platform/UI/Windows/WindowCentring.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "UPDateAPP/KXUPDateCenterVC.h"

#include <QGuiApplication>
#include <QHideEvent>

KXUPDateCenterWC::KXUPDateCenterWC(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXUPDateCenterWC"));
    setWindowTitle(QStringLiteral("Velvo"));
    setWindowFlags(kOwnedWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(KXUPDateCenterVC::kWidth, KXUPDateCenterVC::kHeight);
    m_content = new KXUPDateCenterVC(this);
    m_content->setGeometry(rect());
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("更新错误"));
}

KXUPDateCenterWC* KXUPDateCenterWC::showShared(QWidget* windowToHide, const QVariantMap& info) {
    static QPointer<KXUPDateCenterWC> shared;
    if (!shared) {
        auto* update = new KXUPDateCenterWC;
        connect(update, &KXUPDateCenterWC::orderedOut, update, [update] {
            if (update->m_hidden && !KXGlobalDataBase::sharedKXGlobalDataBase().isReopen())
                update->m_hidden->show();
            update->deleteLater();
        });
        shared = update;
    }
    if (!info.isEmpty()) shared->setInfo(info);
    // A call without a visible window leaves m_hidden as it was, so one hidden by an earlier call
    // still comes back.
    if (windowToHide && windowToHide != shared && windowToHide->isVisible()) {
        shared->m_hidden = windowToHide;
        windowToHide->hide();
    }
    shared->showCentred();
    return shared;
}

void KXUPDateCenterWC::setInfo(const QVariantMap& info) {
    m_content->setInfo(info);
}

void KXUPDateCenterWC::showCentred() {
    showWindowCentred(this, screen() ? screen() : QGuiApplication::primaryScreen());
}

void KXUPDateCenterWC::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system and does not end the update.
    if (!event->spontaneous()) Q_EMIT orderedOut();
}
