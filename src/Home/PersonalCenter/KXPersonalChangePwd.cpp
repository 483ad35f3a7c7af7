/*
 * Stacks three masked password fields on the shell page's centre panel and puts the save button
 * below them.
 */
#include "Home/PersonalCenter/KXPersonalChangePwd.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"

#include <QLabel>
#include <QLineEdit>

KXPersonalChangePwd::KXPersonalChangePwd(QWidget* parent)
    : KXPersonalShellPage(QStringLiteral("修改密码"), kGreyPage, kGreyHeader, parent) {
    setObjectName(QStringLiteral("KXPersonalChangePwd"));
    const QStringList placeholders{QStringLiteral("请输入原密码"), QStringLiteral("请输入新密码"),
                                   QStringLiteral("请再次输入新密码")};
    // Each field is 34 high and starts 50 below the one before, at 30, 80 and 130, which leaves
    // gaps of 16. The loop ends with top at 180, so the button lands at 190; another placeholder
    // would push it down by 50.
    int top = 30;
    for (const QString& placeholder : placeholders) {
        auto* field = new QLineEdit(m_centerBg);
        field->setPlaceholderText(placeholder);
        field->setEchoMode(QLineEdit::Password);
        field->setFont(systemFontOfSize(13));
        Layout::anchor(field).top(top).left(24).right(24).height(34);
        top += 50;
    }
    m_saveBtn = addPanelButton(QStringLiteral("saveBtn"), QStringLiteral("保存"), top + 10,
                               [this] { saveBtnClick(); });
}

void KXPersonalChangePwd::saveBtnClick() {}
