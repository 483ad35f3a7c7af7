/*
 * Shows the user's fonts as a table of sections, one per tag, with a tag bar above it that narrows
 * the table to the chosen tags. A load fills m_headerData with the chips and m_TagsInfoDic with
 * the fonts by tag id; m_dataA is the flat list of header and font rows built from them, and it is
 * what the table reads. Answers come back in any order, so a load carries a generation number, and
 * m_pendingLoads tells when the last part is in. While tags are chosen, loads fill the dictionary
 * and the rows are built from it afterwards. Code that changes m_dataA has to tell the table, by a
 * reload or by row changes.
 */
#include "Home/MyFonts/KXMyFontsView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/HomeData/KXRecentFonts.h"
#include "Home/HomeData/KXSortingData.h"
#include "Home/MyFonts/KXMyFontsCellCore.h"
#include "Home/MyFonts/KXMyFontsEitdTipView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Style/PlainToolTips.h"
#include "Platform/UI/Windows/KeyWindow.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Alerts/KXBaseAlertEditView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"
#include "Widgets/Menu/KXRightMenuAlertView.h"
#include "Widgets/Toast/KXToast.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMutex>
#include <QResizeEvent>

const QString KXMyFontsView::kRecentTag = QStringLiteral("最近常用");
const QString KXMyFontsView::kLocalTag = QStringLiteral("本地字体");

namespace {

// The fallback of -1 makes an answer without an errcode count as a failure.
bool isOk(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0;
}
QVariantMap payload(const QVariantMap& answer) {
    return answer.value(QStringLiteral("quorvel_data")).toMap();
}
// The name serves as the id too, so the fixed sections are looked up in m_TagsInfoDic and m_dataA
// like real tags. There is no "id" field, and renameTagButtonWithUI passes over such records for
// that reason.
QVariantMap pseudoChip(const QString& name) {
    return {{QStringLiteral("tag_name"), name}, {QStringLiteral("tag_id"), name}};
}

// One slot for all pages of the process. It is created on first use, so it does not depend on the
// order in which static objects are built.
std::shared_ptr<KXMyFontsRowClickHandler>& handlerSlot() {
    static std::shared_ptr<KXMyFontsRowClickHandler> handler;
    return handler;
}

// tagFonts returns a reference, so an unknown tag needs an empty list that outlives the call.
const std::vector<KXFontBaseModelPtr> kNoFonts;

// "标签下还没有字体，去添加字体" in grey with "添加" blue and underlined.
QString emptyListHtml() {
    // The offsets below are counted on this very text: the first 10 characters run up to the link,
    // the next 2 are the link, and the rest starts at 12. A change of the wording must change them
    // too.
    const QString text = QStringLiteral("标签下还没有字体，去添加字体");
    return QStringLiteral(
               "<span style=\"color: rgb(153, 153, 153);\">%1<a href=\"add\" style=\"color: rgb(48, 104, "
               "255); "
               "text-decoration: underline;\">%2</a>%3</span>")
        .arg(text.left(10).toHtmlEscaped(), text.mid(10, 2).toHtmlEscaped(), text.mid(12).toHtmlEscaped());
}

}  // namespace

// Replaces the handler for every page. With a null handler, row clicks do nothing and a login
// request goes to the page's own delegate.
void KXMyFontsView::setRowClickHandler(std::shared_ptr<KXMyFontsRowClickHandler> handler) {
    handlerSlot() = std::move(handler);
}

// The pointer stays valid only until the next setRowClickHandler, since the slot owns the object.
KXMyFontsRowClickHandler* KXMyFontsView::rowClickHandler() {
    return handlerSlot().get();
}

// setUPUI must run before updateMyTags, which at once reloads the table and may fill the tag bar.
// The size is set first because setUPUI lays the views out from it.
KXMyFontsView::KXMyFontsView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMyFontsView"));
    resize(760, 640);
    registerObservers();
    setUPUI();
    updateMyTags();
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("我的字库"));
}

KXMyFontsView::~KXMyFontsView() {
    // A tip still shown has been seen.
    const QObjectList& children = this->children();
    // Qt keeps child widgets in stacking order with the topmost last, so the walk goes backwards
    // and stops at the first one not hidden. Only a tip lying on top of everything else is marked
    // as seen.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isHidden()) continue;
        if (qobject_cast<KXMyFontsEitdTipView*>(w))
            static_cast<KXMyFontsEitdTipView*>(w)->myfontCoverBtnClick();
        break;
    }
    KXNotificationCenter::defaultCenter().removeObserver(this);
    // The panel lies in the parent view, outside the page: it goes with the page.
    delete m_editView.data();
    // The table is a child and is destroyed after this destructor has run, when the page's own
    // part no longer exists. Clearing both pointers keeps it from calling back into the page.
    m_listView->setDataSource(nullptr);
    m_listView->setDelegate(nullptr);
    if (KXScreenLoadingView::sharedLoading().parentWidget() == this) KXScreenLoadingView::dissmissLoading();
}

void KXMyFontsView::registerObservers() {
    // The end of an activation ("endcellloading") is the row road's: it ends the busy rows it started.
    auto onMain = [this](const QString& name, std::function<void(const KXNotification&)> fn) {
        // The observer registered here copies the notification into the hop, so it still has its
        // data when the main thread gets to it. Binding to the page ties the call to the page's
        // lifetime.
        auto hop = Dispatch::bound(this, fn);
        KXNotificationCenter::defaultCenter().addObserver(
            name, this, [hop](const KXNotification& n) { Dispatch::onMain([hop, n] { hop(n); }); });
    };
    onMain(QStringLiteral("refreshMyfontViewCell"), [this](const KXNotification&) { updateMyTags(); });
    onMain(QStringLiteral("newTagAddFontid"),
           [this](const KXNotification& n) { newTagAddFontid(n.userInfo.value(QStringLiteral("fontid"))); });
    onMain(QStringLiteral("removeFromSuperviewWithoutNeedingDisplay"),
           [this](const KXNotification&) { removeFromSuperviewWithoutNeedingDisplay(); });
    onMain(QStringLiteral("UpdateWebFontListAfterSetting"),
           [this](const KXNotification&) { updateWebFontList(); });
    onMain(KXFontsUploadNotification::begin, [this](const KXNotification&) { receiveduploadingBegain(); });
    onMain(KXFontsUploadNotification::end, [this](const KXNotification&) { receiveduploadingEnd(); });
    onMain(KXFontsUploadNotification::done, [this](const KXNotification& n) {
        noticeUpLoadfontDone(n.userInfo.value(QStringLiteral("fontid")));
    });
    onMain(QStringLiteral("deletewebfonts"), [this](const KXNotification& n) {
        noticeDeletewebfonts(n.userInfo.value(QStringLiteral("fontid")));
    });
}

// --- interface

void KXMyFontsView::setUPUI() {
    // The same height the slider gives at its middle value, 0.5.
    m_rowHeight = 45;
    m_topView = new KXHomeListTopView(this);
    m_topView->searchBlock = [this] { searchBtnClick(); };

    m_myTopicLabel = new KXLabel(QStringLiteral("我的标签"), this);
    m_myTopicLabel->setObjectName(QStringLiteral("myTopicLabel"));
    m_myTopicLabel->setFont(systemFontOfSize(13));

    m_resetBtn = new KXBaseButton(this);
    m_resetBtn->setObjectName(QStringLiteral("resetBtn"));
    m_resetBtn->setTitle(QStringLiteral("重置"));
    m_resetBtn->setNormalFont(systemFontOfSize(10));
    m_resetBtn->setNormalColor(theme().filterViewReset());
    m_resetBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_resetBtn->setLayerCornerRadius(2);
    m_resetBtn->setToolTip(QStringLiteral("重置已选标签"));
    connect(m_resetBtn, &QAbstractButton::clicked, this, [this] { resetBtnClick(); });

    auto imageButton = [this](const QString& name, const QString& tip) {
        auto* b = new KXBaseButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        return b;
    };
    m_searchBtn = imageButton(QStringLiteral("searchBtn"), QStringLiteral("搜索"));
    connect(m_searchBtn, &QAbstractButton::clicked, this, [this] { searchBtnClick(); });
    m_editBtn = imageButton(QStringLiteral("editBtn"), QStringLiteral("标签管理"));
    m_uploadBtn = imageButton(QStringLiteral("uploadBtn"), QStringLiteral("同步字体至云端"));
    m_editBtn->setDelegate(this);
    m_uploadBtn->setDelegate(this);
    connect(m_uploadBtn, &QAbstractButton::clicked, this, [this] { upLoadBtnClick(); });
    // Lets eventFilter answer the tool tip event of this button and place the tip itself.
    m_uploadBtn->installEventFilter(this);
    PlainToolTips::placedByWidget(m_uploadBtn);
    m_uploadImageview = new KXLabel(this);
    m_uploadImageview->setObjectName(QStringLiteral("uploadImageview"));
    m_uploadImageview->setScaledContents(true);
    // The picture lies exactly over the upload button; without this it would take the clicks and
    // the hover meant for the button.
    m_uploadImageview->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A page made while the engine uploads shows it at once, not at the next font.
    m_uploadImageview->setHidden(KXFontsUpload::shareupLoader().queue().isEmpty());

    m_topicsbgView = new KXMyFontsTagsView(this);
    m_topicsbgView->setDelegate(this);
    m_topLine2 = new KXBaseView(this);
    m_scanProgress = new KXMyFontsScanProgressView(this);
    // When a scan ends only the local section is replaced; the tags and the recent fonts are not
    // loaded again.
    connect(m_scanProgress, &KXMyFontsScanProgressView::scanEnded, this, [this] { reloadLocalSection(); });

    m_listView = new TableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setDataSource(this);
    m_listView->setDelegate(this);

    m_bottomView = new KXHomeListBottomView(this);
    m_bottomView->setDelegate(this);

    m_addFontsButton = new KXLabel(this);
    m_addFontsButton->setObjectName(QStringLiteral("addFontsButton"));
    m_addFontsButton->setAlignment(Qt::AlignCenter);
    m_addFontsButton->setFont(systemFontOfSize(13));
    m_addFontsButton->setTextFormat(Qt::RichText);
    m_addFontsButton->setText(emptyListHtml());
    m_addFontsButton->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(m_addFontsButton, &QLabel::linkActivated, this, [this] { addFontsWithTagClick(); });
    m_addFontsButton->hide();
    connect(m_editBtn, &QAbstractButton::clicked, this, [this] { editBtnClick(); });

    // The theme pass comes last because it touches every widget made above. It also gives the
    // image buttons their first pictures, which are not set where the buttons are made.
    layoutViews();
    showLoading();
    homeListBottomViewThemeBtnClick();
}

