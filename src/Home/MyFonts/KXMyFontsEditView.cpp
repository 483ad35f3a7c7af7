/*
 * Builds a panel of draggable tag boxes and keeps their order in m_tagButtonArray, the one list
 * that layout, dragging, deletion and OK all work on. The constructor starts a request for the
 * tags; its answer is filtered, turned into boxes and placed by tagFrames. A box reports drags and
 * button clicks through its delegate interface, and the panel reacts by reordering the list or
 * opening a sheet on the window. OK, Cancel and the deletion of the last tag all end in
 * pushNewTagsOrderToUpperView, which tells the delegate once and schedules the panel's deletion.
 */
#include "Home/MyFonts/KXMyFontsEditView.h"

#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Alerts/KXBaseAlertEditView.h"
#include "Widgets/Base/KXLabel.h"

#include <QJsonDocument>
#include <QLabel>
#include <QResizeEvent>
#include <cmath>

namespace {

// An answer without an errcode falls back to -1 and so counts as a failure.
bool editViewAnswerOk(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0;
}

QString editViewAnswerText(const QVariantMap& answer) {
    return QString::fromUtf8(QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact));
}

}  // namespace

KXMyFontsEditView::KXMyFontsEditView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMyFontsEditView"));
    // The size comes first because setUPUI places the buttons from width() and height(). The panel
    // is still hidden here, so Qt holds its resizeEvent back until it is shown, when the buttons
    // that handler moves exist.
    resize(500, 400);
    setUPUI();
    getMyTags();
}

void KXMyFontsEditView::setUPUI() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    setLayerBackgroundColor(theme.RightBGC());

    m_titleLabel = new KXLabel(QStringLiteral("编辑标签"), this);
    m_titleLabel->setFont(systemFontOfSize(14));
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(theme.myFontsTagTitleColor().name()));
    m_titleLabel->adjustSize();
    m_titleLabel->move(10, 17);

    // The hint is placed from the title's geometry, so the title must have its final size and
    // position by now. QRect's right() and bottom() lie one pixel inside the true edge, hence the
    // + 1 in both coordinates.
    m_hintLabel = new KXLabel(QStringLiteral("拖动可调整顺序"), this);
    m_hintLabel->setFont(systemFontOfSize(12));
    m_hintLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kHintGrey.name()));
    m_hintLabel->adjustSize();
    // Its bottom edge on the title's.
    m_hintLabel->move(m_titleLabel->geometry().right() + 1 + 6,
                      m_titleLabel->geometry().bottom() + 1 - m_hintLabel->height());

    auto makeButton = [this](const QString& title, const QColor& titleColour, const QColor& bg) {
        auto* b = new KXBaseButton(this);
        b->setTitle(title);
        b->setNormalFont(systemFontOfSize(14));
        b->setNormalColor(titleColour);
        b->setNormalBgColor(bg);
        b->setLayerCornerRadius(3);
        b->setKXBaseButtonAlignment(Qt::AlignCenter);
        // Clicks arrive through the connections below; the delegate brings the pointer entering
        // and leaving, which change the background.
        b->setDelegate(this);
        return b;
    };
    m_cancelBtn = makeButton(QStringLiteral("取消"), kHintGrey, kCancelBg);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { canclebtnClick(); });
    m_sureBtn = makeButton(QStringLiteral("确定"), kSureTitle, kSureBg);
    m_sureBtn->setObjectName(QStringLiteral("sureBtn"));
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { surebtnClick(); });
    layoutButtons();
}

void KXMyFontsEditView::layoutButtons() {
    // The buttons keep 33 px below them and 25 px at the sides. At 500 x 400 their top is 400 - 33
    // - 36 = 331, and OK starts at 500 - 25 - 120 = 355.
    const int top = height() - 33 - 36;
    m_cancelBtn->setGeometry(25, top, 120, 36);
    m_sureBtn->setGeometry(width() - 25 - 120, top, 120, 36);
}

void KXMyFontsEditView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    layoutButtons();
    layoutTags(width());
}

// --- the list

QVariantList KXMyFontsEditView::editableTags(const QVariantList& tags) {
    QVariantList rest = tags;
    // A single tag is returned even when it is the default one; its box then hides the rename and
    // delete buttons.
    if (rest.size() < 2) return rest;
    // Index 0 stands unless a marked record turns up. With is_default 0, 1, 0 the middle record is
    // dropped and the first and third keep their order.
    qsizetype at = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (Json::toInt(rest.at(i).toMap().value(QStringLiteral("is_default"))) == 1) {
            at = i;
            break;
        }
    }
    rest.removeAt(at);
    return rest;
}

void KXMyFontsEditView::getMyTags() {
    KXHTTPBUSINESS(this).getMyTopicWithTagversion(
        QString(),
        [this](const QVariantMap& answer) {
            // After a refused or failed request the panel stays open with its title and buttons
            // but gains no boxes.
            if (!editViewAnswerOk(answer)) return;
            setUPTagAndlistData(editableTags(
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("tag")).toList()));
        },
        [](const KXHTTPError&) {});
}

