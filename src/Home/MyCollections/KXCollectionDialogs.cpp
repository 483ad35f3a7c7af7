/*
 * Implements a shared dialog frame and three dialogs on it: naming a collection, deleting or
 * unfollowing one, and sharing one. The frame lays a dimmed cover over the parent with a white box
 * in the middle, into which each subclass constructor puts its controls. Confirming a name or a
 * deletion sends a request whose callbacks may arrive after the dialog has gone, so they hold
 * guarded pointers and a copy of GroupBlock. On success the HUD message comes first, then the
 * block where one applies, then removal. Sharing sends no request itself; it opens an address and
 * leaves the dialog in place.
 */
#include "Home/MyCollections/KXCollectionDialogs.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/MyCollections/KXCollectionRules.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace Rules = KXCollectionRules;

namespace {

// The contains test matters because a missing errcode would convert to 0 and read as success. An
// empty answer therefore counts as a refusal.
bool dialogSucceeded(const QVariantMap& answer) {
    return answer.contains(QStringLiteral("errcode")) && answer.value(QStringLiteral("errcode")).toInt() == 0;
}

QString messageOf(const QVariantMap& answer) {
    return answer.value(QStringLiteral("message")).toString();
}

// The label belongs to parent. Only red, green and blue reach the style sheet, so an alpha value
// in colour has no effect.
QLabel* label(QWidget* parent, const QString& text, const QFont& font, const QColor& colour) {
    auto* l = new KXLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3); background: transparent;")
                         .arg(colour.red())
                         .arg(colour.green())
                         .arg(colour.blue()));
    return l;
}

}  // namespace

// ---------------------------------------------------------------- the frame

KXCollectionDialog::KXCollectionDialog(QWidget* parent, QSize boxSize, const QColor& shadow,
                                       QPoint shadowOffset, double blur)
    : KXBaseView(parent) {
    // The size is copied from the parent once; following later resizes is up to the opener's
    // layout. The cover's alpha below is int(0.2 * 255) = 51.
    if (parent) resize(parent->size());
    setLayerBackgroundColor(QColor(0, 0, 0, int(0.2 * 255)));
    auto* box = new KXBaseView(this);
    box->setObjectName(QStringLiteral("centerBgView"));
    box->setLayerBackgroundColor(Qt::white);
    box->setLayerCornerRadius(4);
    auto* effect = new QGraphicsDropShadowEffect(box);
    effect->setColor(shadow);
    effect->setOffset(shadowOffset);
    effect->setBlurRadius(blur);
    // The box takes ownership of the effect, so nothing else needs to delete it.
    box->setGraphicsEffect(effect);
    Layout::anchor(box).center().size(boxSize.width(), boxSize.height());
    // Subclass constructors use this as the parent of their controls, which works because the base
    // constructor has finished before their bodies run.
    m_centerBgView = box;
}

