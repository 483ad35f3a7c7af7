// The my-fonts page's side of syncing local fonts to the cloud: which fonts
// may go, what the service is syncing or already holds, the dialog that
// follows, and the upload window that does the work.

#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/Upload/KXFontUploadWindowController.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QSet>

namespace {

// The build whose users see the sync hint once.
const QString kSyncHintVersion = QStringLiteral("0.9.9.20_beta");
const QString kSyncNothingToSync = QStringLiteral("没有需要同步的本地字体");
const QString kSyncOnlyTagged = QStringLiteral("仅支持已设置标签的本地字体");

// A missing errcode is read as -1, so an answer without one counts as failed.
bool syncAnswerOk(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0;
}

// A missing key on the way gives an empty map and so an empty list; callers can't tell that from a
// service with no fonts, which is why they check syncAnswerOk first.
QVariantList syncAnswerFonts(const QVariantMap& answer) {
    return answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("fonts")).toList();
}

}  // namespace

// --- candidates

QStringList KXMyFontsView::uploadCandidateIds(const QVariantList& tagInfo) {
    QStringList ids;
    for (const QVariant& e : tagInfo) {
        for (const QVariant& f : e.toMap().value(QStringLiteral("fonts")).toList()) {
            const QVariantMap font = f.toMap();
            const qint64 id = Json::toInt(font.value(QStringLiteral("fontid")));
            // The bound is exclusive: an id equal to kFirstLocalFontId is not a local font and is
            // skipped. Status 0 or 1 passes, 2 and above does not.
            if (id <= KXMyFontslistCell::kFirstLocalFontId ||
                Json::toInt(font.value(QStringLiteral("status"))) > 1)
                continue;
            // The integer's own text, whatever form the service sent.
            const QString text = QString::number(id);
            // A font filed under several tags is listed once, at its first place.
            if (!ids.contains(text)) ids << text;
        }
    }
    return ids;
}

// Called on background threads by postUploadFontsWithTagDatas and runSyncAction, so it must not
// touch the page's members; it makes its own analyzer for each call.
QVariantList KXMyFontsView::localUploadRows(const QStringList& fontids) {
    if (fontids.isEmpty()) return {};
    return usableUploadRows(KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs(fontids.join(',')));
}

// Keeps the first usable row of each font, in the order of the table.
QVariantList KXMyFontsView::usableUploadRows(const QVariantList& localRows) {
    QVariantList rows;
    QSet<qint64> taken;
    for (const QVariant& r : localRows) {
        const QVariantMap row = r.toMap();
        const qint64 id = Json::toInt(row.value(QStringLiteral("fontid")));
        // A path needs at least 8 characters. The id is marked as taken only after this test, so
        // with rows (A, empty path), (A, "/fonts/a.ttf"), (A, "/fonts/b.ttf") the first is skipped
        // without blocking A, the second is kept and the third is dropped as a duplicate.
        if (Json::toText(row.value(QStringLiteral("ttfPath"))).size() <= 7 || taken.contains(id)) continue;
        taken.insert(id);
        rows << row;
    }
    return rows;
}

// With no tags or no candidates it returns before taking a request number, so the list held so far
// stays as it is.
void KXMyFontsView::postUploadFontsWithTagDatas(const QVariantList& tagInfo) {
    if (tagInfo.isEmpty()) return;
    const QStringList ids = uploadCandidateIds(tagInfo);
    if (ids.isEmpty()) return;
    // The table is read off the main thread; only the newest computation lands.
    const quint64 request = ++m_candidateRequest;
    // Checked on arrival: if computations 1 and 2 are both running and 2 lands first, 1 later
    // finds m_candidateRequest at 2 and its rows are dropped. runSyncAction raises the same
    // counter to cancel a computation in this way.
    auto apply = Dispatch::bound(this, [this, request](QVariantList rows) {
        if (request == m_candidateRequest) m_needUploadArray = rows;
    });
    // The worker gets copies of the ids and the callback and reads nothing of the page; the rows
    // go back to the main thread because the button and dialog code reads m_needUploadArray there.
    Dispatch::async(Dispatch::Priority::Default, [ids, apply] {
        const QVariantList rows = localUploadRows(ids);
        Dispatch::onMain([apply, rows] { apply(rows); });
    });
}

