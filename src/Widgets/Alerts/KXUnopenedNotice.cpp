#include "Widgets/Alerts/KXUnopenedNotice.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"

#include <QLabel>
#include <QPointer>

namespace KXUnopenedNotice {

KXBaseAlertCheckView* show(QWidget* page, Kind kind, const QString& address) {
    QWidget* host = page->parentWidget() ? page->parentWidget() : page;
    const QString why = kind == Kind::Folder ? QStringLiteral("没有可打开此文件夹的程序，请复制路径")
                                             : QStringLiteral("没有可打开此链接的程序，请复制地址");
    auto* notice = new KXBaseAlertCheckView(why, QString(), QStringLiteral("确定"), false, host);
    notice->setObjectName(QStringLiteral("unopenedNotice"));
    QLabel* text = notice->contentLabel2();
    // The address may come from the service: shown as typed, never as markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(address);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Layout::pinEdges(notice);
    notice->show();
    notice->raise();
    return notice;
}

std::function<void()> over(QWidget* page, Kind kind, const QString& address) {
    return Dispatch::bound(page, [page, kind, address] { show(page, kind, address); });
}

}  // namespace KXUnopenedNotice