// name becomes the object name, which is more than a label for lookup: the share dialog reads it
// back as the share target.
KXBaseButton* KXCollectionDialog::makeButton(QWidget* parent, const QString& name, const QString& title) {
    auto* b = new KXBaseButton(parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setNormalFont(systemFontOfSize(13));
    b->setLayerCornerRadius(3);
    return b;
}

// Needs the dialog to be still in its page: after removeDialog there is no parent and the host is
// null. Request callbacks therefore capture the host beforehand instead of calling this.
void KXCollectionDialog::hud(int type, const QString& message) {
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    MLHudAlert::alertWithWindow(host, type, message);
}

// Leaves the page at once but is deleted only when control returns to the event loop. That delay
// is needed because the call usually comes from a click on one of the dialog's own buttons, whose
// handler is still running. Until then guarded pointers to the dialog remain non-null.
void KXCollectionDialog::removeDialog() {
    hide();
    setParent(nullptr);
    deleteLater();
}

// ---------------------------------------------------------------- create or rename

KXFontGroupCreate::KXFontGroupCreate(QWidget* parent)
    : KXCollectionDialog(parent, QSize(340, 190), QColor(0, 0, 0, int(0.25 * 255)), QPoint(0, 4), 10) {
    setObjectName(QStringLiteral("KXFontGroupCreate"));
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("添加/取消收藏错误"));

    m_titleLabel =
        label(m_centerBgView, QStringLiteral("新建合集"), boldSystemFontOfSize(15), QColor(51, 51, 51));
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    Layout::anchor(m_titleLabel).top(18).left(20).right(50).height(22);

    m_closeBtn = makeButton(m_centerBgView, QStringLiteral("closeBtn"), QStringLiteral("✕"));
    m_closeBtn->setNormalColor(QColor(153, 153, 153));
    m_closeBtn->setLayerBackgroundColor(Qt::white);
    // Makes this dialog receive the button's enter and exit calls, which drive the hover colours
    // in kxbasebuttonMouseEntered and kxbasebuttonMouseExited.
    m_closeBtn->setDelegate(this);
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { cancelClick(); });
    Layout::anchor(m_closeBtn).top(12).right(12).size(28, 28);

    m_showTF = new QLineEdit(m_centerBgView);
    m_showTF->setObjectName(QStringLiteral("showTF"));
    m_showTF->setFont(systemFontOfSize(13));
    m_showTF->setPlaceholderText(QStringLiteral("请输入合集名称（不超过8个字）"));
    m_showTF->setStyleSheet(
        QStringLiteral("QLineEdit { color: rgb(51, 51, 51); background: white; border: 1px solid "
                       "rgb(221, 221, 221); border-radius: 3px; padding: 0 8px; }"));
    // Lets eventFilter see key presses before the field does.
    m_showTF->installEventFilter(this);
    // textEdited fires for user edits only, not for setText. The cut in controlTextDidChange
    // therefore does not call itself again, and a name filled in by setTitle is not cut on
    // arrival.
    connect(m_showTF, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    Layout::anchor(m_showTF).top(62).left(20).right(20).height(34);

    m_cancelBtn = makeButton(m_centerBgView, QStringLiteral("cancelBtn"), QStringLiteral("取消"));
    m_cancelBtn->setNormalColor(QColor(102, 102, 102));
    m_cancelBtn->setLayerBackgroundColor(QColor(237, 237, 237));
    m_cancelBtn->setDelegate(this);
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { cancelClick(); });
    // Measured from the right edge: the confirm button's margin 20, its width 90 and a gap of 12,
    // so 122.
    Layout::anchor(m_cancelBtn).bottom(20).right(20 + 90 + 12).size(90, 32);

    m_sureBtn = makeButton(m_centerBgView, QStringLiteral("sureBtn"), QStringLiteral("确定"));
    m_sureBtn->setNormalColor(QColor(51, 51, 51));
    m_sureBtn->setLayerBackgroundColor(QColor(255, 224, 43));
    m_sureBtn->setDelegate(this);
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureClick(); });
    Layout::anchor(m_sureBtn).bottom(20).right(20).size(90, 32);
}

// Changes the wording only. Whether a rename is sent depends on the id given to setGroupid, so an
// opener that renames must call both.
void KXFontGroupCreate::setTitle(const QString& title) {
    m_title = title;
    m_showTF->setText(title);
    m_titleLabel->setText(QStringLiteral("分组重命名"));
}

void KXFontGroupCreate::controlTextDidChange() {
    const QString text = m_showTF->text();
    if (text.size() <= Rules::kNameLimit) return;
    m_showTF->setText(Rules::cutName(text));
    hud(MLHudAlert::Warning, Rules::kNameTooLongWhileTyping);
}

// The length test catches a name that setTitle filled in over the limit, since that path skips
// controlTextDidChange. The result is true even when creatGroup refuses the name, because the key
// has been dealt with by then.
bool KXFontGroupCreate::insertNewline() {
    if (m_showTF->text().size() > Rules::kNameLimit) {
        hud(MLHudAlert::Warning, Rules::kNameTooLongWhileTyping);
        return false;
    }
    creatGroup();
    return true;
}

bool KXFontGroupCreate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_showTF && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad's Enter confirm. When insertNewline returns
        // false the event goes on to the base filter like any other key.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && insertNewline()) return true;
    }
    return KXCollectionDialog::eventFilter(watched, event);
}

