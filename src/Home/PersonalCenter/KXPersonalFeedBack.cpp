/*
 * Fills the shell page's panel with a title, a QR code picture and a note, all placed at fixed
 * heights. The picture's address comes from the defaults and is read once, during construction, so
 * a later change shows only on a newly built page.
 */
#include "Home/PersonalCenter/KXPersonalFeedBack.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>

KXPersonalFeedBack::KXPersonalFeedBack(QWidget* parent)
    : KXPersonalShellPage(QStringLiteral("联系客服"), QColor(0, 0, 0, 51), QColor(252, 252, 252), parent) {
    setObjectName(QStringLiteral("KXPersonalFeedBack"));
    // The 380 points have to hold the fixed rows below: the code spans 76 to 256 and the note 272
    // to 308.
    Layout::anchor(m_centerBg).top(50).left(0).right(0).height(380);
    m_centerBg->radius = 4;

    auto* title = new KXLabel(QStringLiteral("扫码加入用户交流群"), m_centerBg);
    title->setFont(boldSystemFontOfSize(15));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(title).top(36).left(20).right(20).height(22);

    m_QQERCodeImgView = new KXLabel(m_centerBg);
    m_QQERCodeImgView->setObjectName(QStringLiteral("QQERCodeImgView"));
    // Whatever the pixmap's own size, it is stretched to the 180 by 180 label.
    m_QQERCodeImgView->setScaledContents(true);
    Layout::anchor(m_QQERCodeImgView).top(76).size(180, 180).centerX();

    auto* note = new KXLabel(QStringLiteral("反馈问题、获取字体资讯，客服在线为您解答"), m_centerBg);
    note->setFont(systemFontOfSize(12));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    Layout::anchor(note).top(272).left(24).right(24).height(36);

    const QPixmap placeholder = KXImages::pixmap(QString::fromLatin1(kPlaceholderImage), {180, 180});
    const QString address = UserDefaults::standard().string(KXDefaultsKey::qq_group);
    // Without a stored address nothing is requested and the placeholder stays; otherwise it is
    // handed to the loader along with the address.
    if (address.isEmpty())
        m_QQERCodeImgView->setPixmap(placeholder);
    else
        KXShownPicture::load(m_QQERCodeImgView, QUrl(address), QSize(180, 180),
                             KXShownPicture::Shape::Stretch, placeholder, {}, true);
}