void KXMyFontsEditView::setUPTagAndlistData(const QVariantList& tags) {
    if (tags.isEmpty()) return;
    for (const QVariant& record : tags) {
        auto* item = new KXMyFontsEditViewTag(this);
        item->setInfo(record.toMap());
        item->setTagDelegate(this);
        // The answer usually arrives when the panel is on screen, and a child added to a visible
        // parent stays hidden until shown explicitly.
        item->show();
        m_tagButtonArray << item;
    }
    layoutTags(width());
}

// Fills rows from the left and starts a new one when a box plus the gap to its right would pass
// the panel's edge. For boxes w wide in a 500 px panel, the second starts at 10 + w + 10 and stays
// in the first row while 30 + 2w is at most 500. The result has exactly count frames, in list
// order, so a box's index is its slot.
QList<QRect> KXMyFontsEditView::tagFrames(int count, int width) {
    QList<QRect> frames;
    int x = kLeftInset;
    int y = kFirstRowTop;
    const int w = KXMyFontsEditViewTag::kWidth;
    const int h = KXMyFontsEditViewTag::kHeight;
    for (int i = 0; i < count; ++i) {
        QRect frame(x, y, w, h);
        if (x + w + kColumnGap > width) {
            y += h + kRowGap;
            frame = QRect(kLeftInset, y, w, h);
        }
        frames << frame;
        x = frame.x() + w + kColumnGap;
    }
    return frames;
}

void KXMyFontsEditView::layoutTags(int width) {
    if (m_tagButtonArray.isEmpty()) return;
    // Frames are computed for the whole list, null pointers included, so the indexes of both lists
    // match.
    const QList<QRect> frames = tagFrames(int(m_tagButtonArray.size()), width);
    for (qsizetype i = 0; i < m_tagButtonArray.size(); ++i)
        if (m_tagButtonArray.at(i)) m_tagButtonArray.at(i)->setGeometry(frames.at(i));
}

QStringList KXMyFontsEditView::tagIds() const {
    QStringList ids;
    for (const auto& item : m_tagButtonArray)
        if (item) ids << item->identifier();
    return ids;
}

// --- dragging

void KXMyFontsEditView::tagButtonDragged(const QPoint&, KXMyFontsEditViewTag* dragged) {
    // A box that has left the list, for example one just deleted, can no longer change the order.
    const qsizetype from = m_tagButtonArray.indexOf(dragged);
    if (from < 0) return;
    // Another box is hit when the centres are at most half a box width apart and at most half a
    // box height apart vertically. The second test keeps a wide box from swapping with one in a
    // neighbouring row that it barely touches.
    const QPointF centre = QRectF(dragged->geometry()).center();
    const double reach = dragged->width() / 2.0;
    const double rise = dragged->height() / 2.0;
    for (qsizetype i = 0; i < m_tagButtonArray.size(); ++i) {
        KXMyFontsEditViewTag* other = m_tagButtonArray.at(i);
        if (!other || other == dragged) continue;
        const QPointF d = centre - QRectF(other->geometry()).center();
        if (std::hypot(d.x(), d.y()) > reach || std::abs(d.y()) > rise) continue;
        // The dragged box takes the index the other one had before it was taken out.
        m_tagButtonArray.removeAt(from);
        // Index i is used unchanged after the removal. In A B C D, dragging A onto C gives B C A
        // D, and dragging D onto B gives A D B C. It stays valid at the end too, since inserting
        // at the list's size appends.
        m_tagButtonArray.insert(i, dragged);
        // The dragged box jumps to its new slot too; later drag events move it on from there.
        layoutTags(width());
        // One move per drag event: the list has just changed under the loop, so going on would
        // compare against shifted indexes.
        return;
    }
}

void KXMyFontsEditView::tagEndDragged() {
    // Snaps the released box into the slot of its current index, whether or not the order changed.
    // Nothing is sent yet; the order waits for OK.
    layoutTags(width());
}

// --- rename and delete

QWidget* KXMyFontsEditView::sheetHost() {
    // The sheets are children of the whole window, so they can cover more than the panel and can
    // outlive it. Their callbacks therefore hold QPointers to the panel and the box.
    return window() ? window() : this;
}

void KXMyFontsEditView::editTagButtonClick(KXMyFontsEditViewTag* tag) {
    if (!tag) return;
    auto* sheet = new KXBaseAlertEditView(QStringLiteral("标签重命名"),
                                          tag->info().value(QStringLiteral("tag_name")).toString(),
                                          QStringLiteral("取消"), QStringLiteral("确定"), sheetHost());
    QPointer<KXMyFontsEditViewTag> item(tag);
    QPointer<KXMyFontsEditView> panel(this);
    sheet->returnBlock = [panel, item](const QVariantMap& result) {
        if (!panel || !item) return;
        QVariantMap info = item->info();
        // This changes a local copy. The box keeps its old name until the service has accepted the
        // new one.
        info.insert(QStringLiteral("tag_name"), result.value(QStringLiteral("name")).toString());
        panel->netEditTagBtnClickWithTagName(info.value(QStringLiteral("tag_name")).toString(),
                                             Json::toText(info.value(QStringLiteral("id"))), item);
    };
    Layout::anchor(sheet).pinEdges();
    sheet->show();
    sheet->raise();
}