// Start of the path that fills m_needUploadArray: group ids, then their tags from the service,
// then the local rows of the fonts in them. The sync button only reads that list, so this has to
// have finished before a click can offer any candidates.
void KXMyFontsView::sendTagInfoForCandidates() {
    QStringList ids;
    for (const QVariant& g : KXUserCenterConfig::sharedKXUserCenterConfig().groupsInfo()) {
        const QVariantMap record = g.toMap();
        if (record.contains(QStringLiteral("id"))) ids << Json::toText(record.value(QStringLiteral("id")));
    }
    KXHTTPBUSINESS(this).getTopicInfoWithTagid(
        ids, QString(),
        [this](const QVariantMap& answer) {
            // A refused answer leaves the candidates as they were, just as a network error does.
            if (!syncAnswerOk(answer)) return;
            postUploadFontsWithTagDatas(answer.value(QStringLiteral("quorvel_data"))
                                            .toMap()
                                            .value(QStringLiteral("tag_info"))
                                            .toList());
        },
        [](const KXHTTPError&) {});
}

// --- the sync button

bool KXMyFontsView::syncHintWanted() {
    // The mere presence of uploadFontSet switches the hint off, whatever its value.
    // uploadtipViewBtnClick writes it, and the stored appVersion must match exactly.
    UserDefaults& d = UserDefaults::standard();
    return !d.contains(KXDefaultsKey::uploadFontSet) &&
           d.string(KXDefaultsKey::appVersion) == kSyncHintVersion;
}

// The checks run in order: login, then the one-time hint, then the service. While the hint is
// wanted a click only shows the tip, so the user has to dismiss it before a later click gets as
// far as syncing.
void KXMyFontsView::upLoadBtnClick() {
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        loadLoginWindow();
        return;
    }
    if (syncHintWanted()) {
        uploadTipView();
        return;
    }
    // Off while the service is asked, so a second click can't start a parallel round. Each way out
    // of the callbacks has to switch it on again.
    m_uploadBtn->setEnabled(false);
    KXHTTPBUSINESS(this).getUploadingFontslistSuceess(
        [this](const QVariantMap& answer) {
            if (syncAnswerOk(answer)) {
                // The button is still off here: uploadTypeCheackWithWebFonts switches it on when
                // it can show a dialog at once, otherwise askCloudFonts does so when its own
                // answer arrives.
                uploadTypeCheackWithWebFonts(syncAnswerFonts(answer));
            } else {
                m_uploadBtn->setEnabled(true);
                // Not knowing what is syncing is treated as nothing syncing; the empty list sends
                // the flow on to askCloudFonts.
                uploadTypeCheackWithWebFonts({});
            }
        },
        [this](const KXHTTPError&) {
            m_uploadBtn->setEnabled(true);
            uploadTypeCheackWithWebFonts({});
        });
}

// For the case where the service is already syncing something. If some candidate is not among
// those fonts, the second button uploads the candidates; if all of them are, there is nothing to
// add and the second button shows the progress instead. UploadSyncing therefore changes sides, and
// the code that follows must go by the action, not by the button's position.
KXMyFontsView::SyncDialog KXMyFontsView::syncingDialog(bool othersLeft) {
    using A = SyncDialog::Action;
    if (othersLeft)
        return {true,
                QStringLiteral("是否同步本地字体至云端"),
                QStringLiteral("当前已有正在同步的字体"),
                QStringLiteral("查看进度"),
                QStringLiteral("继续同步"),
                A::UploadSyncing,
                A::UploadCandidates};
    return {
        true,       kSyncNothingToSync, kSyncOnlyTagged, QStringLiteral("确定"), QStringLiteral("查看进度"),
        A::Nothing, A::UploadSyncing};
}

// Chooses by two facts, cloud fonts and local candidates. Both: see the record or keep uploading.
// Cloud only: confirm or see the record. Candidates only: cancel or upload. Neither: a single
// confirm button. No case gives UploadSyncing, so askCloudFonts can pass an empty font list along.
KXMyFontsView::SyncDialog KXMyFontsView::cloudDialog(bool cloudHasFonts, bool hasCandidates) {
    using A = SyncDialog::Action;
    const QString ask = QStringLiteral("是否同步本地字体至云端？");
    if (cloudHasFonts && hasCandidates)
        return {true,
                ask,
                kSyncOnlyTagged,
                QStringLiteral("查看记录"),
                QStringLiteral("继续同步"),
                A::SeeCloudFonts,
                A::KeepUploading};
    // The test above took the case with both, so there are no candidates from here on; changing
    // the order of the tests would change the dialogs.
    if (cloudHasFonts)
        return {true,
                kSyncNothingToSync,
                kSyncOnlyTagged,
                QStringLiteral("确定"),
                QStringLiteral("查看记录"),
                A::Nothing,
                A::SeeCloudFonts};
    if (hasCandidates)
        return {true,
                ask,
                kSyncOnlyTagged,
                QStringLiteral("取消"),
                QStringLiteral("确定"),
                A::Nothing,
                A::UploadCandidates};
    // With twoButtons false, showSyncDialog uses neither the second text nor the two actions.
    return {false,     kSyncNothingToSync, kSyncOnlyTagged, QStringLiteral("确定"),
            QString(), A::Nothing,         A::Nothing};
}