// Creates or renames, depending on the id, after Rules::nameRefusal has accepted the name by
// returning an empty text. A refused name sends nothing and leaves the dialog open. Both the
// confirm button and Return end up here.
void KXFontGroupCreate::creatGroup() {
    const QString name = m_showTF->text();  // sent as typed, spaces included
    if (const QString refusal = Rules::nameRefusal(name); !refusal.isEmpty()) {
        hud(MLHudAlert::Warning, refusal);
        return;
    }
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setError_tag(QStringLiteral("重命名"));
    // The user can cancel while the request is under way. The guarded pointer then turns null once
    // the dialog is deleted, and the block is copied because the member goes with it.
    QPointer<KXFontGroupCreate> self(this);
    Block done = GroupBlock;
    // Taken now because removeDialog clears the parent. The HUD can then still find the window
    // after the dialog has closed, and the pointer becomes null if the window itself is destroyed.
    QPointer<QWidget> host = parentWidget() ? parentWidget()->window() : nullptr;
    auto alert = [host](int type, const QString& message) {
        MLHudAlert::alertWithWindow(host, type, message);
    };

    // An empty or non-numeric id converts to 0 and so creates a collection; an id such as "12"
    // takes the rename path below.
    if (m_groupid.toInt() <= 0) {
        global.setError_tag(QStringLiteral("创建分组"));
        KXHTTPBUSINESS(nullptr).CreateGroupWithName(
            name,
            [self, done, name, alert](const QVariantMap& answer) {
                if (!dialogSucceeded(answer)) {
                    // A refusal is a warning; the dialog stays for another try.
                    alert(MLHudAlert::Warning, messageOf(answer));
                    return;
                }
                alert(MLHudAlert::Success, QStringLiteral("创建成功！"));
                const QVariant id =
                    answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("id"));
                // Runs before the dialog is removed and does not depend on it, so the opener
                // learns of the new collection even after a cancel. The id is passed on as the
                // service sent it and is an invalid QVariant if the answer lacks it.
                if (done) done({{QStringLiteral("id"), id}, {QStringLiteral("tag_name"), name}});
                if (self) self->removeDialog();
                // Requests the user's collections again after the creation; the answer handler
                // here does nothing with the result. The call uses nothing of the dialog, so it
                // may follow the removal.
                KXHTTPBUSINESS(nullptr).getMyTopicWithTagversion(QString(), [](const QVariantMap&) {}, {});
            },
            [alert](const KXHTTPError&) { alert(MLHudAlert::Error, Rules::kNetworkFailed); });
        return;
    }
    KXHTTPBUSINESS(nullptr).RenameGroupWithName(name, m_groupid,
                                                [self, done, name, alert](const QVariantMap& answer) {
                                                    if (!dialogSucceeded(answer)) {
                                                        alert(MLHudAlert::Warning, messageOf(answer));
                                                        return;
                                                    }
                                                    alert(MLHudAlert::Success, QStringLiteral("修改成功！"));
                                                    // Unlike a creation, the result carries no id: the
                                                    // opener supplied it through setGroupid.
                                                    if (done) done({{QStringLiteral("tag_name"), name}});
                                                    if (self) self->removeDialog();
                                                },
                                                {});
}

void KXFontGroupCreate::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_closeBtn) m_closeBtn->setLayerBackgroundColor(QColor(245, 245, 245));
    if (button == m_cancelBtn) m_cancelBtn->setLayerBackgroundColor(QColor(231, 231, 231));
    if (button == m_sureBtn) m_sureBtn->setLayerBackgroundColor(QColor(255, 216, 32));
}

// Puts back the colours the constructor set. They are written out in both places, so a changed
// resting colour must be changed here too.
void KXFontGroupCreate::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_closeBtn) m_closeBtn->setLayerBackgroundColor(Qt::white);
    if (button == m_cancelBtn) m_cancelBtn->setLayerBackgroundColor(QColor(237, 237, 237));
    if (button == m_sureBtn) m_sureBtn->setLayerBackgroundColor(QColor(255, 224, 43));
}