// Places everything from the size and m_tagViewHeight. At 760 x 640 with a bar height of 40 the
// line is at y 110 and the table runs from 111 with a height of 640 - 110 - 1 - 44 = 485. The
// three buttons stand at x 650, 684 and 718, each 22 wide with gaps of 12. Heights are held at 0
// or more for a very small page.
void KXMyFontsView::layoutViews() {
    const int w = width();
    const int h = height();
    m_topView->setGeometry(0, 0, w, 40);
    m_myTopicLabel->setGeometry(20, 50, 60, 20);
    m_resetBtn->setGeometry(84, 51, 36, 18);
    m_uploadBtn->setGeometry(w - 20 - 22, 49, 22, 22);
    m_uploadImageview->setGeometry(m_uploadBtn->geometry());
    m_editBtn->setGeometry(w - 20 - 22 - 12 - 22, 49, 22, 22);
    m_searchBtn->setGeometry(w - 20 - 2 * (22 + 12) - 22, 49, 22, 22);
    const int barTop = 70;
    m_topicsbgView->setGeometry(10, barTop, std::max(0, w - 20), m_tagViewHeight);
    // Read only after the tag bar has its geometry: resizing the bar can make it report a new
    // height, which changes m_tagViewHeight and runs this method again inside that call. An
    // earlier reading would place the table by the old height.
    const int lineTop = barTop + m_tagViewHeight;
    m_topLine2->setGeometry(0, lineTop, w, 1);
    m_scanProgress->setGeometry(0, lineTop - 1, w, 2);
    m_listView->setGeometry(0, lineTop + 1, w, std::max(0, h - lineTop - 1 - 44));
    m_bottomView->setGeometry(0, h - 44, w, 44);
    m_addFontsButton->setGeometry(0, lineTop + 80, w, 30);
    if (m_errorView) m_errorView->setGeometry(rect());
}

void KXMyFontsView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    layoutViews();
}

void KXMyFontsView::setResetBorder(const QColor& colour) {
    m_resetBtn->setLayerBorder(colour, 1);
}

void KXMyFontsView::showLoading() {
    KXScreenLoadingView::showLoadingWithView(this);
}

// The loading view is shared by the whole program, so it is taken away only while it lies on this
// page.
void KXMyFontsView::dismissLoading() {
    if (KXScreenLoadingView::sharedLoading().parentWidget() == this) KXScreenLoadingView::dissmissLoading();
}

void KXMyFontsView::reloadTable() {
    m_listView->reloadData();
}

// --- loading

quint64 KXMyFontsView::newGeneration() {
    // Loads of the former generation return at their isCurrent check and never reach loadEnded, so
    // their share of the count has to be dropped here. Otherwise the loading view would stay for
    // ever.
    m_pendingLoads = 0;
    return ++m_generation;
}

// Each call needs one loadEnded from the same generation. Only the step from 0 to 1 shows the
// loading view, so parts of a load that overlap share it.
void KXMyFontsView::loadStarted() {
    if (m_pendingLoads++ == 0) showLoading();
}

// With two parts running, the first call lowers the count to 1 and returns; the second reaches 0
// and finishes the load. A call at 0 finishes too.
void KXMyFontsView::loadEnded() {
    if (m_pendingLoads > 0 && --m_pendingLoads > 0) return;
    dismissLoading();
    // Sections that arrived while tags were chosen went to their lists only.
    if (!m_seletedTagArray.isEmpty()) showCurrentData();
}

// Starts a full load: the rows go at once, and the new generation makes answers still under way
// worthless. The choice of tags and the folds are left alone, so a caller that wants them gone
// clears them first.
void KXMyFontsView::updateMyTags() {
    const quint64 generation = newGeneration();
    m_dataA.clear();
    reloadTable();
    loadStarted();
    // Without a login there is no tag list to ask for and the page shows local fonts only. The
    // count goes from 1 to 2 when the local load starts, back to 1 here, and to 0 when the local
    // fonts arrive.
    if (!user().islogin()) {
        setUPTagAndlistData({});
        loadEnded();
        return;
    }
    KXHTTPBUSINESS(this).getMyTopicWithTagversion(
        QString(),
        [this, generation](const QVariantMap& answer) {
            // A later load has taken over. loadEnded must not be called either, because the count
            // now belongs to that load.
            if (!isCurrent(generation)) return;
            if (!isOk(answer)) {
                loadEnded();
                return;
            }
            QVariantList tags = payload(answer).value(QStringLiteral("tag")).toList();
            // Moves the default tag to the front and keeps the order of the others: A, B, default
            // becomes default, A, B. Code that adds a new tag relies on this by using index 1,
            // right behind the default.
            if (tags.size() >= 2) {
                for (int i = 0; i < tags.size(); ++i) {
                    if (Json::toInt(tags.at(i).toMap().value(QStringLiteral("is_default"))) == 1) {
                        if (i != 0) tags.move(i, 0);
                        break;
                    }
                }
            }
            // Called before loadEnded, so the loads it starts raise the count first and the
            // loading view stays without a gap.
            setUPTagAndlistData(tags);
            user().setGroupsInfo(tags);
            loadEnded();
        },
        [this, generation](const KXHTTPError&) {
            if (!isCurrent(generation)) return;
            loadEnded();
            if (m_errorView) return;  // one retry view, however often the list fails
            auto* error = new KXNetErrorView(this);
            error->setDelegate(this);
            error->setGeometry(rect());
            error->show();
            error->raise();
            m_errorView = error;
        });
}

// The error view is deleted later because this call comes from its own button. The pointer is
// cleared at once so that another failure can put up a new view.
void KXMyFontsView::KXNetErrorViewRetryBtnClick() {
    if (m_errorView) {
        m_errorView->hide();
        m_errorView->deleteLater();
        m_errorView = nullptr;
    }
    updateMyTags();
}

void KXMyFontsView::refreshListData() {
    // The web-activated list is refreshed first when due; the page reloads after it.
    auto back = Dispatch::bound(this, [this] {
        m_retractTagDictionary.clear();
        updateMyTags();
    });
    // The answer is passed to the main thread before the page is touched, and bound to the page,
    // which may be closed while the list is being fetched.
    KXSortingData().getFontListSQL([back](const QString&) { Dispatch::onMain([back] { back(); }); });
}

void KXMyFontsView::updateWebFontList() {
    user().setIsRefreshWebFontList(true);
    refreshListData();
}

void KXMyFontsView::resetBtnClick() {
    m_retractTagDictionary.clear();
    if (m_seletedTagArray.isEmpty()) return;
    setResetBorder(theme().myFontsResetBtnNorColor());
    // The choice is emptied before the reload. keepChoiceOfChips then leaves the chips off, and
    // the arriving sections go straight into the rows instead of to the dictionary alone.
    m_seletedTagArray.clear();
    updateMyTags();
    m_listView->show();
    m_addFontsButton->hide();
}

void KXMyFontsView::loadLoginWindow() {
    if (m_myFontDelegate) m_myFontDelegate->loginClick();
}

// Rebuilds the chips from the tag list, already sorted with the default first, and starts the
// loads of the sections. The recent fonts load side by side with the tags, while the local fonts
// wait for the tags' answer.
void KXMyFontsView::setUPTagAndlistData(const QVariantList& tags) {
    m_headerData.clear();
    if (user().islogin()) m_headerData << pseudoChip(kRecentTag);
    for (const QVariant& tag : tags) {
        QVariantMap chip = tag.toMap();
        // The id is kept as text under "tag_id" as well, so chips, header rows and m_TagsInfoDic
        // share one kind of key, whatever type the service sent.
        chip.insert(QStringLiteral("tag_id"), Json::toText(chip.value(QStringLiteral("id"))));
        m_headerData << chip;
    }
    // The local chip stands third when there are enough chips. A logged in user with tags D, A, B
    // gets recent, D, local, A, B; without a login and without tags the local chip is alone. The
    // list is therefore never empty when it goes to setupData, which ignores an empty one.
    if (m_headerData.size() < 2)
        m_headerData << pseudoChip(kLocalTag);
    else
        m_headerData.insert(2, pseudoChip(kLocalTag));
    m_topicsbgView->setupData(m_headerData);
    // Has to follow setupData, which makes every chip anew and switched off.
    keepChoiceOfChips();
    // Starts from a height for a single row and lets the bar correct it. The explicit layoutTags
    // after it is needed because setting the geometry gives no resize event when the size stays
    // the same.
    m_tagViewHeight = 40;
    layoutViews();
    m_topicsbgView->layoutTags(m_topicsbgView->width());
    updateRecentFonts();
    if (tags.isEmpty())
        updateLocalFonts();
    else
        initTopicStartImg(tags);
}

void KXMyFontsView::keepChoiceOfChips() {
    // A reload keeps the chosen tags that still exist, and their chips show it.
    QStringList chipIds;
    for (const QVariant& chip : std::as_const(m_headerData))
        chipIds << chip.toMap().value(QStringLiteral("tag_id")).toString();
    // Compared by id and not by the whole record, so a renamed tag stays chosen.
    m_seletedTagArray.removeIf([&](const QVariant& v) {
        return !chipIds.contains(v.toMap().value(QStringLiteral("tag_id")).toString());
    });
    QStringList chosen;
    for (const QVariant& v : std::as_const(m_seletedTagArray))
        chosen << v.toMap().value(QStringLiteral("tag_id")).toString();
    m_topicsbgView->markChosen(chosen);
    setResetBorder(chosen.isEmpty() ? theme().myFontsResetBtnNorColor() : theme().myFontsResetButtonColor());
}

