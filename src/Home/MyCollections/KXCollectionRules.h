#pragma once
// The rules the collection dialogs and the sidebar share, kept apart from
// their views so that each can be checked on its own: which collections are
// to hold a font after the user's ticks, the collection list of a new
// collection, the name limit, the share address and where the popover's box
// opens. Main thread or any thread; nothing here touches a view.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace KXCollectionRules {

// A collection name may hold at most this many UTF-16 units.
inline constexpr int kNameLimit = 8;
inline const QString kNameTooLongWhileTyping = QStringLiteral("标签名不超过8个字");
inline const QString kNameEmpty = QStringLiteral("标签不能为空   ");
inline const QString kNameTooLong = QStringLiteral("不能超过8个字符");
inline const QString kDefaultFolderRefused = QStringLiteral("默认分组不支持修改");
inline const QString kNetworkFailed = QStringLiteral("网络失败！");
// The pseudo entry of the tag list that stands for "new collection".
inline const QString kCreateEntryName = QStringLiteral("创建分组");

// The collection's id: "id", or "tag_id" when there is none.
QString collectionId(const QVariantMap& record);
// Appends id when absent, removes it when present.
void toggle(QStringList& ids, const QString& id);
// True when an element of the record's "fonts" is, as a number, fontid.
bool holdsFont(const QVariantMap& record, const QString& fontid);
// The ticked collections after the user's changes: the changed ids, then
// every holder of the font toggled in list order.
QStringList tickedCollections(QStringList changed, const QVariantList& groups, const QString& fontid);
// The collection list of a font filed into a newly made collection: the
// ticked list, a comma and the new id; the new id alone for an empty list.
QString withNewCollection(const QString& ticked, const QString& newId);

// The name as the field may hold it: cut to the limit on a character boundary.
QString cutName(const QString& name);
// The warning for a name on confirm; empty when it may be sent.
QString nameRefusal(const QString& name);

// The share page of a collection: base?id=<group>&direct=<target>, the query
// parts percent-encoded; empty when base is no http or https address.
QString shareAddress(const QString& base, const QString& groupID, const QString& direct);

// The distance of the popover's box from the overlay's bottom edge for a
// pointer at pointerHeight above that edge: the box's bottom 180 below the
// pointer, never below the overlay and never so high that its top (the title)
// leaves an overlay of overlayHeight.
int boxBottom(double pointerHeight, int overlayHeight, int boxHeight);

}  // namespace KXCollectionRules