// ---------------------------------------------------------------- delete or unfollow

KXDeleteGroupView::KXDeleteGroupView(QWidget* parent)
    : KXCollectionDialog(parent, QSize(320, 170), QColor(0, 0, 0), QPoint(1, 1), 5) {
    setObjectName(QStringLiteral("KXDeleteGroupView"));
    m_showLabel =
        label(m_centerBgView, QStringLiteral("删除合集"), boldSystemFontOfSize(15), QColor(51, 51, 51));
    m_showLabel->setObjectName(QStringLiteral("showLabel"));
    Layout::anchor(m_showLabel).top(20).left(20).right(20).height(22);
    m_contentLabel = label(m_centerBgView, QStringLiteral("删除后合集内的字体将不再收藏，是否删除？"),
                           systemFontOfSize(13), QColor(102, 102, 102));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setWordWrap(true);
    Layout::anchor(m_contentLabel).top(56).left(20).right(20).height(40);

    auto* line = new KXBaseView(m_centerBgView);
    line->setLayerBackgroundColor(QColor(238, 238, 238));
    Layout::anchor(line).bottom(44).left(0).right(0).height(1);

    m_cancelBtn = makeButton(m_centerBgView, QStringLiteral("cancelBtn"), QStringLiteral("取消"));
    m_cancelBtn->setNormalColor(QColor(176, 176, 176));
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { cancelBtnClick(); });
    // The two buttons are 160 wide each and fill the 320 wide box side by side. Their height of 44
    // is also the bottom offset of the dividing line above them.
    Layout::anchor(m_cancelBtn).bottom(0).left(0).size(160, 44);
    m_sureBtn = makeButton(m_centerBgView, QStringLiteral("sureBtn"), QStringLiteral("确定"));
    m_sureBtn->setNormalColor(QColor(151, 125, 98));
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtnClick(); });
    Layout::anchor(m_sureBtn).bottom(0).right(0).size(160, 44);
}

// A non-empty map also switches the dialog from deleting to unfollowing, since unfollows looks
// only at whether m_info is filled.
void KXDeleteGroupView::setInfo(const QVariantMap& info) {
    m_info = info;
    m_showLabel->setText(info.value(QStringLiteral("title")).toString());
    m_contentLabel->setText(info.value(QStringLiteral("content")).toString());
}

// Sends either an unfollow or a delete request, and m_sending blocks further clicks while it is
// under way. The flag is cleared only where the dialog stays open for another try: on a network
// failure in both modes and on a refused delete. Where the dialog closes it stays set, so a late
// click cannot send a second request.
void KXDeleteGroupView::sureBtnClick() {
    if (m_sending) return;  // one request per confirmation
    m_sending = true;
    QPointer<KXDeleteGroupView> self(this);
    QPointer<QWidget> host = parentWidget() ? parentWidget()->window() : nullptr;
    auto alert = [host](int type, const QString& message) {
        MLHudAlert::alertWithWindow(host, type, message);
    };
    // Shared by the callbacks that keep the dialog open. It does nothing if the dialog was deleted
    // in the meantime.
    auto again = [self] {
        if (self) self->m_sending = false;
    };

    // In this mode the id comes from m_info and m_groupID is ignored. GroupBlock is not called, so
    // an opener gets no report of an unfollow through it.
    if (unfollows()) {
        KXHTTPBUSINESS(this).isAttentionGroup(
            m_info.value(QStringLiteral("id")).toString(), false,
            [self, alert](const QVariantMap& answer) {
                // A refusal is told as a warning; the dialog closes either way.
                if (!dialogSucceeded(answer)) alert(MLHudAlert::Warning, messageOf(answer));
                if (self) self->removeDialog();
            },
            [again, alert](const KXHTTPError&) {
                // Nothing changed on the service: the dialog stays for another try.
                alert(MLHudAlert::Error, Rules::kNetworkFailed);
                again();
            });
        return;
    }
    Block done = GroupBlock;
    KXHTTPBUSINESS(this).DeleteGroupWithGroup_id(
        m_groupID,
        [self, done, alert, again](const QVariantMap& answer) {
            if (!dialogSucceeded(answer)) {
                alert(MLHudAlert::Warning, messageOf(answer));
                again();
                return;
            }
            alert(MLHudAlert::Success, QStringLiteral("删除成功"));
            // Reached only after the service confirmed the delete, so the opener can drop the
            // collection from its list here.
            if (done) done({});
            if (self) self->removeDialog();
        },
        [alert, again](const KXHTTPError&) {
            alert(MLHudAlert::Error, Rules::kNetworkFailed);
            again();
        });
}