// Asks for the fonts of all tags in one request, leaving out tags without any. Each way through
// ends in updateLocalFonts, so the local section arrives even when there is nothing to ask for or
// the service fails.
void KXMyFontsView::initTopicStartImg(const QVariantList& tags) {
    QStringList ids;
    for (const QVariant& tag : tags) {
        const QVariantMap record = tag.toMap();
        if (!record.value(QStringLiteral("fonts")).toList().isEmpty())
            ids << Json::toText(record.value(QStringLiteral("id")));
    }
    if (ids.isEmpty()) {
        updateLocalFonts();
        return;
    }
    // This request is a part of the running load, so it takes the present generation and does not
    // start a new one.
    const quint64 generation = m_generation;
    loadStarted();
    KXHTTPBUSINESS(this).getTopicInfoWithTagid(
        ids, QString(),
        [this, generation, tags](const QVariantMap& answer) {
            if (!isCurrent(generation)) return;
            if (!isOk(answer)) {
                // Called ahead of loadEnded so that the count goes 1, 2, 1 and not through 0,
                // which would end the load before the local fonts are in.
                updateLocalFonts();
                loadEnded();
                return;
            }
            const QVariantList entries = payload(answer).value(QStringLiteral("tag_info")).toList();
            postUploadFontsWithTagDatas(entries);
            // The generation is checked again afterwards, since a new load may begin while the
            // records are being prepared.
            prepareThen<TagFonts>([entries] { return tagFontsOf(entries); },
                                  [this, generation, entries, tags](TagFonts fonts) {
                                      if (!isCurrent(generation)) return;
                                      initTopicNetFontsNameImg(entries, tags, fonts);
                                      updateLocalFonts();
                                      loadEnded();
                                  });
        },
        [this, generation](const KXHTTPError&) {
            if (!isCurrent(generation)) return;
            updateLocalFonts();
            loadEnded();
        });
}

// Runs off the main thread, so it works on the answer alone and touches nothing of the page. The
// key is the tag id as text; a second entry with the same id replaces the first.
KXMyFontsView::TagFonts KXMyFontsView::tagFontsOf(const QVariantList& entries) {
    TagFonts fonts;
    for (const QVariant& e : entries) {
        const QVariantMap entry = e.toMap();
        Fonts list = KXFontBaseModel::modelsWithList(entry.value(QStringLiteral("fonts")).toList());
        prepareRecords(list);
        fonts.insert(Json::toText(entry.value(QStringLiteral("tag_id"))), std::move(list));
    }
    return fonts;
}

// The make function runs on another thread and must carry all it needs by value. It may not read
// page members, which the main thread can change or destroy meanwhile. The apply function is bound
// to the page and receives the finished result.
template <typename T>
void KXMyFontsView::prepareThen(std::function<T()> make, std::function<void(T)> apply) {
    // Records are made and prepared off the main thread; the page changes on it.
    auto back = Dispatch::bound(this, std::move(apply));
    Dispatch::async(Dispatch::Priority::Default, [make = std::move(make), back] { back(make()); });
}

// Makes rows, chips and dictionary entries from the answer in one go on the main thread, so the
// index of the local section found at the start still holds when the rows are inserted.
void KXMyFontsView::initTopicNetFontsNameImg(const QVariantList& entries, const QVariantList& tags,
                                             const QHash<QString, Fonts>& fonts) {
    const QStringList webActive = user().webActiveFontList();
    // Sections go before the local-fonts section, which may have arrived first.
    const int localAt = headerIndexOf(kLocalTag);
    std::vector<KXMyFontsRow> rows;
    for (const QVariant& e : entries) {
        QVariantMap header = e.toMap();
        const QString tagId = Json::toText(header.value(QStringLiteral("tag_id")));
        // The font list of a section lives in m_TagsInfoDic; the header record does not carry the
        // raw copy.
        header.remove(QStringLiteral("fonts"));
        // The name and the original id are taken from the tag list, matched by id as text, since
        // they are the values the chips were made from.
        for (const QVariant& t : tags) {
            const QVariantMap tag = t.toMap();
            if (Json::toText(tag.value(QStringLiteral("id"))) != tagId) continue;
            header.insert(QStringLiteral("tag_name"), tag.value(QStringLiteral("tag_name")));
            header.insert(QStringLiteral("id"), tag.value(QStringLiteral("id")));
            break;
        }
        const Fonts list = fonts.value(tagId);
        if (!list.empty()) {
            // While a preview text is set, every record needs a non-empty image:
            // changePreimageFontsImage asks the service for those rows and draws the text itself
            // for rows with an empty one.
            if (!m_customStr.isEmpty())
                for (const auto& f : list) f->image = f->night_image = QStringLiteral("kx");
            rows.push_back({header, nullptr});
            // Two passes put the activated fonts first and keep the order inside both groups: 5,
            // 6, 7 with 6 activated gives 6, 5, 7.
            for (const auto& f : list)
                if (webActive.contains(QString::number(f->fontid))) rows.push_back({{}, f});
            for (const auto& f : list)
                if (!webActive.contains(QString::number(f->fontid))) rows.push_back({{}, f});
        }
        // The chip takes over the section's record. Its tag id is set again as text, and
        // is_default is carried over from the old chip.
        for (QVariant& chip : m_headerData) {
            QVariantMap record = chip.toMap();
            if (Json::toText(record.value(QStringLiteral("id"))) != tagId) continue;
            QVariantMap replaced = header;
            replaced.insert(QStringLiteral("tag_id"), tagId);
            if (record.contains(QStringLiteral("is_default")))
                replaced.insert(QStringLiteral("is_default"), record.value(QStringLiteral("is_default")));
            chip = replaced;
        }
        // A tag with no fonts gets an empty entry here but no header row.
        m_TagsInfoDic.insert(tagId, list);
    }
    if (!m_seletedTagArray.isEmpty()) return;  // the chosen sections are built when every load ended
    // With the rows recent header, r1, local header, l1 the local header is at index 2, and the
    // new sections go between r1 and it. Without a local section they go to the end, and the local
    // fonts are appended later.
    const auto at = localAt >= 0 ? m_dataA.begin() + localAt : m_dataA.end();
    m_dataA.insert(at, rows.begin(), rows.end());
    if (!m_customStr.isEmpty())
        changePreimageFontsImage();
    else
        reloadTable();
}

// Runs off the main thread. The isLocalFontTag mark set here makes menuFlags leave out the
// activation entries for these records.
KXMyFontsView::Fonts KXMyFontsView::localFonts() {
    Fonts records = KXFontBaseModel::modelsWithList(KXLocalFontsAnalyzer().getLocalFontInfoArray());
    prepareRecords(records);
    for (const auto& f : records) f->isLocalFontTag = true;
    return records;
}

void KXMyFontsView::updateLocalFonts() {
    const quint64 generation = m_generation;
    loadStarted();
    prepareThen<Fonts>(&KXMyFontsView::localFonts, [this, generation](Fonts records) {
        if (!isCurrent(generation)) return;
        if (!m_customStr.isEmpty())
            for (const auto& f : records) f->localTitle = m_customStr;
        m_TagsInfoDic.insert(kLocalTag, records);
        // The section is added only once, and only while no tag is chosen. With a choice, the
        // dictionary entry is enough, because loadEnded then builds the rows from it.
        if (m_seletedTagArray.isEmpty() && !records.empty() && headerIndexOf(kLocalTag) < 0) {
            QVariantMap header = pseudoChip(kLocalTag);
            header.insert(QStringLiteral("fontscount"), quint64(records.size()));
            m_dataA.push_back({header, nullptr});
            for (const auto& f : records) m_dataA.push_back({{}, f});
            reloadTable();
        }
        loadEnded();
    });
}

// Takes part in the present generation but not in the count, so no loading view appears. A full
// load begun meanwhile makes the result void.
void KXMyFontsView::reloadLocalSection() {
    const quint64 generation = m_generation;
    prepareThen<Fonts>(&KXMyFontsView::localFonts, [this, generation](Fonts records) {
        if (!isCurrent(generation)) return;
        if (!m_customStr.isEmpty())
            for (const auto& f : records) f->localTitle = m_customStr;
        m_TagsInfoDic.insert(kLocalTag, records);
        if (m_seletedTagArray.isEmpty()) {
            // The local section is the last: it is replaced whole, its fold kept.
            const int h = headerIndexOf(kLocalTag);
            if (h >= 0) m_dataA.erase(m_dataA.begin() + h, m_dataA.end());
            // With no local fonts left the header stays away as well, as its rows were erased with
            // it above.
            if (!records.empty()) {
                QVariantMap header = pseudoChip(kLocalTag);
                header.insert(QStringLiteral("fontscount"), quint64(records.size()));
                m_dataA.push_back({header, nullptr});
                // A folded section gets its header alone. Its fonts are in the dictionary already,
                // and unfolding takes them from there.
                if (!isFolded(kLocalTag))
                    for (const auto& f : records) m_dataA.push_back({{}, f});
            }
        } else {
            m_dataA = chosenSectionRows();
        }
        // The table may have been hidden behind the empty text; it comes back as soon as there is
        // a row.
        if (!m_dataA.empty()) {
            m_addFontsButton->hide();
            m_listView->show();
        }
        reloadTable();
    });
}

// Fetches the recent fonts, prepares them off the main thread and hands them to apply. The records
// are marked as recent before apply sees them.
void KXMyFontsView::withRecentFonts(std::function<void(Fonts)> apply) {
    auto prepare = Dispatch::bound(this, [this, apply](Fonts fonts) {
        prepareThen<Fonts>(
            [fonts] {
                prepareRecords(fonts);
                for (const auto& f : fonts) f->isRecentFont = true;
                return fonts;
            },
            apply);
    });
    KXRecentFonts::GetRecentFontsData([prepare](std::vector<KXFontBaseModelPtr> fonts) { prepare(fonts); });
}

