#pragma once
// The decisions of the catalogue list's header, bars and previews as plain
// functions of their inputs, so that each rule can be read and tested on its
// own: who sees a tag, where tag buttons stand, which membership bar shows,
// which rows a custom preview renders, how the enterprise bar looks and how a
// package size reads.

#include <QList>
#include <QString>
#include <QVariantMap>

namespace KXHomeListRules {

// Tag titles the list recognises.
inline const QString kAllTitle = QStringLiteral("全部");
inline const QString kMemberTitle = QStringLiteral("会员商用");
inline const QString kNewFontsWord = QStringLiteral("新字");
inline const QString kNewFontsTagTitle = QStringLiteral("新字推荐");
inline const QString kFreeTitle = QStringLiteral("免费商用");
inline const QString kFontTagsGroup = QStringLiteral("字体标签");
inline const QString kLicenceGroup = QStringLiteral("授权范围");

// The membership kind word a tag's "support_vip_type" is matched against.
QString userKindWord(quint32 userType, bool loggedIn, const QString& storedVipType);
// Whether a "show_list" entry shows for this user.
bool isTagVisible(const QVariantMap& entry, quint32 userType, bool loggedIn, const QString& storedVipType);
// Left edges of the visible tag buttons from their title widths: the first
// at 10, each later one 10 after the end of the one before.
QList<int> tagLefts(const QList<int>& titleWidths);

// A filter that is exactly one tag-row tag (and not "全部") is no active filter.
bool showsFilterDot(const QVariantMap& filter, const QStringList& tagRowIds, const QString& selectedTitle);

enum class MemberBar { None, Expiry, Promotion };
MemberBar memberBarFor(bool isMember, bool expiryNear);

// The new-font banner may show for this user type.
bool newWordBannerAllowed(quint32 userType, quint32 subMarkViewType);

// The rows a custom preview renders: first index and count.
struct Window {
    int start = 0;
    int count = 0;
    bool valid() const { return count > 0; }
};
// getFontsImg: from 40 before the first visible row, at most 100 entries.
Window previewWindow(int firstVisible, int entries);
// praiseInfo: from 20 before, at most 50.
Window praiseWindow(int firstVisible, int entries);

// The enterprise top bar from the two lists.
struct EnterpriseBar {
    bool companyVisible = true;
    bool waitVisible = true;
    bool markerVisible = true;
    bool waitAtLeft = false;  // the pending button takes the company button's place
};
EnterpriseBar enterpriseBarFor(bool hasFonts, bool hasPendingFonts);

// A package size in decimal units: "1.50G", "1.0M", "1000.0KB".
QString packageSizeText(qint64 bytes);

// The licence notice texts of the enterprise list.
inline const QString kContractInEffect = QStringLiteral("以下字体所属合同已生效，请放心使用");
inline const QString kContractPending = QStringLiteral("以下字体所属合同待生效，请在使用前确认");

}  // namespace KXHomeListRules