void KXMyFontsEditView::netEditTagBtnClickWithTagName(const QString& name, const QString& tagId,
                                                      KXMyFontsEditViewTag* tag) {
    QPointer<KXMyFontsEditViewTag> item(tag);
    KXHTTPBUSINESS(this).RenameGroupWithName(
        name, tagId,
        [item, name](const QVariantMap& answer) {
            // The box may have been deleted while the request was under way. Its info is read
            // afresh here, so the other fields stay current, and setInfo also renews the tooltip
            // and the shortened label.
            if (!editViewAnswerOk(answer) || !item) return;
            QVariantMap info = item->info();
            info.insert(QStringLiteral("tag_name"), name);
            item->setInfo(info);
        },
        [](const KXHTTPError&) {});
}

void KXMyFontsEditView::tagButtonDelete(KXMyFontsEditViewTag* tag) {
    if (!tag) return;
    const QString name = tag->info().value(QStringLiteral("tag_name")).toString();
    auto* sheet =
        new KXBaseAlertChooseView(QStringLiteral("将会同时清空【%1】中已加入的字体").arg(name), QString(),
                                  QStringLiteral("取消"), QStringLiteral("确定"), sheetHost());
    QPointer<KXMyFontsEditViewTag> item(tag);
    QPointer<KXMyFontsEditView> panel(this);
    sheet->isSureBlock = [panel, item](bool sure) {
        if (!sure || !panel || !item) return;
        KXMyFontsEditView* self = panel;
        // The request takes its identifier from the box, so it is started before removeTag gives
        // the box up.
        KXHTTPBUSINESS(self).DeleteGroupWithGroup_id(
            item->identifier(),
            [self](const QVariantMap& answer) {
                KXLogError(QStringLiteral("----删除合集---%1").arg(editViewAnswerText(answer)));
                // The box was taken out when the request started, so an empty list here means the
                // last tag was deleted and the panel closes. It is destroyed through deleteLater,
                // so self stays valid for the rest of this block.
                if (self->m_tagButtonArray.isEmpty()) self->pushNewTagsOrderToUpperView();
                // Only refreshes the stored tag list.
                KXHTTPBUSINESS().getMyTopicWithTagversion(
                    QString(), [](const QVariantMap&) {}, [](const KXHTTPError&) {});
            },
            [](const KXHTTPError&) {});
        self->removeTag(item);
    };
    Layout::anchor(sheet).pinEdges();
    sheet->show();
    sheet->raise();
}

void KXMyFontsEditView::removeTag(KXMyFontsEditViewTag* tag) {
    // Leaves the order first, so that the layout below closes the gap and tagIds no longer reports
    // it.
    m_tagButtonArray.removeAll(QPointer<KXMyFontsEditViewTag>(tag));
    tag->hide();
    // Deletion waits for the event loop, as calls involving the box may still be on the stack;
    // hide() makes it disappear at once.
    tag->deleteLater();
    layoutTags(width());
}

// --- OK, Cancel, close

void KXMyFontsEditView::surebtnClick() {
    // The panel stays open until the request ends, then closes on an answer or an error alike. The
    // errcode is logged with the rest but not checked.
    KXHTTPBUSINESS(this).pushTagSortWithTagid(
        tagIds(),
        [this](const QVariantMap& answer) {
            KXLogError(QStringLiteral("----排序---%1").arg(editViewAnswerText(answer)));
            pushNewTagsOrderToUpperView();
        },
        [this](const KXHTTPError&) { pushNewTagsOrderToUpperView(); });
}

void KXMyFontsEditView::canclebtnClick() {
    // The new order is dropped, but the delegate is still told: renames and deletions made before
    // Cancel have already gone to the service.
    pushNewTagsOrderToUpperView();
}

void KXMyFontsEditView::pushNewTagsOrderToUpperView() {
    // A second close (OK pressed twice) tells nobody again.
    if (m_closing) return;
    m_closing = true;
    if (KXMyFontsEditViewDelegate* d = editDelegate()) d->KXMyFontsEditViewPushNewTagsOrder();
    hide();
    deleteLater();
}

// The button is grey 231 or the deeper yellow while the pointer is over it, and changes to the
// lighter shade when the pointer leaves.
void KXMyFontsEditView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_cancelBtn)
        m_cancelBtn->setLayerBackgroundColor(kCancelBg);
    else if (button == m_sureBtn)
        m_sureBtn->setLayerBackgroundColor(kSureBg);
}

void KXMyFontsEditView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_cancelBtn)
        m_cancelBtn->setLayerBackgroundColor(kCancelBgOut);
    else if (button == m_sureBtn)
        m_sureBtn->setLayerBackgroundColor(kSureBgOut);
}