// Needs a login, as the chip of this section does. An empty answer ends the part without touching
// the dictionary or the rows.
void KXMyFontsView::updateRecentFonts() {
    if (!user().islogin()) return;
    const quint64 generation = m_generation;
    loadStarted();
    withRecentFonts([this, generation](Fonts fonts) {
        if (!isCurrent(generation)) return;
        if (fonts.empty()) return loadEnded();
        if (!m_customStr.isEmpty())
            for (const auto& f : fonts) f->image = f->night_image = QStringLiteral("kx");
        m_TagsInfoDic.insert(kRecentTag, fonts);
        if (m_seletedTagArray.isEmpty()) {
            // The section goes to the very front, and only if it is not there yet. When it is, the
            // new fonts replace the dictionary entry while the rows on show stay as they are.
            if (m_dataA.empty() ||
                m_dataA.front().header.value(QStringLiteral("tag_name")).toString() != kRecentTag) {
                QVariantMap header = pseudoChip(kRecentTag);
                header.insert(QStringLiteral("fontscount"), quint64(fonts.size()));
                std::vector<KXMyFontsRow> rows{{header, nullptr}};
                for (const auto& f : fonts) rows.push_back({{}, f});
                m_dataA.insert(m_dataA.begin(), rows.begin(), rows.end());
            }
            if (!m_customStr.isEmpty())
                changePreimageFontsImage();
            else
                reloadTable();
        }
        loadEnded();
    });
}

// Completes each record in place with its file path, its marketing data and its marks. The two
// path tables are read once for the whole list and not once for each font.
void KXMyFontsView::prepareRecords(const Fonts& fonts) {
    if (fonts.empty()) return;
    const QVariantMap installed = KXFontPathsFile::fontsPlist().dictionary();
    const QVariantMap session = KXFileManager::sharedKXFileManager()
                                    .returnDecryptDataByPathKey(QStringLiteral("cacheFonts"))
                                    .value_or(QVariantMap());
    std::unique_ptr<KXLocalFontsAnalyzer> analyzer;
    for (const auto& r : fonts) {
        // A font with neither an address nor a file: found here by its names, or another computer's.
        if (r->download_url.isEmpty() && r->ttfPath.isEmpty() &&
            !FontServices::shared().isFontAvailable(r->ps_name)) {
            // Made for the first font that needs it and then reused, so a list without such fonts
            // costs no analyzer.
            if (!analyzer) analyzer = std::make_unique<KXLocalFontsAnalyzer>();
            const QVariantList rows = analyzer->localFontsDetailInfoWithFontIDs(QString::number(r->fontid));
            if (!rows.isEmpty()) {
                const QVariantMap row = rows.first().toMap();
                r->ps_name = Json::toText(row.value(QStringLiteral("ps_name")));
                r->ttfPath = Json::toText(row.value(QStringLiteral("ttfPath")));
                // Asked again with the name just read: the record may be known here while the
                // system still does not offer the font.
                if (!FontServices::shared().isFontAvailable(r->ps_name)) r->isOtherPcFont = true;
            } else {
                r->isOtherPcFont = true;
            }
        }
        r->marketing = KXMyFontsCellCore::current().marketingOf(r->fontid);
        // Installed fonts have their path in the plist and the others in the session's table, both
        // by font name. A path found here replaces one found earlier; an empty one leaves the
        // record unchanged.
        const QString path = Json::toText((r->is_install != 0 ? installed : session).value(r->fontname));
        if (!path.isEmpty()) {
            r->ttfPath = path;
            r->isLocalFont = true;
        }
    }
}

// Gives the row of the first header with this id, or -1. The index holds only until m_dataA
// changes.
int KXMyFontsView::headerIndexOf(const QString& tagId) const {
    for (size_t i = 0; i < m_dataA.size(); ++i)
        if (m_dataA[i].isHeader() && m_dataA[i].tagId() == tagId) return int(i);
    return -1;
}

// The reference points into m_TagsInfoDic and may not survive a change of it. Methods that edit a
// section therefore copy the list, change the copy and insert it again.
const std::vector<KXFontBaseModelPtr>& KXMyFontsView::tagFonts(const QString& tagId) const {
    auto it = m_TagsInfoDic.constFind(tagId);
    return it == m_TagsInfoDic.cend() ? kNoFonts : *it;
}

// --- table

int KXMyFontsView::numberOfRowsInTableView(TableView*) {
    return int(m_dataA.size());
}

double KXMyFontsView::heightOfRow(TableView*, int row) {
    // A row outside the list gets the height of a font row here and no view in viewForRow, so an
    // outdated index from the table does no harm to the list access.
    if (row < 0 || row >= int(m_dataA.size())) return m_rowHeight;
    return m_dataA[row].isHeader() ? kHeaderHeight : m_rowHeight;
}

QWidget* KXMyFontsView::viewForRow(TableView* tableView, int row) {
    if (row < 0 || row >= int(m_dataA.size())) return nullptr;
    const KXMyFontsRow& r = m_dataA[row];
    if (r.isHeader()) {
        auto* cell = tableView->makeViewWithIdentifier<KXMyFontsListHeaderCell>(
            QString::fromLatin1(KXMyFontsListHeaderCell::kIdentifier));
        cell->setDelegate(this);
        cell->setInfoDic(r.header);
        // True means folded here, in spite of the name; KXMyFontsListHeaderCellUnfoldClick reads
        // the flag in the same sense.
        cell->setIsUnfold(m_retractTagDictionary.contains(r.tagId()));
        return cell;
    }
    auto* cell = tableView->makeViewWithIdentifier<KXMyFontslistCell>(
        QString::fromLatin1(KXMyFontslistCell::kIdentifier));
    cell->setDelegate(this);
    // Set before the cell receives the record. At the default row height of 45 this is about 34.6.
    r.font->cellHeight = float(m_rowHeight / 1.3);
    cell->setIsHighLight(row % 2 == 1);
    cell->setModel(r.font);
    return cell;
}

void KXMyFontsView::reloadRowsOfModel(const KXFontBaseModelPtr& modelRef) {
    // A copy: the reference may point into a list this changes.
    const KXFontBaseModelPtr model = modelRef;
    // One record object can stand in several sections, because refreshTags puts the same object
    // into the list of each tag. All rows holding it are reloaded.
    QList<int> rows;
    for (size_t i = 0; i < m_dataA.size(); ++i)
        if (m_dataA[i].font == model) rows << int(i);
    if (!rows.isEmpty()) m_listView->reloadDataForRowIndexes(rows);
}

// --- section updates

KXFontBaseModelPtr KXMyFontsView::sectionCopy(const KXFontBaseModelPtr& model) {
    // The recent and local sections put marks of their own on a record. They work on a copy so
    // that the record in the section it came from keeps its state.
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Copied before the section changes: the reference may point into one of its lists.
    return model ? model->copy() : nullptr;
}

// Removes every record with the font id from the list and returns the removed objects. Handing
// these to dropRowsOf takes away rows by object, so other records of the same font in other
// sections stay.
KXMyFontsView::Fonts KXMyFontsView::takeOutFont(Fonts& list, int fontid) {
    Fonts gone;
    std::erase_if(list, [&](const KXFontBaseModelPtr& f) {
        if (f->fontid != fontid) return false;
        gone.push_back(f);
        return true;
    });
    return gone;
}

// Header rows have no font and are passed over.
void KXMyFontsView::dropRowsOf(const Fonts& fonts) {
    std::erase_if(m_dataA, [&](const KXMyFontsRow& row) {
        return row.font && std::find(fonts.begin(), fonts.end(), row.font) != fonts.end();
    });
}

// Puts a font at the head of the recent section after use: an older record of it leaves, the copy
// goes in front, and a list grown past kRecentLimit loses its last entry. In a folded section the
// trimming changes the list only.
void KXMyFontsView::changeRecentWithDataModel(const KXFontBaseModelPtr& modelRef) {
    KXFontBaseModelPtr c = sectionCopy(modelRef);
    if (!c) return;
    c->isRecentFont = true;
    if (m_dataA.empty()) return;
    const bool folded = isFolded(kRecentTag);
    const int h = headerIndexOf(kRecentTag);
    if (h >= 0) {
        Fonts list = tagFonts(kRecentTag);
        // The same font leaves the section wherever it stood, by object.
        dropRowsOf(takeOutFont(list, c->fontid));
        if (!folded) m_dataA.insert(m_dataA.begin() + h + 1, {{}, c});
        list.insert(list.begin(), c);
        if (int(list.size()) > kRecentLimit) {
            const KXFontBaseModelPtr last = list.back();
            list.pop_back();
            if (!folded) std::erase_if(m_dataA, [&](const KXMyFontsRow& row) { return row.font == last; });
        }
        m_TagsInfoDic.insert(kRecentTag, list);
    } else if (m_seletedTagArray.isEmpty()) {
        // The font row goes in first and the header then in front of it, so the table starts with
        // header, font. The dictionary entry is made only if there is none with fonts, so a longer
        // list already loaded is kept.
        QVariantMap header = pseudoChip(kRecentTag);
        m_dataA.insert(m_dataA.begin(), {{}, c});
        m_dataA.insert(m_dataA.begin(), {header, nullptr});
        if (tagFonts(kRecentTag).empty()) m_TagsInfoDic.insert(kRecentTag, {c});
    }
    reloadTable();
}

// Puts a font whose download has ended at the head of the local section, marked as finished.
// Without a local section on show nothing changes.
void KXMyFontsView::changeLocalWithDataModel(const KXFontBaseModelPtr& modelRef) {
    KXFontBaseModelPtr c = sectionCopy(modelRef);
    if (!c) return;
    c->isLoading = false;
    c->progress = 1.0;
    c->isLocalFontTag = true;
    if (m_dataA.empty()) return;
    const int h = headerIndexOf(kLocalTag);
    if (h < 0) return;
    const bool folded = isFolded(kLocalTag);
    Fonts list = tagFonts(kLocalTag);
    // Every earlier record of the font goes, by object: a font listed twice loses both rows.
    const Fonts gone = takeOutFont(list, c->fontid);
    if (!folded) dropRowsOf(gone);
    if (!folded) m_dataA.insert(m_dataA.begin() + h + 1, {{}, c});
    list.insert(list.begin(), c);
    m_TagsInfoDic.insert(kLocalTag, list);
    reloadTable();
}

