/*
 * Keeps the themed colours and image names in two tables and generates the class from them. Each
 * table is a macro that applies another macro X to its rows: here X declares a field with its
 * getter and setter, and in setIsNight() X picks the day or night column and calls that setter. A
 * row is therefore the single place where a property is named and given its values. Views read the
 * result through theme(); the getters return copies, so a view has to ask again after a switch to
 * show the new look.
 */
#pragma once
// The look in force: every themed colour and image name, switched as one set
// between the light and the dark look. Main thread only (creation is safe from
// any thread). Nothing here is stored or posted; pages keep the user's choice.

#include <QColor>
#include <QString>

// X(property, day RGB, day alpha, night RGB, night alpha); RGB -1 means the set
// leaves the property as it is.
#define KX_THEME_COLOURS(X)                                       \
    X(RightBGC, 0xFFFFFF, 1.0, 0x414143, 1.0)                     \
    X(listcellBGC, 0xFFFFFF, 1.0, 0x414143, 1.0)                  \
    X(listcellSeleBGC, 0xF2F4F5, 1.0, 0x4B4D4F, 1.0)              \
    X(listcellLabel, 0xB4B4B4, 1.0, 0xABABAB, 1.0)                \
    X(listcellTitleLabel, 0x666666, 1.0, 0xC9C9C9, 1.0)           \
    X(listcellDownload, 0xF3F3F3, 1.0, 0xF3F3F3, 1.0)             \
    X(listcellDownlabel, 0x000000, 1.0, 0x000000, 1.0)            \
    X(CustomTFBGC, 0xF6F6F6, 1.0, 0x292929, 1.0)                  \
    X(CustomTFText, 0x9598A0, 1.0, 0x9598A0, 1.0)                 \
    X(CustomTFText2, 0x464749, 1.0, 0xF5F5F5, 1.0)                \
    X(CustomTFLineNormal, 0xF7F7F7, 1.0, 0x646567, 1.0)           \
    X(CustomTFPlace, 0xCCCCCC, 1.0, 0xCCCCCC, 1.0)                \
    X(sortingViewNormol, 0xCCCCCC, 1.0, 0xCCCCCC, 1.0)            \
    X(sortingViewSelected, 0x977D62, 1.0, 0x977D62, 1.0)          \
    X(filterViewReset, 0x999999, 1.0, 0x999999, 1.0)              \
    X(filterViewTopline, 0xF7F7F7, 1.0, 0x4B4B50, 1.0)            \
    X(filterViewTabNor, 0xAAAAAA, 1.0, 0xAEAEAE, 1.0)             \
    X(filterViewTabSele, 0x000000, 1.0, 0x000000, 1.0)            \
    X(filterViewTabSeleBG, 0xFFAD00, 0.8, 0xFFAD00, 0.8)          \
    X(filterViewTabNorBG, -1, 1.0, -1, 1.0)                       \
    X(filterViewCellBGC, 0xFFFFFF, 1.0, 0x3D3D3D, 1.0)            \
    X(filterViewLine, 0xEEEEEE, 1.0, 0x333333, 1.0)               \
    X(filterViewSection, 0xBCBCBC, 1.0, 0x808080, 1.0)            \
    X(filterViewTagNor, 0x808080, 1.0, 0xB9B9B9, 1.0)             \
    X(filterViewTagSele, 0x262626, 1.0, 0xFFFFFF, 1.0)            \
    X(locallistcellLabel, 0x333333, 1.0, 0xFFFFFF, 1.0)           \
    X(cnBtnNomal, 0x606060, 1.0, 0xFFFFFF, 0.5)                   \
    X(enBtnNomal, 0x606060, 1.0, 0xFFFFFF, 0.5)                   \
    X(cnBtnSelect, 0x2F2F2F, 1.0, 0xFFFFFF, 1.0)                  \
    X(enBtnSelect, 0x2F2F2F, 1.0, 0xFFFFFF, 1.0)                  \
    X(searchViewSubTitleColor, 0x333333, 1.0, 0xFFFFFF, 1.0)      \
    X(tagBtnNormalColor, 0x666666, 1.0, 0xC4C4C4, 1.0)            \
    X(tagBtnSelectedColor, 0x333333, 1.0, 0xFFFFFF, 1.0)          \
    X(preIMgBGColor, 0xF6F7F9, 1.0, 0x3B3B3E, 1.0)                \
    X(progressNumColor, 0x53CF75, 1.0, 0xFFFFFF, 1.0)             \
    X(enterCellLeftColor, 0xFFFFFF, 1.0, 0x535456, 1.0)           \
    X(enterCellRightColor, 0xF8F8F8, 1.0, 0x3C3C3E, 1.0)          \
    X(searchViewBtnNormalColor, 0xF4F4F4, 1.0, 0x545457, 1.0)     \
    X(searchViewBtnHoverColor, 0xE6E6E6, 1.0, 0x5F5F63, 1.0)      \
    X(searchViewBtnTitleColor, 0x777777, 1.0, 0xD8D8D8, 1.0)      \
    X(searchViewListTFHoverColor, 0x333333, 1.0, 0xFFFFFF, 1.0)   \
    X(enterpriseNodataLabelColor, 0x999999, 1.0, 0x999999, 1.0)   \
    X(searchViewNormalLineColor, 0xF7F7F7, 1.0, 0x646567, 1.0)    \
    X(searchViewActivelLineColor, 0xB4B4B4, 1.0, 0xB4B4B4, 1.0)   \
    X(familyBtnNormalColor, 0xB4B4B4, 1.0, 0xABABAB, 1.0)         \
    X(familyBtnSelectedColor, -1, 1.0, -1, 1.0)                   \
    X(searchResultTopNormalColor, 0xAAAAAA, 1.0, 0xAAAAAA, 1.0)   \
    X(searchResultTopSelectedColor, 0x333333, 1.0, 0xFFFFFF, 1.0) \
    X(myFontTagViewBottomLineColor, 0xF2F2F2, 1.0, 0x4B4C4E, 1.0) \
    X(myFontHeaderTopLineColor, 0xEAEAEA, 1.0, 0x38383B, 1.0)     \
    X(myFontHeaderTopLineColor2, 0xDDDDDD, 1.0, 0x56565C, 1.0)    \
    X(myFontHeaderExpandColor, 0xAAAAAA, 1.0, 0xB4B4B4, 1.0)      \
    X(myFontHeaderBgColor, 0xFFFFFF, 1.0, 0x56565C, 1.0)          \
    X(myFontListCellHigtlight, 0xF8F8F8, 1.0, 0x47474C, 1.0)      \
    X(myFontListCellHover, 0xEFEFEF, 1.0, 0x56565C, 1.0)          \
    X(myFontListCellNodataColor, 0x999999, 1.0, 0x999999, 1.0)    \
    X(myFontsTagNormoalColor, 0xF5F5F5, 1.0, 0x56565C, 1.0)       \
    X(myFontsTagSelectedColor, 0xFFFFFF, 1.0, 0x5F5F63, 1.0)      \
    X(myFontsTagHighLightdColor, 0xECECEC, 1.0, 0x757679, 1.0)    \
    X(myFontsTagHoverColor, 0xECECEC, 1.0, 0x4D4D52, 1.0)         \
    X(myFontsTagTitleColor, 0x464749, 1.0, 0xD5D5DA, 1.0)         \
    X(myFontsEditTagTitleColor, 0x444444, 1.0, 0xEAEAEA, 1.0)     \
    X(myFontsEditTagBorderColor, 0xD8D8D8, 1.0, 0x7E7E80, 1.0)    \
    X(myFontsEditTagHovBorderColor, 0x555555, 1.0, 0xDDDDDD, 1.0) \
    X(myFontsListHeaderTitleColor, 0x222222, 1.0, 0xF2F2F2, 1.0)  \
    X(myFontHeaderBottomLineColor, 0xF5F5F5, 1.0, 0x4D4E4F, 1.0)  \
    X(myFontsResetButtonColor, 0x999999, 1.0, 0x999999, 1.0)      \
    X(myFontsResetBtnNorColor, 0xDDDDDD, 1.0, 0x777777, 1.0)      \
    X(refreshDataViewColor, 0xFCF6EF, 1.0, 0x5C5B5A, 1.0)         \
    X(memberlistRightBtnColor, 0x754105, 1.0, 0xF8C385, 1.0)      \
    X(memberlistRightBgColor, 0xFBF6F0, 1.0, 0x464443, 1.0)       \
    X(noticeTitleBgColor, 0xFFFAF5, 1.0, -1, 1.0)                 \
    X(homelistTopBgColor, 0xF2F4F8, 1.0, 0x4B4B50, 1.0)           \
    X(homelistTopTFBgColor, 0xFFFFFF, 1.0, 0x3E3E40, 1.0)         \
    X(listCellSeedemoTextColor, 0x444444, 1.0, 0xD2D2D2, 1.0)     \
    X(listCellSeedemoBgColor, 0xEBEBEB, 1.0, 0x636466, 1.0)       \
    X(listCellCaseTextColor, 0x666666, 1.0, 0xDCDCDC, 1.0)        \
    X(listCellCaseEnterTextColor, 0x444444, 1.0, 0xFFFFFF, 1.0)   \
    X(listCellVerbTextColor, 0x666666, 1.0, 0xDCDCDC, 1.0)        \
    X(fontLibraryListCellBGColor, 0xFFFFFF, 1.0, 0x3D3D41, 1.0)   \
    X(familyFontListViewTitleColor, 0x464749, 1.0, 0xD5D5DA, 1.0)