// The progress dialog needs both a syncing font and a candidate; if either is missing, the cloud's
// contents decide what to ask.
void KXMyFontsView::uploadTypeCheackWithWebFonts(const QVariantList& webFonts) {
    if (!webFonts.isEmpty() && !m_needUploadArray.isEmpty()) {
        m_uploadBtn->setEnabled(true);
        // Ids are compared as integers, so it doesn't matter whether one side holds text and the
        // other a number.
        QSet<qint64> syncing;
        for (const QVariant& w : webFonts)
            syncing.insert(Json::toInt(w.toMap().value(QStringLiteral("fontid"))));
        // With A and B syncing and candidates B and C, C is not in the set and othersLeft is true;
        // with candidates A and B it stays false.
        bool othersLeft = false;
        for (const QVariant& c : std::as_const(m_needUploadArray))
            if (!syncing.contains(Json::toInt(c.toMap().value(QStringLiteral("fontid"))))) othersLeft = true;
        // The syncing fonts travel with the dialog because its UploadSyncing action needs their
        // ids once a button is pressed.
        showSyncDialog(syncingDialog(othersLeft), webFonts);
        return;
    }
    askCloudFonts();
}

void KXMyFontsView::askCloudFonts() {
    KXHTTPBUSINESS(this).getAlreadyUploadFontSuceess(
        [this](const QVariantMap& answer) {
            m_uploadBtn->setEnabled(true);
            // An answer with an error code counts as an empty cloud, the same as the network
            // failure below.
            const bool hasFonts = syncAnswerOk(answer) && !syncAnswerFonts(answer).isEmpty();
            // The candidates are looked at now, not when the button was clicked, so a computation
            // that landed in between is counted.
            showSyncDialog(cloudDialog(hasFonts, !m_needUploadArray.isEmpty()), {});
        },
        [this](const KXHTTPError&) {
            m_uploadBtn->setEnabled(true);
            // Nothing known of the cloud: offered as if it held no fonts.
            showSyncDialog(cloudDialog(false, !m_needUploadArray.isEmpty()), {});
        });
}

void KXMyFontsView::showSyncDialog(const SyncDialog& dialog, const QVariantList& webFonts) {
    QWidget* host = parentWidget() ? parentWidget() : this;
    // The sheet may be a child of the page's parent and so outlive the page; the callback has to
    // check before calling back.
    QPointer<KXMyFontsView> page(this);
    // The single button has no callback here, so closing this sheet starts nothing on the page.
    if (!dialog.twoButtons) {
        auto* sheet =
            new KXBaseAlertCheckView(dialog.message, dialog.subMessage, dialog.button1, false, host);
        sheet->setObjectName(QStringLiteral("syncDialog"));
        Layout::anchor(sheet).pinEdges();
        sheet->show();
        sheet->raise();
        return;
    }
    auto* sheet =
        new KXBaseAlertChooseView(dialog.message, dialog.subMessage, dialog.button1, dialog.button2, host);
    sheet->setObjectName(QStringLiteral("syncDialog"));
    // The argument is true for the second button. The dialog and the fonts are captured as copies
    // because the references end with this call, long before a button is pressed.
    sheet->isSureBlock = [page, dialog, webFonts](bool second) {
        if (page) page->runSyncAction(second ? dialog.second : dialog.first, webFonts);
    };
    Layout::anchor(sheet).pinEdges();
    sheet->show();
    sheet->raise();
}