void KXMyFontsView::newTagAddFontid(const QVariant& fontidValue) {
    const int fontid = int(Json::toInt(fontidValue));
    // With no tag chosen a full reload shows the new tag. With a choice, only the chip is added,
    // so that the rows in view and the choice stay.
    if (m_seletedTagArray.isEmpty()) {
        m_retractTagDictionary.clear();
        updateMyTags();
    } else {
        const quint64 generation = m_generation;
        KXHTTPBUSINESS(this).getMyTopicWithTagversion(
            QString(),
            [this, generation, fontid](const QVariantMap& answer) {
                if (!isCurrent(generation) || !isOk(answer)) return;
                QVariantList tags = payload(answer).value(QStringLiteral("tag")).toList();
                if (tags.size() >= 2) {
                    for (int i = 0; i < tags.size(); ++i) {
                        if (Json::toInt(tags.at(i).toMap().value(QStringLiteral("is_default"))) == 1) {
                            if (i != 0) tags.move(i, 0);
                            break;
                        }
                    }
                }
                if (tags.size() < 2) return;
                // The default tag is at index 0 after the move above, and the one behind it is
                // taken for the new tag.
                QVariantMap record = tags.at(1).toMap();
                Fonts held;
                // The new tag's fonts are taken from records the page already holds, by looking
                // for the font id in the lists of all chips. No further request is needed.
                for (const QVariant& chip : std::as_const(m_headerData))
                    for (const auto& f : tagFonts(chip.toMap().value(QStringLiteral("tag_id")).toString()))
                        if (f->fontid == fontid) held.push_back(f);
                const QString id = Json::toText(record.value(QStringLiteral("id")));
                record.insert(QStringLiteral("tag_id"), id);
                QVariantList ids;
                for (const auto& f : held) ids << f->fontid;
                record.insert(QStringLiteral("fonts"), ids);
                // Index 3 lies behind recent, default and local; the bar puts its chip at index 4,
                // one further because of the create-tag chip. A shorter list gets the record at
                // its end.
                m_headerData.insert(std::min<qsizetype>(3, m_headerData.size()), record);
                m_TagsInfoDic.insert(id, held);
                m_topicsbgView->addTagButton(record);
                user().setGroupsInfo(tags);
            },
            [](const KXHTTPError&) {});
    }
    KXMyFontsEitdTipView::showOver(this);
}

// --- preview text

void KXMyFontsView::homeListBttomViewChangeStr(const QString& text) {
    setCustomText(text);
}

void KXMyFontsView::setCustomText(const QString& text) {
    m_customStr = text;
    changePreimageFontsImage();
}

// Applies the preview text to the rows on show. Rows with an image get a new picture from the
// service, rows without one take the text as localTitle. An empty text goes back to the normal
// pictures through resetNilStringCurrentData.
void KXMyFontsView::changePreimageFontsImage() {
    if (m_dataA.empty()) return;
    if (m_customStr.isEmpty()) {
        resetNilStringCurrentData();
        return;
    }
    // Remembers row and record for each id sent, in the same order, because the answer is matched
    // to them by position.
    m_netCellIndexArray.clear();
    QStringList ids;
    for (size_t i = 0; i < m_dataA.size(); ++i) {
        const KXFontBaseModelPtr& f = m_dataA[i].font;
        if (!f) continue;
        if (!f->image.isEmpty()) {
            m_netCellIndexArray.emplace_back(int(i), f);
            ids << QString::number(f->fontid);
        } else {
            f->localTitle = m_customStr;
        }
    }
    if (ids.isEmpty()) {
        reloadTable();
        return;
    }
    // The number identifies the latest request; getNewShowData compares it when the answer comes.
    const quint64 request = ++m_previewRequest;
    KXHTTPBUSINESS(this).GetFontImgsByString(
        m_customStr, ids,
        [this, request](const QVariantMap& answer) {
            if (!isOk(answer)) return;
            getNewShowData(payload(answer).value(QStringLiteral("lists")).toList(), request);
        },
        [](const KXHTTPError&) {});
}

void KXMyFontsView::getNewShowData(const QVariantList& lists, quint64 request) {
    // An answer for an older text (or older rows) is dropped.
    if (request != m_previewRequest) return;
    // Position is the only link between answer and rows, so a different length means that the
    // entries cannot be assigned.
    if (lists.size() != qsizetype(m_netCellIndexArray.size()) || m_dataA.empty()) return;
    for (qsizetype i = 0; i < lists.size(); ++i) {
        const auto& [row, model] = m_netCellIndexArray[size_t(i)];
        // The row must still hold the same record object; rows inserted, removed or rebuilt since
        // the request would otherwise receive another font's picture.
        if (row >= int(m_dataA.size()) || m_dataA[size_t(row)].font != model) return;
        const QVariantMap element = lists.at(i).toMap();
        model->image = Json::toText(element.value(QStringLiteral("image")));
        model->night_image = Json::toText(element.value(QStringLiteral("night_image")));
        model->isnew_imgage = QString();
        model->status = int(Json::toInt(element.value(QStringLiteral("status"))));
    }
    reloadTable();
}

// Brings back the normal pictures. With no choice it is a full load; otherwise only the chosen
// sections are fetched again, and the rows are rebuilt once all of them have answered.
void KXMyFontsView::resetNilStringCurrentData() {
    if (m_seletedTagArray.isEmpty()) {
        updateMyTags();
        return;
    }
    const quint64 generation = newGeneration();
    // Starts at 1 for the loop itself, and the last done below gives that one back. A part that
    // finishes early therefore cannot bring the count to 0 while others are still being started.
    // Recent plus two tags makes 1 + 1 + 1 = 3, the two tags sharing one request.
    auto pending = std::make_shared<int>(1);
    auto done = [this, generation, pending] {
        if (--*pending > 0 || !isCurrent(generation)) return;
        setUpStartImageData();
    };
    QStringList ids;
    for (const QVariant& v : std::as_const(m_seletedTagArray)) {
        if (v.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap chip = v.toMap();
        const QString id =
            Json::toText(chip.contains(QStringLiteral("id")) ? chip.value(QStringLiteral("id"))
                                                             : chip.value(QStringLiteral("tag_id")));
        // The records are prepared as a full load prepares them (paths, marks, other computers' fonts).
        if (id == kRecentTag) {
            ++*pending;
            withRecentFonts([this, done](Fonts fonts) {
                // The user may have typed a new text while the fonts were loading.
                if (!m_customStr.isEmpty())
                    for (const auto& f : fonts) f->image = f->night_image = QStringLiteral("kx");
                m_TagsInfoDic.insert(kRecentTag, fonts);
                done();
            });
        } else if (id == kLocalTag) {
            ++*pending;
            prepareThen<Fonts>(&KXMyFontsView::localFonts, [this, done](Fonts fonts) {
                m_TagsInfoDic.insert(kLocalTag, fonts);
                done();
            });
        } else {
            ids << id;
        }
    }
    if (!ids.isEmpty()) {
        ++*pending;
        KXHTTPBUSINESS(this).getTopicInfoWithTagid(
            ids, QString(),
            [this, done](const QVariantMap& answer) {
                // A failed part is counted as finished too. Its section is then built from the
                // list the dictionary already had.
                if (!isOk(answer)) return done();
                const QVariantList entries = payload(answer).value(QStringLiteral("tag_info")).toList();
                postUploadFontsWithTagDatas(entries);
                prepareThen<TagFonts>([entries] { return tagFontsOf(entries); },
                                      [this, done](TagFonts fonts) {
                                          for (auto it = fonts.cbegin(); it != fonts.cend(); ++it)
                                              m_TagsInfoDic.insert(it.key(), it.value());
                                          done();
                                      });
            },
            [done](const KXHTTPError&) { done(); });
    }
    done();
}

std::vector<KXMyFontsRow> KXMyFontsView::chosenSectionRows() const {
    // The chosen tags' sections, the latest choice first; a folded section keeps its header only.
    std::vector<KXMyFontsRow> rows;
    // Goes backwards, as new choices are appended: A chosen before B gives the section of B first.
    // The chip record of the choice becomes the header row, and tags without fonts get none.
    for (auto it = m_seletedTagArray.crbegin(); it != m_seletedTagArray.crend(); ++it) {
        const QVariantMap chip = it->toMap();
        const QString tagId = chip.value(QStringLiteral("tag_id")).toString();
        const Fonts& list = tagFonts(tagId);
        if (list.empty()) continue;
        rows.push_back({chip, nullptr});
        if (!isFolded(tagId))
            for (const auto& f : list) rows.push_back({{}, f});
    }
    return rows;
}

void KXMyFontsView::setUpStartImageData() {
    m_dataA = chosenSectionRows();
    dismissLoading();
    reloadTable();
}

// --- choice and folding

void KXMyFontsView::KXMyFontsTagsViewTagButtonClick(const QVariantMap& info) {
    // Three uses meet here: the create-tag chip opens a dialog, another chip joins or leaves the
    // choice, and an empty record, as refreshTags sends it, only rebuilds the rows with the choice
    // unchanged.
    if (!info.isEmpty() && info.value(QStringLiteral("tag_name")).toString() == QStringLiteral("创建标签")) {
        if (!user().islogin()) {
            loadLoginWindow();
            return;
        }
        QWidget* host = parentWidget() ? parentWidget() : this;
        auto* dialog = new KXBaseAlertEditView(QStringLiteral("创建标签"), QString(), QStringLiteral("取消"),
                                               QStringLiteral("确定"), host);
        // The dialog belongs to the parent where there is one and can outlive the page, so its
        // answer is bound to the page.
        dialog->returnBlock = Dispatch::bound(this, [this](const QVariantMap& result) {
            myfontviewCreateNewTag(result.value(QStringLiteral("name")).toString());
        });
        Layout::anchor(dialog).pinEdges();
        dialog->show();
        dialog->raise();
        return;
    }
    if (!user().islogin()) return;
    m_dataA.clear();
    reloadTable();
    m_listView->show();
    const QString tagId = info.value(QStringLiteral("tag_id")).toString();
    bool found = false;
    // A chip found in the choice is taken out, and one not found is appended below. Clicks on A,
    // B, A leave only B.
    for (qsizetype i = 0; !info.isEmpty() && i < m_seletedTagArray.size(); ++i) {
        if (m_seletedTagArray.at(i).toMap().value(QStringLiteral("tag_id")).toString() != tagId) continue;
        m_seletedTagArray.removeAt(i);
        found = true;
        if (m_seletedTagArray.isEmpty()) setResetBorder(theme().myFontsResetBtnNorColor());
        break;
    }
    if (!found && !info.isEmpty()) {
        m_seletedTagArray << info;
        setResetBorder(theme().myFontsResetButtonColor());
    }
    showCurrentData();
}

// Builds the rows anew from the dictionary, either for all chips or for the chosen ones, and
// switches between table and empty text. It sends no request for the sections, so it shows what
// the loads have delivered so far.
void KXMyFontsView::showCurrentData() {
    m_dataA.clear();
    QVariantList chips = m_headerData;
    // The local-fonts chip is found by its id, whatever its place, and its section goes last.
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (chips.at(i).toMap().value(QStringLiteral("tag_id")).toString() != kLocalTag) continue;
        // Works on a copy, so the chips keep their places: recent, D, local, A gives the sections
        // recent, D, A, local.
        chips.append(chips.takeAt(i));
        break;
    }
    if (m_seletedTagArray.isEmpty()) {
        // The rows below are written out in full, so no section may remain marked as folded.
        m_retractTagDictionary.clear();
        for (const QVariant& chip : std::as_const(chips)) {
            const QVariantMap record = chip.toMap();
            const Fonts& list = tagFonts(record.value(QStringLiteral("tag_id")).toString());
            if (list.empty()) continue;
            m_dataA.push_back({record, nullptr});
            for (const auto& f : list) m_dataA.push_back({{}, f});
        }
    } else {
        m_dataA = chosenSectionRows();
        sendTagInfoForCandidates();
    }
    // While parts are still loading, empty rows do not mean that there are no fonts, so the empty
    // text waits for the last one.
    if (m_dataA.empty() && m_pendingLoads == 0) {
        showEmptyText();
        m_listView->hide();
    } else {
        m_addFontsButton->hide();
        m_listView->show();
    }
    if (!m_customStr.isEmpty())
        changePreimageFontsImage();
    else
        reloadTable();
}

