/*
 * Turns one font record and a context into plain values a row can apply, without touching a
 * widget. present works in a fixed order: family texts and insets, bought state, preview, badges,
 * then the toggle, whose state depends on the purchase and member decisions made earlier. transfer
 * maps a progress value to milestone flags and takes the purchase decision as an argument instead
 * of working it out again. The record is only read, and what depends on user, theme or language
 * arrives in the context, apart from the theme's badge and collect image names, which present
 * fetches itself.
 */
#include "Home/HomeListView/KXHomeListCellPresenter.h"

#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Ids become text because present compares them with idText's decimal string. A value that holds
// no list gives an empty result, so the font counts as not bought.
QStringList idTexts(const QVariant& list) {
    QStringList ids;
    for (const QVariant& v : list.toList()) ids << Json::toText(v);
    return ids;
}

QString orFontname(const QString& text, const KXFontBaseModel& record) {
    return text.isEmpty() ? record.fontname : text;
}

// Progress milestones are single-precision values: the road writes 0.85 × f as
// a double, which must still meet the 0.85 milestone, while 0.8500001 must not.
bool sameFloat(double p, float milestone) {
    // Both sides must be single precision: 0.85f widened to double is about 0.850000024, which a
    // double 0.85 would never equal.
    return float(p) == milestone;
}

// A hidden badge keeps a width of 0.01 and loses its gap. The caller adds width plus gap to the
// row total itself, so the pairs must stay in step: 38 and 2 here mean 40 there.
void place(KXHomeListBadge& badge, bool shown, double width, double gap) {
    badge.shown = shown;
    badge.width = shown ? width : 0.01;
    badge.gap = shown ? gap : 0;
}

}  // namespace

// pendingClickFontName is not filled here; while it is empty, transfer never reports postReady.
KXHomeListCellContext KXHomeListCellContext::current(quint64 rowCellType, bool isSearchResult) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    KXHomeListCellContext c;
    c.rowCellType = rowCellType;
    c.isSearchResult = isSearchResult;
    c.isNight = KXThemeManager::themeManager().isNight();
    c.isEnLanguage = KXGlobalDataBase::sharedKXGlobalDataBase().isEnLanguage();
    c.isMembership = user.isMembership();
    c.webActiveFontList = user.webActiveFontList();
    const QVariantMap evip = user.evipInfo();
    c.evipFonts = idTexts(evip.value(QStringLiteral("evipFonts")));
    c.unevipFonts = idTexts(evip.value(QStringLiteral("unevipFonts")));
    return c;
}

// isMemberFont must be present's decision, not the raw "vip" code: present drops it when the
// member badge is not shown. A purchase lifts the gate even without a membership.
bool KXHomeListCellPresenter::memberGateStops(const KXFontBaseModel& record, bool isMemberFont,
                                              bool isMembership, bool isPurchased) {
    return isMemberFont && !isMembership && !isPurchased && record.cellType != 10;
}

QString KXHomeListCellPresenter::familyCountText(const KXFontBaseModel& record, bool isSearchResult) {
    const QString count = QString::number(record.familyNum);
    if (!isSearchResult) return QStringLiteral("%1款字体").arg(count);
    QStringList codes;
    if (auto list = const_cast<KXFontBaseModel&>(record).codeidArray())
        for (const QVariant& v : *list) codes << Json::toText(v);
    QString suffix;
    // Code 3 wins over 2 and 4, so a family with codes 2 and 3 gets the GBK suffix. With 12 fonts
    // and code 2 alone the text is "12款字体 | 含繁体"; without a list the suffix stays empty.
    if (codes.contains(QStringLiteral("3")))
        suffix = QStringLiteral(" | 含GBK");
    else if (codes.contains(QStringLiteral("2")) || codes.contains(QStringLiteral("4")))
        suffix = QStringLiteral(" | 含繁体");
    return QStringLiteral("%1款字体%2").arg(count, suffix);
}

QString KXHomeListCellPresenter::previewAddress(const KXFontBaseModel& record,
                                                const KXHomeListCellContext& context) {
    // Rows of kind 2 ignore theme and language. For the others the theme's address is chosen first
    // and serves as the fallback for each later step that finds nothing better.
    if (context.rowCellType == 2) return record.image;
    QString address = context.isNight ? record.image : record.night_image;
    // The catalogue's column may hold a plain address (the "new" badge's image):
    // only an object text carries per-language previews.
    if (!record.isnew_imgage.trimmed().startsWith(u'{')) return address;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(record.isnew_imgage.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        KXLogError(QStringLiteral("json解析失败：%1").arg(error.errorString()));
        return address;
    }
    if (!doc.isObject()) return address;
    // A missing language key gives an empty object and then an empty text, so the fallback below
    // covers it without a separate check.
    const QJsonObject entry =
        doc.object().value(context.isEnLanguage ? QStringLiteral("eng") : QStringLiteral("zh")).toObject();
    // An entry without the theme's address keeps the one of the theme.
    const QString perLanguage =
        entry.value(context.isNight ? QStringLiteral("image") : QStringLiteral("night_image")).toString();
    return perLanguage.isEmpty() ? address : perLanguage;
}