void KXMyFontsView::runSyncAction(SyncDialog::Action action, const QVariantList& webFonts) {
    using A = SyncDialog::Action;
    switch (action) {
        case A::Nothing:
            return;
        case A::UploadCandidates:
            loaduploadwindowViewWithWebFonts();
            return;
        case A::KeepUploading:
            keepuploadingLoadwindowView();
            return;
        case A::SeeCloudFonts:
            seeuploadwindowViewWithWebFonts();
            return;
        case A::UploadSyncing: {
            // The fonts the service is syncing become the list, then the window shows them.
            QStringList ids;
            // Fonts without a usable row on this machine drop out later, in localUploadRows, so
            // the window may show fewer fonts than the service is syncing.
            for (const QVariant& w : webFonts)
                ids << QString::number(Json::toInt(w.toMap().value(QStringLiteral("fontid"))));
            auto apply = Dispatch::bound(this, [this](QVariantList rows) {
                // The user's choice wins over a candidate computation still running.
                ++m_candidateRequest;
                // The list has to be replaced before the window opens, since
                // loaduploadwindowViewWithWebFonts hands over m_needUploadArray as it stands. The
                // earlier candidates are gone after this.
                m_needUploadArray = rows;
                loaduploadwindowViewWithWebFonts();
            });
            Dispatch::async(Dispatch::Priority::Default, [ids, apply] {
                const QVariantList rows = localUploadRows(ids);
                Dispatch::onMain([apply, rows] { apply(rows); });
            });
            return;
        }
    }
}

// Serves both new candidates and the fonts already syncing; which of them appear depends only on
// what m_needUploadArray holds at this moment.
void KXMyFontsView::loaduploadwindowViewWithWebFonts() {
    KXFontUploadWindowController::openUploadWindow(m_needUploadArray, KXUploadOpenMode::NewUpload);
}

// Passes the same list as the new upload; only the mode differs.
void KXMyFontsView::keepuploadingLoadwindowView() {
    KXFontUploadWindowController::openUploadWindow(m_needUploadArray, KXUploadOpenMode::KeepUploading);
}

void KXMyFontsView::seeuploadwindowViewWithWebFonts() {
    // The record uploads nothing: an open window keeps its rows, only its tab changes.
    KXFontUploadWindowController::openUploadWindow({}, KXUploadOpenMode::SeeCloudFonts);
}

// --- the sync tip

QWidget* KXMyFontsView::uploadTipView() {
    // One tip at a time: a second call returns the one on show, with the text it was built with.
    if (m_uploadTipView) return m_uploadTipView;
    auto* tip = new KXLabel(this);
    tip->setObjectName(QStringLiteral("uploadTipView"));
    tip->setScaledContents(true);
    tip->setPixmap(KXImages::pixmap(QStringLiteral("upLoadtipsBg"), QSize(220, 41)));
    Layout::anchor(tip).right(60).top(34).size(220, 41);

    // The hint text invites the user to sync until it has been dismissed; otherwise the tip says
    // that fonts are syncing.
    auto* label = new KXLabel(syncHintWanted() ? QStringLiteral("同步字体数据，多端随时使用")
                                               : QStringLiteral("字体正在同步，点击查看进度"),
                              tip);
    label->setObjectName(QStringLiteral("uploadTipLabel"));
    label->setFont(systemFontOfSize(12));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Has to come before the move, which uses the label's height: at a height of 16 the top is 20
    // + 3 - 8 = 15.
    label->adjustSize();
    // Centred 3 points below the middle: the pointer of the picture takes the top.
    label->move(10, 41 / 2 + 3 - label->height() / 2);

    auto* ok = new KXBaseButton(tip);
    ok->setObjectName(QStringLiteral("uploadTipButton"));
    ok->setTitle(QStringLiteral("知道了"));
    ok->setNormalFont(systemFontOfSize(10));
    ok->setNormalColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    ok->setNormalBgColor(Qt::white);
    ok->setLayerCornerRadius(2);
    ok->setKXBaseButtonAlignment(Qt::AlignCenter);
    // Left edge 179 and width 35 end at 214, 6 short of the tip's right edge. Top 14 and height 18
    // put the middle at 23, the same line as the label's.
    ok->setGeometry(220 - 6 - 35, 41 / 2 + 3 - 9, 35, 18);
    connect(ok, &QAbstractButton::clicked, this, [this] { uploadtipViewBtnClick(); });

    m_uploadTipView = tip;
    tip->show();
    tip->raise();
    return tip;
}

void KXMyFontsView::uploadtipViewBtnClick() {
    if (m_uploadTipView) {
        m_uploadTipView->hide();
        // This runs inside the click of a button that is a child of the tip, so the tip must not
        // be deleted before the click has returned.
        m_uploadTipView->deleteLater();
        // Cleared at once, so the next uploadTipView builds a new tip instead of returning the one
        // about to go.
        m_uploadTipView = nullptr;
    }
    // Only a dismissed hint is recorded; closing a progress tip in another build writes nothing.
    if (syncHintWanted()) {
        UserDefaults& d = UserDefaults::standard();
        d.setValue(KXDefaultsKey::uploadFontSet, QStringLiteral("1"));
        d.synchronize();
    }
}