void KXMyFontsView::showEmptyText() {
    // Recent fonts come from use and not from tagging, so with that chip alone the text has no
    // link for adding fonts.
    const bool recentOnly =
        m_seletedTagArray.size() == 1 &&
        m_seletedTagArray.first().toMap().value(QStringLiteral("tag_id")).toString() == kRecentTag;
    m_addFontsButton->setText(
        recentOnly ? QStringLiteral("<span style=\"color: rgb(153, 153, 153);\">当前标签下没有字体</span>")
                   : emptyListHtml());
    m_addFontsButton->show();
    m_addFontsButton->raise();
}

void KXMyFontsView::KXMyFontsTagsViewTagMaxHeight(double height) {
    const int h = int(height);
    // Ends the exchange between page and bar: a new height resizes the bar, which lays out and
    // reports again, and the same height a second time stops here.
    if (h == m_tagViewHeight) return;
    m_tagViewHeight = h;
    layoutViews();
}

void KXMyFontsView::KXMyFontsListHeaderCellUnfoldClick(const QVariantMap& info) {
    const QString tagId = info.value(QStringLiteral("tag_id")).toString();
    int h = -1;
    for (int i = int(m_dataA.size()) - 1; i >= 0; --i)
        if (m_dataA[size_t(i)].isHeader() && m_dataA[size_t(i)].tagId() == tagId) {
            h = i;
            break;
        }
    if (h < 0) return;
    const bool fold = info.value(QStringLiteral("isUnfold")).toBool();
    // Folding needs the section's list in the dictionary, because unfolding brings the rows back
    // from it. With the header at row 4 and three fonts, rows 5, 6 and 7 go.
    if (fold && m_TagsInfoDic.contains(tagId)) {
        if (isFolded(tagId)) return;
        m_retractTagDictionary.insert(tagId, true);
        // The section's rows are those up to the next header: its list may hold more
        // than it shows (a late answer of the recently used fonts changes the list only).
        int end = h + 1;
        while (end < int(m_dataA.size()) && !m_dataA[size_t(end)].isHeader()) ++end;
        QList<int> gone;
        for (int r = h + 1; r < end; ++r) gone << r;
        // The row list changes before the table is told, since the table takes its row count and
        // views from it.
        m_dataA.erase(m_dataA.begin() + h + 1, m_dataA.begin() + end);
        m_listView->removeRows(gone, TableView::RowAnimation::Fade);
    } else if (!fold) {
        // Ignored when the section is already unfolded, as a second insertion would double its
        // rows.
        if (!isFolded(tagId)) return;
        m_retractTagDictionary.remove(tagId);
        std::vector<KXMyFontsRow> rows;
        QList<int> added;
        for (const auto& f : tagFonts(tagId)) {
            // These are the positions the rows have after the insertion: with the header at row 4
            // and three fonts, 5, 6 and 7.
            added << h + 1 + int(rows.size());
            rows.push_back({{}, f});
        }
        m_dataA.insert(m_dataA.begin() + h + 1, rows.begin(), rows.end());
        m_listView->insertRows(added, TableView::RowAnimation::Fade);
    }
}

void KXMyFontsView::KXMyFontsListHeaderCellEditTag(const QVariantMap& info) {
    QWidget* host = parentWidget() ? parentWidget() : this;
    const QString oldName = info.value(QStringLiteral("tag_name")).toString();
    auto* dialog = new KXBaseAlertEditView(QStringLiteral("编辑标签"), oldName, QStringLiteral("取消"),
                                           QStringLiteral("确定"), host);
    dialog->returnBlock = Dispatch::bound(this, [this, info, oldName](const QVariantMap& result) {
        const QString name = result.value(QStringLiteral("name")).toString();
        // An unchanged name needs no request.
        if (name == oldName) return;
        netEditTagBtnClickWithTagName(name, info.value(QStringLiteral("tag_id")).toString(), info);
    });
    Layout::anchor(dialog).pinEdges();
    dialog->show();
    dialog->raise();
}

// The chip, its record and its empty font list are added only after the service has confirmed the
// tag, as its id comes with that answer.
void KXMyFontsView::myfontviewCreateNewTag(const QString& name) {
    if (name.isEmpty()) return;
    KXHTTPBUSINESS(this).CreateGroupWithName(
        name,
        [this, name](const QVariantMap& answer) {
            if (!isOk(answer)) return;
            KXMyFontsEitdTipView::showOver(this);
            const QString id = Json::toText(payload(answer).value(QStringLiteral("id")));
            const QVariantMap record{{QStringLiteral("tag_id"), id},
                                     {QStringLiteral("tag_name"), name},
                                     {QStringLiteral("fonts"), QVariantList()}};
            m_topicsbgView->addTagButton(record);
            m_headerData.insert(std::min<qsizetype>(3, m_headerData.size()), record);
            m_TagsInfoDic.insert(id, {});
            QVariantList groups = user().groupsInfo();
            if (!groups.isEmpty()) {
                // Index 1 is the place right behind the default tag. An empty list is left empty,
                // as it has no default tag to stand behind.
                groups.insert(1, record);
                user().setGroupsInfo(groups);
            }
            KXHTTPBUSINESS(this).getMyTopicWithTagversion(
                QString(), [](const QVariantMap&) {}, [](const KXHTTPError&) {});
        },
        [](const KXHTTPError&) {});
}

void KXMyFontsView::netEditTagBtnClickWithTagName(const QString& name, const QString& tagId,
                                                  const QVariantMap& origInfo) {
    if (name.isEmpty()) return;
    KXHTTPBUSINESS(this).RenameGroupWithName(
        name, tagId,
        [this, name, tagId, origInfo](const QVariantMap& answer) {
            if (!isOk(answer)) return;
            // The header may be gone after a rebuild: then only the chips change.
            for (size_t i = 0; i < m_dataA.size(); ++i) {
                // Looks for the header by its whole record and not by a row number, because rows
                // can move while the service answers.
                if (!m_dataA[i].isHeader() || m_dataA[i].header != origInfo) continue;
                m_dataA[i].header.insert(QStringLiteral("tag_name"), name);
                m_listView->reloadDataForRowIndexes({int(i)});
                break;
            }
            renameTagButtonWithUI({{QStringLiteral("tag_name"), name}, {QStringLiteral("id"), tagId}});
        },
        [](const KXHTTPError&) {});
}

void KXMyFontsView::renameTagButtonWithUI(const QVariantMap& record) {
    m_topicsbgView->renameTagButton(record);
    const QString id = Json::toText(record.value(QStringLiteral("id")));
    for (QVariant& chip : m_headerData) {
        QVariantMap map = chip.toMap();
        // The recent and local records have no "id" and cannot be renamed. The ids are compared as
        // text, since the service may send numbers.
        if (!map.contains(QStringLiteral("id")) || Json::toText(map.value(QStringLiteral("id"))) != id)
            continue;
        map.insert(QStringLiteral("tag_name"), record.value(QStringLiteral("tag_name")));
        chip = map;
        break;
    }
}

void KXMyFontsView::editBtnClick() {
    if (!user().islogin()) {
        loadLoginWindow();
        return;
    }
    // With fewer than two tags there is at most the default one, which can be neither edited nor
    // deleted.
    if (user().groupsInfo().size() < 2) {
        KXToast::showKXToastTitle(QStringLiteral("默认标签不支持编辑及删除"), 1, this);
        return;
    }
    if (m_editView) return;  // one panel at a time
    QWidget* host = parentWidget();
    // The panel is a child of the parent and not of the page, because the page hides itself below
    // and would hide its children too. The destructor deletes the panel for the same reason.
    auto* panel = new KXMyFontsEditView(host);
    panel->setEditDelegate(this);
    if (host) {
        // From the page's left edge to the parent's other three edges.
        Layout::anchor(panel).left(x()).top(0).right(0).bottom(0);
    } else {
        panel->resize(size());
    }
    m_editView = panel;
    panel->show();
    panel->raise();
    hide();
}