// X(property, day name, night name); nullptr means the set leaves it as it is.
// Names are resource names of the image catalogue, spelled as the pages use them.
#define KX_THEME_IMAGES(X)                                                                \
    X(seefontDemoImgstr, "fontDemoDay", "fontDemoNight")                                  \
    X(editImgStr, "customStrBtnDay", "customStrBtnNight")                                 \
    X(preImgBtnStr, "preImgBtnStrDS", "preImgBtnStrDS")                                   \
    X(smallImgStr, nullptr, nullptr)                                                      \
    X(bigImgStr, nullptr, nullptr)                                                        \
    X(themeImgStr, nullptr, nullptr)                                                      \
    X(searchImgStr, "search-mormal-day", "search-mormal-day")                             \
    X(refreshImgStr, nullptr, nullptr)                                                    \
    X(fontColBtnNorImgStr, "collectionDayNormal", "collectionDayNormal")                  \
    X(fontColBtnSeleImgStr, "collectionDaySelected", "collectionDaySelected")             \
    X(familyBtnNormalImgStr, "familyBtnNormalNignt", "familyBtnNormalDay")                \
    X(familyBtnSelectedImgStr, "familyBtnSelctedNignt", "familyBtnSeletedDay")            \
    X(cnBtnImgStr, "CNBtn-SelectNight", "CNBtn-normal-day")                               \
    X(fontStyleBtnImgStr, "fontStyleBtn-Night", "fontStyle-mormal-day")                   \
    X(fontTypeBtnImgStr, "fontTypeBtn-Night", "fontType-mormal-day")                      \
    X(fontWeightBtnImgStr, "fontWeightBtn-Night", "fontWeight-mormal-day")                \
    X(fontAdvanceBtnImgStr, "advanceBtn-Night", "advanceBtn-Night")                       \
    X(fontAdvanceBtnHoverImgStr, "advanceBtn-HaverD", "advanceBtn-HaverN")                \
    X(editBtnImgStr, nullptr, nullptr)                                                    \
    X(searchBtnImgStr, nullptr, nullptr)                                                  \
    X(searchAifontImgStr, "searchAifontImgStrD", "searchAifontImgStrD")                   \
    X(rightSliderImgStr, "bigFontNight", "bigFontDay")                                    \
    X(leftSliderImgStr, "smallFontNight", "smallFontDay")                                 \
    X(freeTopicImgStr, "freeTopic_day", "freeTopic_night")                                \
    X(heartTopicImgStr, "heartTopic_day", "heartTopic_night")                             \
    X(manageTeamBtnHoverImgStr, "manageTeamBtnImageHoverDay", "manageTeamBtnImageHover")  \
    X(memberImgStr, "cellmemberImgDay", "cellmemberImgNight")                             \
    X(purchasedImgStr, "cellPurchasedday", "cellPurchasedNight")                          \
    X(unpurchasedImgStr, "cellNotPurchasedday", "cellNotPurchasedNight")                  \
    X(recomTopicImgStr, "recommendBtnD", "recommendBtnN")                                 \
    X(rNewTopicImgStr, "newTopic_day", "newTopic_night")                                  \
    X(gbkTopicImgStr, "gbkTopicDay", "gbkTopicNight")                                     \
    X(puhuiTopicImgStr, "puhuiNight", "puhuiDay")                                         \
    X(threeDTopicImgStr, "threeDTopicDay", "threeDTopicNight")                            \
    X(buyCartsImgstr, "fontCartNight", "fontCartDay")                                     \
    X(noNetworkLogoImgstr, "netErrorNoData", "netErrorNoDataNight")                       \
    X(loadingOutLogoImgstr, "outRadianLine", "outRadianLineNight")                        \
    X(loadingInsideLogoImgstr, "insideRadianLine", "insideRadianLineNight")               \
    X(collectionUnSelctedStr, "collectionUnSelcted", "collectionUnSelcted")               \
    X(collectionSelctedStr, "collectionDaySelcted", "collectionNightSelcted")             \
    X(fontsUnSelcted, "fontsUnSelcted", "fontsUnSelcted")                                 \
    X(fontsSelcted, "fontsDaySelcted", "fontsNightSelcted")                               \
    X(myfontSetImgStr, "myfontSetDay", "myfontSetDay")                                    \
    X(myfontSetHoverImgStr, "myfontSetImgHoverStrD", "myfontSetImgHoverStrN")             \
    X(myfontupLoadBtnStr, "myfontViewUploadNight", "myfontViewUploadNight")               \
    X(myFontsListEditTaImgStr, "myFontsListEditTagDay", "myFontsListEditTagNight")        \
    X(myFontsHeaderEditTagImgStr, "myfontListHeaderEidtTagD", "myfontListHeaderEidtTagN") \
    X(myFontuploadingImgStr, "backGroundLoadingN", "backGroundLoadingD")                  \
    X(myFontuploadingHoverImgStr, "myfontViewHoverUploadD", "myfontViewHoverUploadN")     \
    X(editTagsViewDeleteTagBtnImgStr, "editTagsViewDeleteTagBtnEnterDay",                 \
      "editTagsViewDeleteTagBtnEnterNight")                                               \
    X(screenLoadingViewImgStr, "kxScreenLoadingDay", "kxScreenLoadingNight")              \
    X(enterpriseNodataViewImgStr, "noCommercialFontD", "noCommercialFontN")               \
    X(homelistNoticeImageStr, "subviewNoticeDay", "subviewNoticeNight")                   \
    X(homelistNoticeImageStr2, "subviewNoticeDay2", "subviewNoticeNight2")                \
    X(memberListTipImg, "memberListTipImgD", "memberListTipImgN")                         \
    X(homelistTopIconStr, nullptr, nullptr)                                               \
    X(myfontListFreeFlagImg, "freeFlagDay", "freeFlagNight")                              \
    X(myfontListMemberFlagImg, "memberFlagDay", "memberFlagNight")                        \
    X(myfontListActivedBtnImg, "activatedBtn", "activatedBtn")                            \
    X(myfontListActivedLoadingImg, "activeLoading.gif", "activeLoading.gif")              \
    X(myfontListActivedLoadSucceedImg, "activeLoadSucceed.gif", "activeLoadSucceed.gif")  \
    X(myfontListNonactivedBtnImg, "nonactivatedBtn", "nonactivatedBtn_Night")             \
    X(fontLibraryListActivedBtnImg, "fontLibraryActivatedBtn", "fontLibraryActivatedBtn") \
    X(fontLibraryListActivedLoadingImg, "FontLibraryActiveLibraryLoading.gif",            \
      "FontLibraryActiveLibraryLoading.gif")                                              \
    X(fontLibraryListActivedLoadSucceedImg, "fontLibraryActiveLoadSucceedLibrary.gif",    \
      "fontLibraryActiveLoadSucceedLibrary.gif")                                          \
    X(fontLibraryListNonactivedBtnImg, "fontLibraryUnactivatedBtn", "fontLibraryUnactivatedBtn")

