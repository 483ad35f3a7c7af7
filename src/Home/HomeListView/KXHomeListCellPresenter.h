#pragma once
// What a font row shows for one record, decided without any widget: texts,
// insets, the badge chain and its width, the preview address, the toggle's
// resting state and which transfer milestones a progress value reaches. The
// row widget (KXHomeListTableCellView) only applies the result. The record is
// read, never written: records are shared by every list, so "is this a member
// font" and "which badges show" are decisions of this presenter, not fields.

#include "Home/HomeData/KXFontBaseModel.h"

#include <QString>
#include <QStringList>
#include <array>

// Everything outside the record that drawing depends on.
struct KXHomeListCellContext {
    quint64 rowCellType = 0;  // the row's own kind: 2 on the recommendation detail page
    bool isSearchResult = false;
    // The theme flag as the theme manager names it: true is the light look.
    bool isNight = false;
    bool isEnLanguage = false;
    bool isMembership = false;
    QStringList webActiveFontList;
    QStringList evipFonts;    // bought by the enterprise account
    QStringList unevipFonts;  // bought, not in force yet
    QString pendingClickFontName;

    // The context of the signed-in user and theme in force now (main thread).
    static KXHomeListCellContext current(quint64 rowCellType, bool isSearchResult);
};

struct KXHomeListBadge {
    bool shown = false;
    QString image;  // theme image name; empty keeps the badge's image
    double width = 0.01;
    double gap = 0;
    QString toolTip;
};

struct KXHomeListCellLook {
    enum Badge { Recommended, Bought, Member, Free, Inclusive, GBK, New, ThreeD, BadgeCount };
    enum class Preview { MyFontsSearch, Image, Name };

    QString title;
    double left = 8;            // L
    double top = 10;            // T
    double titleLeftExtra = 0;  // 10 beside a centre title of the my-fonts search

    // Family head controls.
    bool familyControls = false;  // expand button and count label shown
    bool familyExpanded = false;  // the expand button's state
    QString familyCountText;
    bool familyTitleShown = false;
    QString familyTitleText;

    Preview preview = Preview::Name;
    QString previewAddress;
    double cellHeight = 0;  // preview height (30 in rows of kind 2)
    QString centreText;
    QString centreFontPsName;  // empty: system font
    double centreFontSize = 0;
    QString stateMarkImage = QStringLiteral("localState");
    bool stateMarkShown = false;
    bool stateMarkAlignRight = false;

    QString collectImage;
    bool collectHidden = false;  // kept hidden in the enterprise list (not liked)
    bool bottomLineHidden = false;
    bool recognitionStrip = false;  // record kind 12: the anchor strip reaches the bottom

    bool isPurchased = false;
    bool isMemberFont = false;  // decision: the member badge shows
    bool boughtShown = false;
    std::array<KXHomeListBadge, BadgeCount> badges;
    double totalBtnWidth = 0;

    bool toggleShown = true;
    double toggleWidth = 24;
    int toggleState = 0;  // resting state: 0 inactive, 1 active
    QString toggleToolTip;
};

// The milestones a progress value reaches when a row draws it.
struct KXHomeListTransfer {
    bool inFlight = false;  // 0 < p < 1
    bool circleWhenDownloading = false;
    bool authoriseTimers = false;  // exactly 0.85: show the authorise hint 1 s later, hide it 5 s later
    bool postReady = false;        // 0.95 and above for the clicked font: "homelistcellClick"
    bool ninetyNine = false;       // exactly 0.99: hide the circle 4 s later
    bool showCollectNow = false;   // 0.99 on a family head
    bool done = false;             // exactly 1.0
    bool hideCircle = false;       // anything else
};

class KXHomeListCellPresenter {
  public:
    static KXHomeListCellLook present(const KXFontBaseModel& record, const KXHomeListCellContext& context);
    // The milestones a font's transfer progress (KXFontTransfers) reaches.
    static KXHomeListTransfer transfer(const KXFontBaseModel& record, double progress,
                                       const KXHomeListCellContext& context, bool isPurchased);

    // A member font the user may not use: toggle, row click and activation
    // entry go to the member gate instead.
    static bool memberGateStops(const KXFontBaseModel& record, bool isMemberFont, bool isMembership,
                                bool isPurchased);
    // "12款字体", or in search results with " | 含GBK" / " | 含繁体".
    static QString familyCountText(const KXFontBaseModel& record, bool isSearchResult);
    // The preview address of the theme, per language when isnew_imgage says so.
    static QString previewAddress(const KXFontBaseModel& record, const KXHomeListCellContext& context);
    static QString idText(const KXFontBaseModel& record) { return QString::number(record.fontid); }
};