void KXMyFontsView::KXMyFontsEditViewPushNewTagsOrder() {
    m_editView = nullptr;  // it removes itself
    // The choice and the folds are dropped before updateMyTags, so the load fills the rows with
    // all sections in the new order.
    m_seletedTagArray.clear();
    setResetBorder(theme().myFontsResetBtnNorColor());
    show();
    m_listView->show();
    m_addFontsButton->hide();
    m_retractTagDictionary.clear();
    updateMyTags();
}

// Folded sections have no font rows, so their fonts are left out, and a font shown in two sections
// is passed twice.
void KXMyFontsView::searchBtnClick() {
    // The search looks through the fonts the page shows, in row order.
    KXFontEntryList fonts;
    for (const KXMyFontsRow& row : m_dataA)
        if (row.font) fonts.emplace_back(row.font);
    KXCollectionServices::current().showSearchPage(this, kSearchScope, fonts);
}

void KXMyFontsView::addFontsWithTagClick() {
    KXNotificationCenter::defaultCenter().post(QStringLiteral("myfontToCloudView"));
}

void KXMyFontsView::selectedNodata() {
    m_listView->hide();
}

// Fetches the preview pictures again and applies the theme. With no preview text the first call
// becomes a reload of the tags or of the chosen sections.
void KXMyFontsView::removeFromSuperviewWithoutNeedingDisplay() {
    changePreimageFontsImage();
    homeListBottomViewThemeBtnClick();
}

// --- rows

void KXMyFontsView::KXMyFontslistCellMouseDown(const KXFontBaseModelPtr& model) {
    if (KXMyFontsRowClickHandler* handler = rowClickHandler()) handler->myFontsRowClicked(this, model);
}

void KXMyFontsView::showloginWindows() {
    KXMyFontsRowClickHandler* handler = rowClickHandler();
    // A handler that returns true has dealt with the login itself. Otherwise, or with no handler,
    // the page's delegate is asked.
    if (handler && handler->myFontsLoginRequested(this)) return;
    loadLoginWindow();
}

void KXMyFontsView::activeOrCancelSucceedState(bool activated, int fontid) {
    // Every row of the font shows the new state, not only the row that was toggled.
    for (const KXMyFontsRow& row : m_dataA)
        if (row.font && row.font->fontid == fontid) row.font->isActivedFont = activated;
    reloadTable();
}

// --- bottom bar

void KXMyFontsView::homeListBottomViewSliderValueChange(float value) {
    const double x = value;
    // Slider values 0, 0.25, 0.5 and 1 give row heights of 25, 30, 45 and 90.
    m_rowHeight = x < 0.5 ? 20 * x + 25 : 90 * x;
    reloadTable();
}

// Applies the theme to the whole page. It runs at the end of setUPUI as well as on a theme change,
// so it must work with an empty table.
void KXMyFontsView::homeListBottomViewThemeBtnClick() {
    m_topView->refreshHomeListTopViewUI();
    m_bottomView->refreshHomeListBottomViewUI();
    setLayerBackgroundColor(theme().RightBGC());
    m_topLine2->setLayerBackgroundColor(theme().myFontHeaderTopLineColor2());
    m_listView->setBackgroundColor(theme().myFontHeaderTopLineColor());
    reloadTable();
    m_resetBtn->setNormalColor(theme().filterViewReset());
    m_resetBtn->setNormalFont(systemFontOfSize(10));
    m_resetBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    setResetBorder(m_seletedTagArray.isEmpty() ? theme().myFontsResetBtnNorColor()
                                               : theme().myFontsResetButtonColor());
    // Whether the uploading picture is hidden tells if an upload is running. During one the button
    // loses its own image, which would otherwise show under the picture.
    if (m_uploadImageview->isHidden()) {
        m_uploadBtn->setImage(KXImages::pixmap(theme().myfontupLoadBtnStr(), QSize(22, 22)));
    } else {
        m_uploadBtn->setImage(QPixmap());
        m_uploadImageview->setPixmap(KXImages::pixmap(theme().myFontuploadingImgStr(), QSize(22, 22)));
    }
    m_myTopicLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme().myFontsTagTitleColor().name()));
    m_topicsbgView->refreshUI();
    m_editBtn->setImage(KXImages::pixmap(theme().myfontSetImgStr(), QSize(22, 22)));
    m_searchBtn->setImage(KXImages::pixmap(theme().searchImgStr(), QSize(22, 22)));
}

// Returning true ends the event here, so Qt does not open a second tip of its own.
bool KXMyFontsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_uploadBtn && event->type() == QEvent::ToolTip) {
        showUploadBtnTip(static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    }
    return KXBaseView::eventFilter(watched, event);
}

// The sync button sits at the window's right edge: its tip, which the toolkit
// opens to the right of the pointer, moves left to end inside the window.
void KXMyFontsView::showUploadBtnTip(const QPoint& pointer) {
    PlainToolTips::showText(pointer, m_uploadBtn->toolTip(), m_uploadBtn, m_uploadBtn->rect());
    // Qt shows the tip as a top-level widget with the name tested below, and its width is known
    // only once it is open, so it is moved afterwards. With the window ending at 1000 and a tip
    // 120 wide at 950, the tip moves to 880. The + 1 is there because QRect::right is left + width
    // - 1.
    const int windowRight = window()->mapToGlobal(QPoint(window()->width(), 0)).x();
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (tip->objectName() != QStringLiteral("qtooltip_label") || !tip->isVisible()) continue;
        const QRect frame = tip->frameGeometry();
        if (frame.right() + 1 > windowRight) tip->move(windowRight - frame.width(), frame.top());
    }
}

void KXMyFontsView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // While the uploading picture stands over it the upload button shows none of its own.
    if (button == m_uploadBtn && m_uploadImageview->isHidden())
        m_uploadBtn->setImage(KXImages::pixmap(theme().myFontuploadingHoverImgStr(), QSize(22, 22)));
    else if (button == m_editBtn)
        m_editBtn->setImage(KXImages::pixmap(theme().myfontSetHoverImgStr(), QSize(22, 22)));
}

void KXMyFontsView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_uploadBtn && m_uploadImageview->isHidden())
        m_uploadBtn->setImage(KXImages::pixmap(theme().myfontupLoadBtnStr(), QSize(22, 22)));
    else if (button == m_editBtn)
        m_editBtn->setImage(KXImages::pixmap(theme().myfontSetImgStr(), QSize(22, 22)));
}

// --- a font's tags changed

void KXMyFontsView::refreshTags(const QString& tags, const KXFontBaseModelPtr& modelRef) {
    // A copy: the reference may point into a list this changes.
    const KXFontBaseModelPtr model = modelRef;
    if (!model) return;
    // Only refreshes the stored tag list of the user. The sections are updated below without
    // waiting for it.
    KXHTTPBUSINESS(this).getMyTopicWithTagversion(
        QString(),
        [](const QVariantMap& answer) {
            if (isOk(answer)) user().setGroupsInfo(payload(answer).value(QStringLiteral("tag")).toList());
        },
        [](const KXHTTPError&) {});
    // The ids come as one text with commas, so "3,8" gives two tags. An empty text gives none,
    // which is how deleteWebFontandtagfont takes a font out of its tags.
    const QStringList ids = tags.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QVariant& chip : m_headerData) {
        QVariantMap record = chip.toMap();
        const QString tagId = record.value(QStringLiteral("tag_id")).toString();
        Fonts list = tagFonts(tagId);
        if (ids.contains(tagId)) {
            // An older record of the font is replaced by this object and moves to the front, so
            // the font is not listed twice under the tag.
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const KXFontBaseModelPtr& f) { return f->fontid == model->fontid; });
            if (same != list.end()) list.erase(same);
            list.insert(list.begin(), model);
        } else if (std::erase_if(
                       list, [&](const KXFontBaseModelPtr& f) { return f->fontid == model->fontid; }) == 0) {
            continue;
        }
        QVariantList fontIds;
        for (const auto& f : list) fontIds << f->fontid;
        record.insert(QStringLiteral("fonts"), fontIds);
        chip = record;
        m_TagsInfoDic.insert(tagId, list);
    }
    // An empty record leaves the choice as it is and rebuilds the rows from the lists just
    // changed.
    KXMyFontsTagsViewTagButtonClick({});
    // A local font just tagged may go to the cloud at the next sync.
    sendTagInfoForCandidates();
}

// --- context menu

KXMyFontsView::MenuFlags KXMyFontsView::menuFlags(const KXFontBaseModel& r, bool hasTag,
                                                  const QStringList& uploaded, const QStringList& webActive) {
    const QString id = QString::number(r.fontid);
    // Being in the cloud counts only for a row under a real tag. In the recent and local sections,
    // which give no tag, a font can still have hasWebFont through its status of 2.
    const bool inCloud = hasTag && uploaded.contains(id);
    MenuFlags flags;
    flags.hasInfo = r.has_info != 0;
    flags.hasTag = hasTag;
    flags.hasWebFont = r.status == 2 || inCloud;
    // Only a font file on this machine can be synced (not a pseudo path of the store or a PostScript name).
    flags.uploadFont = !inCloud && r.ttfPath.size() >= 8 && KXFontsUpload::isUploadableFile(r.ttfPath) &&
                       r.status <= 1 && hasTag && !r.isOtherPcFont;
    flags.hasActive = !r.isLocalFontTag && r.fontid < KXMyFontslistCell::kFirstLocalFontId + 1;
    flags.isActived = webActive.contains(id);
    return flags;
}

// Walks up to the nearest header. The recent and local sections give an empty text because a font
// cannot be taken out of them as out of a tag; a row of -1, for a record no longer on show, does
// the same.
QString KXMyFontsView::sectionTagOfRow(int row) const {
    if (row < 0 || row >= int(m_dataA.size())) return QString();
    for (int i = row; i >= 0; --i) {
        if (!m_dataA[size_t(i)].isHeader()) continue;
        const QString tagId = m_dataA[size_t(i)].tagId();
        return tagId == kRecentTag || tagId == kLocalTag ? QString() : tagId;
    }
    return QString();
}