// Holds the values in force, not both looks; the other look exists only in the tables. Because a
// row may skip a look, some values depend on what was applied before: noticeTitleBgColor is
// 0xFFFAF5 by day and -1 by night, so after day then night it is still 0xFFFAF5, but if night
// comes first it is an invalid colour. Rows that skip both looks, such as familyBtnSelectedColor
// and smallImgStr, get a value only when someone calls their setter directly. Readers of such
// properties must cope with an invalid colour or a null name.
class KXThemeManager {
  public:
    // Creates the object at the first call and returns the same one from then on. Creation applies
    // no look, so setIsNight() has to run before a view reads its colours. The getters and setters
    // take no lock; setIsNight() rewrites the properties one after another, and a reader on
    // another thread could see a mixture of both looks.
    static KXThemeManager& themeManager();
    // A copy would hold its own values and miss later switches. Callers must therefore bind a
    // reference: `auto& t = theme();` compiles, while `auto t = theme();` does not.
    KXThemeManager(const KXThemeManager&) = delete;
    // Values change through setIsNight() or a single setter, not by assigning a whole object.
    KXThemeManager& operator=(const KXThemeManager&) = delete;

    // True applies the day (light) set, false the night (dark) set: the flag names
    // the day look. Pages pass true exactly when the defaults key "the" is not "1".
    void setIsNight(bool isNight);
    // Returns the flag last passed to setIsNight(), so true means the day look. It is also false
    // before the first call, when no look has been applied; a valid RightBGC(), which both looks
    // set, shows that one has been. Calling a single setter does not change the flag.
    bool isNight() const { return m_isNight; }