// --- the uploading indicator and the engine's notices

void KXMyFontsView::receiveduploadingBegain() {
    // A repeated notice changes nothing. isHidden reads the indicator's own flag, so the test also
    // holds while the page itself is not on screen.
    if (!m_uploadImageview->isHidden()) return;
    m_uploadBtn->setImage(QPixmap());
    m_uploadImageview->setPixmap(
        KXImages::pixmap(KXThemeManager::themeManager().myFontuploadingImgStr(), QSize(22, 22)));
    m_uploadImageview->show();
    m_uploadImageview->raise();
}

void KXMyFontsView::receiveduploadingEnd() {
    m_uploadImageview->hide();
    // The picture removed at the start is read from the theme again, so a theme changed during the
    // upload is followed.
    m_uploadBtn->setImage(
        KXImages::pixmap(KXThemeManager::themeManager().myfontupLoadBtnStr(), QSize(22, 22)));
}

void KXMyFontsView::noticeUpLoadfontDone(const QVariant& fontid) {
    if (m_needUploadArray.isEmpty() || !fontid.isValid() || Json::toText(fontid).isEmpty()) return;
    const qint64 id = Json::toInt(fontid);
    // An uploaded font is no longer a candidate; otherwise the next dialog would offer it again.
    m_needUploadArray.removeIf(
        [id](const QVariant& row) { return Json::toInt(row.toMap().value(QStringLiteral("fontid"))) == id; });
}

void KXMyFontsView::noticeDeletewebfonts(const QVariant& fontid) {
    if (!fontid.isValid() || Json::toText(fontid).isEmpty()) return;
    // The record carries nothing but the id, so refreshTags can only go by that.
    auto record = std::make_shared<KXFontBaseModel>();
    record->fontid = int(Json::toInt(fontid));
    refreshTags(QString(), record);
}

// --- the menu's sync of one font

void KXMyFontsView::uploadCurrentFont(const KXFontBaseModelPtr& modelRef) {
    // A copy: the reference may point into a list this changes.
    const KXFontBaseModelPtr model = modelRef;
    // From here the font's local row is read off the main thread, and the rest happens when it
    // arrives.
    if (!model) return;
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        loadLoginWindow();
        return;
    }
    const QString id = QString::number(model->fontid);
    auto apply = Dispatch::bound(this, [this, model, id](QVariantList rows) {
        // The path is written into the shared record, so other holders of it see it too. Where
        // several rows come back, the last one is used throughout.
        if (model->ttfPath.isEmpty() && !rows.isEmpty())
            model->ttfPath = Json::toText(rows.last().toMap().value(QStringLiteral("ttfPath")));
        if (KXFontUploadWindowController::existingWindow()) {
            // The open window queues the font's local row; without one it has nothing to queue.
            if (!rows.isEmpty()) KXFontUploadWindowController::syncOneFont(rows.last().toMap());
        } else {
            // Without an open window the font is described from its record, so it can be handed
            // over even when no local row was found.
            QVariantMap font{{QStringLiteral("fontid"), id},
                             {QStringLiteral("fontname"), model->fontname},
                             {QStringLiteral("ttfPath"), model->ttfPath}};
            // A face of a collection file: the row says which face of the file it is.
            const QVariantMap row = rows.isEmpty() ? QVariantMap() : rows.last().toMap();
            const QString face = QLatin1String(KXLocalFontsStore::kFaceIndexKey);
            // The face index belongs to the row's file. If the record names another path, the
            // index could point at the wrong face, so it is left out.
            if (row.contains(face) && Json::toText(row.value(QStringLiteral("ttfPath"))) == model->ttfPath)
                font.insert(face, row.value(face));
            KXFontUploadWindowController::syncOneFont(font);
        }
        QPointer<QWidget> tip = uploadTipView();
        // The tip goes by itself only once uploadFontSet is stored; until then it stays until its
        // button is clicked.
        if (UserDefaults::standard().contains(KXDefaultsKey::uploadFontSet))
            Dispatch::after(this, 3000, [this, tip] {
                // If the user closed this tip and another was opened before the timer ran, the
                // pointers differ and the newer tip is left alone.
                if (!tip || tip != m_uploadTipView) return;
                tip->hide();
                tip->deleteLater();
                m_uploadTipView = nullptr;
            });
    });
    Dispatch::async(Dispatch::Priority::Default, [id, apply] {
        const QVariantList rows = KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs(id);
        Dispatch::onMain([apply, rows] { apply(rows); });
    });
}