namespace {
// The record and row of the open menu, and the row view it opened on; the handlers act on them.
struct MenuTarget {
    KXFontBaseModelPtr model;
    int row = -1;
    QPointer<KXMyFontslistCell> cell;
};
// One target is enough because there is a single shared menu.
MenuTarget& menuTarget() {
    static MenuTarget target;
    return target;
}

// Passes the menu's choices on to the page or the row view. The page is held weakly, so a choice
// made after the page has closed does nothing.
class KXMyFontsMenuReceiver : public KXRightMenuAlertViewDelegate, public KXRightMenuActiveAlertViewDelegate {
  public:
    explicit KXMyFontsMenuReceiver(KXMyFontsView* page) : m_page(page) {}
    // The activation entries act on the font the menu opened for, whatever its row view shows by then.
    void KXRightMenuAlertViewActiveFont() override {
        if (menuTarget().cell) menuTarget().cell->activateRecord(menuTarget().model, true);
    }
    void KXRightMenuAlertViewCancelActiveFont() override {
        if (menuTarget().cell) menuTarget().cell->activateRecord(menuTarget().model, false);
    }
    void KXRightMenuAlertViewEditCurrentFontTags() override {
        if (m_page) m_page->KXMyFontslistCellEditFontFromTag(menuTarget().model);
    }
    void KXRightMenuAlertViewSeeFontDemo() override {
        if (m_page && menuTarget().model)
            KXCollectionServices::current().showFontDetail(m_page, menuTarget().model);
    }
    void KXRightMenuAlertViewCancleCurrentFontTag() override {
        if (m_page) m_page->KXMyFontslistCellDeleteFontFromTag(menuTarget().model);
    }
    void KXRightMenuAlertViewDeleteCurrentFont() override {
        if (!m_page) return;
        QWidget* host = m_page->parentWidget() ? m_page->parentWidget() : m_page.data();
        auto* sheet =
            new KXBaseAlertChooseView(QStringLiteral("字体删除后将无法多端使用，且不会出现在标签中"),
                                      QString(), QStringLiteral("取消"), QStringLiteral("确定"), host);
        // The sheet can stay open while another right click replaces this receiver and the menu
        // target, so the block holds copies of the page pointer and the record.
        QPointer<KXMyFontsView> page = m_page;
        const KXFontBaseModelPtr model = menuTarget().model;
        sheet->isSureBlock = [page, model](bool sure) {
            if (sure && page) page->deleteWebFontandtagfont(model);
        };
        Layout::anchor(sheet).pinEdges();
        sheet->show();
        sheet->raise();
    }
    void KXRightMenuAlertViewUploadCurrentFont() override {
        if (m_page) m_page->uploadCurrentFont(menuTarget().model);
    }

  private:
    QPointer<KXMyFontsView> m_page;
};
}  // namespace

void KXMyFontsView::KXMyFontslistCellRightMouseDown(const KXFontBaseModelPtr& modelRef, QMouseEvent* event,
                                                    KXMyFontslistCell* cell) {
    // A copy: the reference may point into a list this changes.
    const KXFontBaseModelPtr model = modelRef;
    if (!model) return;
    int row = -1;
    for (size_t i = 0; i < m_dataA.size(); ++i)
        if (m_dataA[i].font == model) {
            row = int(i);
            break;
        }
    // Must be set before the menu opens, since its entries read the target only when one is
    // picked.
    menuTarget() = {model, row, cell};
    // The path has to be looked up before menuFlags, which decides by it whether the font can be
    // uploaded.
    if (model->ttfPath.isEmpty() || model->ttfPath == QStringLiteral("(null)")) {
        const QVariantList rows =
            KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs(QString::number(model->fontid));
        if (!rows.isEmpty())
            model->ttfPath = Json::toText(rows.last().toMap().value(QStringLiteral("ttfPath")));
    }
    QStringList uploaded;
    for (const QVariant& id : user().alredyUploadCloudFontA()) uploaded << Json::toText(id);
    const MenuFlags f =
        menuFlags(*model, !sectionTagOfRow(row).isEmpty(), uploaded, user().webActiveFontList());
    static KXMyFontsMenuReceiver* receiver = nullptr;
    // The shared menu keeps the delegates it was last given, so a new receiver for this page
    // replaces the old one and is set as both delegates before the menu opens.
    delete receiver;
    receiver = new KXMyFontsMenuReceiver(this);
    KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
    menu->setDelegate(receiver);
    menu->setActiveDelegate(receiver);
    // The event's position is the row's: the menu places itself from the view that received it.
    KXRightMenuAlertView::popMenuWithEvent(event, cell ? static_cast<QWidget*>(cell) : this, f.hasInfo,
                                           f.hasTag, f.hasWebFont, f.uploadFont, f.hasActive, f.isActived);
}

void KXMyFontsView::KXMyFontslistCellEditFontFromTag(const KXFontBaseModelPtr& modelRef) {
    // A copy: the reference may point into a list this changes.
    const KXFontBaseModelPtr model = modelRef;
    if (!model) return;
    if (!user().islogin()) {
        loadLoginWindow();
        return;
    }
    int row = -1;
    for (size_t i = 0; i < m_dataA.size(); ++i)
        if (m_dataA[i].font == model) row = int(i);
    // The tag panel may answer after the page is gone, so the page is held weakly and the record
    // by its own shared pointer.
    QPointer<KXMyFontsView> page(this);
    // The sections follow the font's new tags; the choice of tags stays.
    KXCollectionServices::current().showFontGroupAddForRecord(this, model, row,
                                                              [page, model](const QString& collectIds) {
                                                                  if (page)
                                                                      page->refreshTags(collectIds, model);
                                                              });
}

void KXMyFontsView::KXMyFontslistCellDeleteFontFromTag(const KXFontBaseModelPtr& modelRef) {
    // A copy: the reference may point into a list this changes.
    const KXFontBaseModelPtr model = modelRef;
    // The record may have left the rows meanwhile: then nothing is removed and nothing sent.
    int i = -1;
    // Searched by object, because the same font can stand in several sections and just the clicked
    // row is meant. Row, list and chip change at once; the request to the service follows.
    for (size_t r = 0; r < m_dataA.size(); ++r)
        if (m_dataA[r].font && m_dataA[r].font == model) {
            i = int(r);
            break;
        }
    if (i < 0) return;
    int h = -1;
    for (int r = i - 1; r >= 0; --r)
        if (m_dataA[size_t(r)].isHeader()) {
            h = r;
            break;
        }
    // The header lies above the font row, so its index h stays right after this removal.
    m_dataA.erase(m_dataA.begin() + i);
    if (h < 0) {
        m_listView->removeRows({i}, TableView::RowAnimation::Fade);
        return;
    }
    const QString tagId = m_dataA[size_t(h)].tagId();
    // The dictionary entry is changed along with the rows; otherwise the font would come back when
    // the section is folded and unfolded or the choice changes.
    Fonts list = tagFonts(tagId);
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const KXFontBaseModelPtr& f) { return f->fontid == model->fontid; });
    if (same != list.end()) list.erase(same);
    m_TagsInfoDic.insert(tagId, list);
    for (QVariant& chip : m_headerData) {
        QVariantMap record = chip.toMap();
        if (record.value(QStringLiteral("tag_id")).toString() != tagId) continue;
        QVariantList ids;
        for (const auto& f : list) ids << f->fontid;
        record.insert(QStringLiteral("fonts"), ids);
        chip = record;
        // The section's header shows the chip as it is now.
        m_dataA[size_t(h)].header = record;
    }
    // The indexes are those from before the removal, in rising order. For the last font of a tag,
    // with the header at 4 and the font at 5, the header goes as well and the table gets 4 and 5.
    QList<int> gone{i};
    if (list.empty()) {
        m_dataA.erase(m_dataA.begin() + h);
        gone.prepend(h);
    }
    if (m_dataA.empty()) m_listView->hide();
    m_listView->removeRows(gone, TableView::RowAnimation::Fade);
    showLoading();
    KXHTTPBUSINESS(this).deleteTopicFontWithFontid(
        model->fontid, tagId,
        [this](const QVariantMap& answer) {
            dismissLoading();
            // The loading view has been taken away just before, and updateMyTags shows it again
            // for its own load.
            if (!isOk(answer)) updateMyTags();  // the service kept the font: show its tags again
        },
        [this](const KXHTTPError&) {
            dismissLoading();
            updateMyTags();
        });
}

// Deletes the font from the cloud and then from the page. Once the service agrees, the record's
// web status, the list of uploaded fonts and the sections are changed in turn, after which the
// menu no longer counts the font as a web font.
void KXMyFontsView::deleteWebFontandtagfont(const KXFontBaseModelPtr& modelRef) {
    // A copy: the reference may point into a list this changes.
    const KXFontBaseModelPtr model = modelRef;
    if (!model) return;
    const QString id = QString::number(model->fontid);
    KXHTTPBUSINESS(this).deleteWebFontWithFontIDs(
        {id},
        [this, model, id](const QVariantMap& answer) {
            // Only a deletion the service confirmed changes the lists (a refusal shows the service's
            // message).
            if (!isOk(answer)) return;
            model->status = 0;
            QVariantList uploaded = user().alredyUploadCloudFontA();
            // Entries are compared as text because the list may hold ids as numbers or as strings.
            uploaded.erase(std::remove_if(uploaded.begin(), uploaded.end(),
                                          [&](const QVariant& v) { return Json::toText(v) == id; }),
                           uploaded.end());
            user().setAlredyUploadCloudFontA(uploaded);
            KXNotificationCenter::defaultCenter().post(QStringLiteral("deleteWebFontandtagfont"),
                                                       QVariantMap{{QStringLiteral("fontid"), id}});
            // No tags are passed, so the font leaves the lists of the chips and the rows are built
            // again.
            refreshTags(QString(), model);
        },
        [](const KXHTTPError&) {
            MLHudAlert::alertWithWindow(keyWindow(), MLHudAlert::Warning, KXMyFontslistCell::kNetworkBad);
        });
}
