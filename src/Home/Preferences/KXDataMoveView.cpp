/*
 * Covers the host while the old client's fonts are copied, then signs in with the old account's
 * name and password. Construction alone starts the work: setUPMover() reads the old file, hands
 * the copying to a worker and gets back progress and a final result through callbacks bound to
 * this view. The final callback leads to signIn(), whose success and failure paths both remove the
 * overlay. Without a user name in the old file, neither copying nor sign-in takes place.
 */
#include "Home/Preferences/KXDataMoveView.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataMove/KXDataMover.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UPDateAPP/KXUpdateGradientView.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Toast/KXToast.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

const QString kModule = QStringLiteral("数据迁移错误");

}  // namespace

KXDataMoveView* KXDataMoveView::moveData(QWidget* host) {
    // No overlay is created without a host or when the check fails, so callers must expect null.
    if (!host || !KXDataMover::moveDataCheck()) return nullptr;
    auto* view = new KXDataMoveView(host);
    Layout::pinEdges(view);
    view->show();
    view->raise();
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(kModule);
    return view;
}

KXDataMoveView::KXDataMoveView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXDataMoveView"));
    m_centerBg = new KXBaseView(this);
    Layout::anchor(m_centerBg).center().size(300, 140);
    m_titleLabel = new KXLabel(QStringLiteral("正在迁移旧版本的字体，请稍候…"), m_centerBg);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(systemFontOfSize(14));
    Layout::anchor(m_titleLabel).left(20).right(20).top(38).height(22);
    m_progressBg = new KXUpdateProgressTrack(m_centerBg);
    Layout::anchor(m_progressBg).centerX().top(82).size(kFullBar, 10);
    setUPUI();
    // Comes after the widgets are built, because the callbacks it sets up move the bar.
    setUPMover();
}

int KXDataMoveView::progressWidth() const {
    return m_progressBg->fillWidth();
}

void KXDataMoveView::setUPUI() {
    setLayerBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.2));
    m_centerBg->setLayerBackgroundColor(Qt::white);
    m_centerBg->setLayerCornerRadius(4);
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
}

void KXDataMoveView::paintEvent(QPaintEvent* event) {
    KXBaseView::paintEvent(event);
    // The card's border, a 1-point line in (222, 222, 222) around it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Child widgets paint over their parent, so the line has to lie outside the card to be seen.
    // Growing the 300 x 140 card by 0.5 on each side centres the 1-wide pen on a 301 x 141
    // outline, which covers just the ring around the card; the radius grows likewise from 4 to
    // 4.5.
    p.setPen(QPen(QColor(222, 222, 222), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(m_centerBg->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 4.5, 4.5);
}

void KXDataMoveView::setUPMover() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(kModule);
    const std::optional<QVariantMap> old = KXDataMover::readOldLocalFile();
    const QString name = old ? Json::toText(old->value(QStringLiteral("user"))) : QString();
    // A missing old file and one without a user name end up here alike. Removal is passed to
    // Dispatch::onMain because this still runs in the constructor: a hide() done now would be
    // undone by the show() in moveData().
    if (name.isEmpty()) {
        // Nothing to take over; the overlay goes at once.
        Dispatch::onMain(this, [this] { removeFromSuperview(); });
        return;
    }
    const QString password = Json::toText(old->value(QStringLiteral("pass")));
    auto progress = Dispatch::bound(this, [this](int done, int total) {
        // Integer arithmetic rounds down: 3 of 8 files give 3 * 220 / 8 = 82. A total of 0 is left
        // out, as it would divide by zero.
        if (total > 0) m_progressBg->setFillWidth(done * kFullBar / total);
    });
    auto moved = Dispatch::bound(this, [this, name, password](const QStringList& skipped) {
        // Fills the bar even when no progress was reported, as with a total of 0.
        m_progressBg->setFillWidth(kFullBar);
        Q_EMIT fontsMoved(skipped);
        // The message is laid on the parent, not on this overlay, which is removed once the
        // sign-in ends.
        if (!skipped.isEmpty() && parentWidget())
            KXToast::showKXToastTitle(QStringLiteral("有%1个旧字体文件无法读取，已跳过").arg(skipped.size()),
                                      0, parentWidget());
        signIn(name, password);
    });
    // Copying many fonts takes a while: a worker copies, the bar follows.
    Dispatch::async(Dispatch::Priority::Default, [progress, moved] {
        // The copying runs inside this task, so the reference to progress stays valid: it points
        // to the task's own captured copy.
        const KXDataMover::Outcome outcome =
            KXDataMover::moveOldFiles([&progress](int done, int total) { progress(done, total); });
        moved(outcome.skipped);
    });
}

void KXDataMoveView::signIn(const QString& name, const QString& password) {
    // The overlay is held weakly: a sign-in that ends after it is gone is still announced.
    QPointer<KXDataMoveView> self(this);
    KXHTTPBUSINESS().LoginWithName(
        name, password,
        [self](const QVariantMap& answer) {
            // A missing errcode counts as -1, so only an explicit 0 is announced as a login. Any
            // other answer just removes the overlay.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0)
                KXHomeNotification::post(KXHomeNotification::loginMessagePayload(
                    answer.value(QStringLiteral("quorvel_data")).toMap()));
            if (self) self->removeFromSuperview();
        },
        [self](const KXHTTPError& error) {
            KXLogError(QStringLiteral("migration sign-in failed: %1").arg(error.localizedDescription));
            if (self) self->removeFromSuperview();
        });
}

void KXDataMoveView::removeFromSuperview() {
    // Hidden at once, deleted from the event loop, so the callback that called this can finish
    // first.
    hide();
    deleteLater();
}
