#include "Home/PersonalCenter/KXPersonalChangePwd.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"

#include <QLabel>
#include <QLineEdit>

namespace {
const QColor kPage(245, 245, 245);
const QColor kHeader(237, 237, 237);
}  // namespace

KXPersonalChangePwd::KXPersonalChangePwd(QWidget* parent)
    : KXPersonalShellPage(QStringLiteral("修改密码"), kPage, kHeader, parent) {
    setObjectName(QStringLiteral("KXPersonalChangePwd"));
    const QStringList placeholders{QStringLiteral("请输入原密码"), QStringLiteral("请输入新密码"),
                                   QStringLiteral("请再次输入新密码")};
    int top = 30;
    for (const QString& placeholder : placeholders) {
        auto* field = new QLineEdit(m_centerBg);
        field->setPlaceholderText(placeholder);
        field->setEchoMode(QLineEdit::Password);
        field->setFont(systemFontOfSize(13));
        Layout::anchor(field).top(top).left(24).right(24).height(34);
        top += 50;
    }
    m_saveBtn = new KXBaseButton(m_centerBg);
    m_saveBtn->setObjectName(QStringLiteral("saveBtn"));
    m_saveBtn->setTitle(QStringLiteral("保存"));
    m_saveBtn->setNormalBgColor(QColor(255, 217, 174));
    m_saveBtn->setLayerCornerRadius(4);
    m_saveBtn->setTitleColor(QColor(102, 51, 0), 14);
    connect(m_saveBtn, &QAbstractButton::clicked, this, [this] { saveBtnClick(); });
    Layout::anchor(m_saveBtn).top(top + 10).size(160, 36).centerX();
}

void KXPersonalChangePwd::saveBtnClick() {}