    // One getter and setter per property; unset colours are invalid, unset names null.
#define KX_THEME_COLOUR_MEMBER(name, d, da, n, na) \
  public:                                          \
    QColor name() const {                          \
        return m_##name;                           \
    }                                              \
    void set##name(const QColor& v) {              \
        m_##name = v;                              \
    }                                              \
                                                   \
  private:                                         \
    QColor m_##name;
// Works like the colour macro above, with text instead of a colour. The row's name is pasted in
// unchanged: memberImgStr gives the getter memberImgStr(), the setter setmemberImgStr() with no
// capital added, and the field m_memberImgStr. The two image names of the row are not used here,
// but the parameters must be present because the row passes them. Only a name is stored, and
// loading the picture is left to the reader. The column decides which look a name belongs to, not
// the words in it: rightSliderImgStr takes "bigFontNight" for the day look.
#define KX_THEME_IMAGE_MEMBER(name, d, n) \
  public:                                 \
    QString name() const {                \
        return m_##name;                  \
    }                                     \
    void set##name(const QString& v) {    \
        m_##name = v;                     \
    }                                     \
                                          \
  private:                                \
    QString m_##name;

    // Declares the members of every row, colours first. Both tables expand into the same class, so
    // a name may appear only once across the two. To add a property, add one row: a colour takes a
    // name and four values, an image a name and two. If the number of columns changes, the macros
    // here and those in setIsNight() must change with it, since they receive the same rows. Alpha
    // belongs to each look separately: cnBtnNomal is opaque 0x606060 by day and white at half
    // opacity by night.
    KX_THEME_COLOURS(KX_THEME_COLOUR_MEMBER)
    KX_THEME_IMAGES(KX_THEME_IMAGE_MEMBER)

#undef KX_THEME_COLOUR_MEMBER
#undef KX_THEME_IMAGE_MEMBER

  private:
    // Private, so that themeManager() is the only way to get an object. It leaves each colour
    // invalid and each image name null until setIsNight() or a setter fills them.
    KXThemeManager() = default;
    // Only records the choice; setIsNight() works from its argument and does not compare it with
    // this field. Passing the same flag again therefore applies the whole set again and overwrites
    // values given through single setters, except where the row skips that look. This makes a
    // repeated call a way to restore the table's values.
    bool m_isNight = false;
};

// The look in force (day or night), as views read it.
inline KXThemeManager& theme() {
    // A short name for the shared object, so a view can write theme().RightBGC() and get white by
    // day or 0x414143 by night. Being inline, it can be defined in a header that many sources
    // include, and each of them reaches the same object because themeManager() is defined once in
    // the source file. The reference stays the same across switches, so it may be kept; a colour
    // or name read from it is a copy and goes stale at the next switch.
    return KXThemeManager::themeManager();
}