// ---------------------------------------------------------------- share

KXShareCollectionGroupView::KXShareCollectionGroupView(QWidget* parent)
    : KXCollectionDialog(parent, QSize(360, 220), QColor(0, 0, 0, 0), QPoint(0, 0), 0) {
    // The frame was given a fully transparent shadow with no offset or blur, so this box shows
    // none.
    setObjectName(QStringLiteral("KXShareCollectionGroupView"));
    auto* header = new KXBaseView(m_centerBgView);
    header->setObjectName(QStringLiteral("headerBg"));
    header->setLayerBackgroundColor(QColor(252, 252, 252));
    header->setLayerCornerRadius(4);
    Layout::anchor(header).top(0).left(0).right(0).height(52);
    QLabel* title = label(header, QStringLiteral("分享合集"), boldSystemFontOfSize(15), QColor(51, 51, 51));
    title->setObjectName(QStringLiteral("titleLabel"));
    Layout::anchor(title).left(20).centerY().size(200, 22);
    KXBaseButton* close = makeButton(header, QStringLiteral("closeBtn"), QStringLiteral("✕"));
    close->setNormalColor(QColor(153, 153, 153));
    connect(close, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });
    Layout::anchor(close).right(12).centerY().size(28, 28);
    QLabel* description = label(m_centerBgView, QStringLiteral("把这个合集分享给朋友"), systemFontOfSize(12),
                                QColor(153, 153, 153));
    description->setObjectName(QStringLiteral("descriptionlabel"));
    Layout::anchor(description).top(66).left(20).right(20).height(18);

    // The targets the service's share page understands as "direct".
    const struct {
        const char* direct;
        const char* title;
        QColor colour;
    } targets[] = {{"wechat", "微信", QColor(7, 193, 96)},
                   {"qq", "QQ", QColor(18, 183, 245)},
                   {"weibo", "微博", QColor(230, 22, 45)}};
    // Each step is the button width 60 plus a gap of 50, which puts the three buttons at 30, 140
    // and 250. The last ends at 310 inside the 360 wide box, so a fourth at 360 would fall outside
    // it.
    int left = 30;
    for (const auto& t : targets) {
        KXBaseButton* b =
            makeButton(m_centerBgView, QString::fromLatin1(t.direct), QString::fromUtf8(t.title));
        b->setNormalColor(Qt::white);
        b->setLayerBackgroundColor(t.colour);
        // Half of the 60 side, which makes the button a circle; it replaces the radius of 3 set by
        // makeButton.
        b->setLayerCornerRadius(30);
        // Captures the button pointer by value, since the loop variable and the targets array no
        // longer exist when a click arrives.
        connect(b, &QAbstractButton::clicked, this, [this, b] { shareBtnClick(b); });
        Layout::anchor(b).top(104).left(left).size(60, 60);
        m_shareButtons << b;
        left += 60 + 50;
    }
}

// Builds the address from the stored share base, the collection id and the button's object name,
// for example "wechat". If Rules::shareAddress returns an empty text, the click is only logged and
// nothing opens. The id is read at click time, so setGroupID may be called after construction.
void KXShareCollectionGroupView::shareBtnClick(KXBaseButton* button) {
    if (!button) return;
    const QString base = UserDefaults::standard().string(KXDefaultsKey::coll_share);
    const QString address = Rules::shareAddress(base, m_groupID, button->objectName());
    if (address.isEmpty()) {
        KXLogInfo(QStringLiteral("no share page address for collection %1").arg(m_groupID));
        return;
    }
    KXCollectionServices::current().openURL(address);
}