// The order of the steps matters: the bought lookup must precede the badges, which count it, and
// both must precede the toggle, which asks memberGateStops with their results.
KXHomeListCellLook KXHomeListCellPresenter::present(const KXFontBaseModel& record,
                                                    const KXHomeListCellContext& context) {
    KXHomeListCellLook look;
    KXThemeManager& theme = KXThemeManager::themeManager();
    const QString id = idText(record);

    look.title = record.fontname;
    look.left = 8;
    look.top = 10;

    // Family header.
    if (record.is_family_default) {
        // An expanded head shows two titles, the family's in its own label and the font's own
        // below it, hence the top inset of 45 instead of 10. A collapsed head has one title, which
        // becomes the family's.
        look.familyControls = true;
        look.familyExpanded = record.is_family_Expand != 0;
        look.familyCountText = familyCountText(record, context.isSearchResult);
        if (record.is_family_Expand) {
            look.top = 45;
            look.familyTitleShown = true;
            look.familyTitleText = orFontname(record.sort_name, record);
        } else {
            look.title = orFontname(record.sort_name, record);
        }
    }
    // Must follow the head block, because it takes back the controls set there for an expanded
    // family in search results.
    if (record.is_family_Expand && context.isSearchResult) look.familyControls = false;
    if (record.is_family_Expand) look.left = 25;

    look.collectImage = record.isCollected ? theme.fontColBtnSeleImgStr() : theme.fontColBtnNorImgStr();

    // Bought mark: a font in both lists ends with the pending look.
    KXHomeListBadge& bought = look.badges[KXHomeListCellLook::Bought];
    if (context.evipFonts.contains(id)) {
        // The purchase is noted even for cellType 10, where no mark is drawn, because the member
        // gate and the toggle depend on isPurchased and not on the badge.
        look.isPurchased = true;
        if (record.cellType != 10) {
            bought.image = theme.purchasedImgStr();
            bought.toolTip = QStringLiteral("已购买可商用字体");
            look.boughtShown = true;
        }
    }
    if (context.unevipFonts.contains(id)) {
        look.isPurchased = true;
        if (record.cellType != 10) {
            bought.image = theme.unpurchasedImgStr();
            bought.toolTip = QStringLiteral("待生效商用字体");
            look.boughtShown = true;
        }
    }

    // Preview.
    look.cellHeight = context.rowCellType == 2 ? 30 : record.cellHeight;
    // Checked before the image, so a font found in the user's own fonts is drawn as text even if
    // its record has an image. The font size follows the row: a height of 30 gives 30 / 1.2 = 25.
    if (record.isMyfontsSearch) {
        look.preview = KXHomeListCellLook::Preview::MyFontsSearch;
        look.stateMarkImage = QStringLiteral("localFontIcon");
        look.stateMarkAlignRight = true;
        look.stateMarkShown = true;
        look.centreText = orFontname(record.localTitle, record);
        look.centreFontPsName = record.pName;
        look.centreFontSize = look.cellHeight / 1.2;
        look.titleLeftExtra = 10;
    } else if (!record.image.isEmpty()) {
        look.preview = KXHomeListCellLook::Preview::Image;
        look.previewAddress = previewAddress(record, context);
    } else {
        look.preview = KXHomeListCellLook::Preview::Name;
        look.centreText = orFontname(record.localTitle, record);
        look.centreFontSize = look.cellHeight / 1.2;
    }

    look.collectHidden = record.is_like == 0 && record.cellType == 10;

    // Badges: at most two on a row, earlier ones first.
    auto& b = look.badges;
    // count is the number of badges taken so far and width their total with gaps. For a
    // recommended font with marketing "vip,m3": 16 and count 1, then the member badge makes 56 and
    // count 2, so the free badge stays hidden.
    int count = 0;
    double width = 0;
    place(b[KXHomeListCellLook::Recommended], record.isRecommend, 14, 2);
    b[KXHomeListCellLook::Recommended].image = theme.recomTopicImgStr();
    if (record.isRecommend) width = 16;
    place(bought, look.boughtShown, 34, 2);
    if (look.boughtShown) width += 36;

    QString marketing = record.marketing;
    if (look.boughtShown && record.isRecommend) {
        // Two badges already fill the row, so the marketing ones are dropped by taking the else
        // branch below. That also clears isMemberFont, which cannot change the gate here: a shown
        // bought mark implies isPurchased.
        marketing.clear();
        count = 2;
    }
    if (!marketing.isEmpty()) {
        const QStringList codes = marketing.split(QLatin1Char(','));
        if (look.boughtShown || record.isRecommend) count = 1;
        // No count check is needed for this badge, since at most one place is taken by now. The
        // flag survives only if the badge is shown, which keeps the gate in line with what the row
        // displays.
        bool member = codes.contains(QStringLiteral("vip"));
        const bool memberShown = member && record.cellType != 10;
        place(b[KXHomeListCellLook::Member], memberShown, 38, 2);
        b[KXHomeListCellLook::Member].image = theme.memberImgStr();
        if (memberShown) {
            width += 40;
            ++count;
        } else {
            member = false;
        }
        look.isMemberFont = member;

        const bool freeShown = codes.contains(QStringLiteral("m3")) && count <= 1;
        place(b[KXHomeListCellLook::Free], freeShown, 38, 2);
        b[KXHomeListCellLook::Free].image = theme.freeTopicImgStr();
        if (freeShown) {
            width += 40;
            ++count;
        }
        place(b[KXHomeListCellLook::Inclusive], false, 0, 0);
        b[KXHomeListCellLook::Inclusive].image = theme.puhuiTopicImgStr();

        // Decided by the record's codeid rather than a marketing code, but still inside this
        // branch, so it needs a non-empty marketing text as well as a free place.
        const bool gbkShown = record.codeid == 3 && count <= 1;
        place(b[KXHomeListCellLook::GBK], gbkShown, 22, 2);
        b[KXHomeListCellLook::GBK].image = theme.gbkTopicImgStr();
        if (gbkShown) {
            width += 24;
            ++count;
        }
        const bool newShown = codes.contains(QStringLiteral("m5")) && count <= 1;
        place(b[KXHomeListCellLook::New], newShown, 22, 2);
        b[KXHomeListCellLook::New].image = theme.rNewTopicImgStr();
        if (newShown) {
            width += 24;
            ++count;
        }
        const bool threeDShown = record.is_3d && count <= 1;
        place(b[KXHomeListCellLook::ThreeD], threeDShown, 22, 2);
        b[KXHomeListCellLook::ThreeD].image = theme.threeDTopicImgStr();
        if (threeDShown) width += 24;
    } else {
        look.isMemberFont = false;
        // Starts at Member because Recommended and Bought were placed above and must keep their
        // state.
        for (int i = KXHomeListCellLook::Member; i < KXHomeListCellLook::BadgeCount; ++i)
            place(b[size_t(i)], false, 0, 0);
    }

    look.bottomLineHidden = record.cellType == 12;
    look.recognitionStrip = record.cellType == 12;

    // Toggle geometry and resting state.
    if (record.is_family_default && !record.is_family_Expand) {
        look.toggleShown = false;
        look.toggleWidth = 0.01;
    } else if (record.isMyfontsSearch) {
        look.toggleShown = false;
        look.toggleWidth = 10;
    } else {
        look.toggleShown = true;
        look.toggleWidth = 24;
    }
    look.totalBtnWidth = width;

    // An id on the active list still rests at 0 when the gate stops the font, so a lapsed
    // membership shows the font as inactive. The tooltip names the action a click would take, not
    // the current state.
    const bool listed = context.webActiveFontList.contains(id);
    const bool gated = memberGateStops(record, look.isMemberFont, context.isMembership, look.isPurchased);
    look.toggleState = listed && !gated ? 1 : 0;
    look.toggleToolTip = look.toggleState == 1 ? QStringLiteral("取消激活") : QStringLiteral("激活字体");
    return look;
}

KXHomeListTransfer KXHomeListCellPresenter::transfer(const KXFontBaseModel& record, double progress,
                                                     const KXHomeListCellContext& context, bool isPurchased) {
    KXHomeListTransfer t;
    const double p = progress;
    // The ranges are tested in double, so 0.99999999 is still in flight although it rounds to 1 as
    // a float. Zero, negative values and anything above 1 fall through to hideCircle.
    if (p > 0 && p < 1) {
        t.inFlight = true;
        t.circleWhenDownloading = record.is_install != 0 || record.cellType == 10;
        t.authoriseTimers = sameFloat(p, 0.85f) && !isPurchased;
        // Flags inside the range can be set together: 0.99 for the clicked font sets both
        // postReady and ninetyNine. The name check keeps other rows that are downloading from
        // answering the click.
        t.postReady = float(p) >= 0.95f && record.cellType != 2 && record.cellType != 3 &&
                      !context.pendingClickFontName.isEmpty() &&
                      record.fontname == context.pendingClickFontName;
        t.ninetyNine = sameFloat(p, 0.99f);
        t.showCollectNow = t.ninetyNine && record.is_family_default;
    } else if (p == 1.0) {
        t.done = true;
    } else {
        t.hideCircle = true;
    }
    return t;
}
