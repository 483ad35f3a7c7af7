/*
 * Decides which filter tags and groups a viewer is offered, turns clicks into changes of a
 * dictionary from group name to chosen ids, and loads the tag payload. Loading starts in
 * setUPFilterData: a good answer is kept on the user and archived, otherwise the archived one
 * stands in. KXFilterSelection wraps the dictionary for one view, working either on its own copy
 * or on the process-wide filterD. Its toggle and group edits read through dictionary(), which
 * settles the sharing first, and save through write().
 */
#include "Home/HomeData/KXFilterVocabulary.h"

#include "Home/HomeData/KXFilterData.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

const QString KXFilterVocabulary::kWeightGroup = QStringLiteral("字重");
const QString KXFilterVocabulary::kCopyrightGroup = QStringLiteral("授权范围");
const QString KXFilterVocabulary::kPersonalGroup = QStringLiteral("个人标签");
const QString KXFilterVocabulary::kTopicGroup = QStringLiteral("大类型标签");
const QString KXFilterVocabulary::kWeightKind = QStringLiteral("weight");
const QString KXFilterVocabulary::kCopyrightKind = QStringLiteral("copyright");
const QString KXFilterVocabulary::kResetMarker = QStringLiteral("重置");
const QString KXFilterVocabulary::kArchiveKey = QStringLiteral("getInitTagData");

namespace {

// A missing key or a value that is not a list gives an empty list, which callers read as no chosen
// ids or no restriction.
QStringList vocabularyTextList(const QVariant& value) {
    QStringList list;
    for (const QVariant& item : value.toList()) list << Json::toText(item);
    return list;
}

// Lists are stored as variant lists of texts, as the service's lists are.
QVariantList variantList(const QStringList& list) {
    QVariantList out;
    for (const QString& item : list) out << item;
    return out;
}

}  // namespace

// ------------------------------------------------------------------ viewer

KXFilterVocabulary::Viewer KXFilterVocabulary::Viewer::current() {
    Viewer v;
    v.userType = user().userType();
    v.loggedIn = user().islogin();
    v.vipType = UserDefaults::standard().string(KXDefaultsKey::vip_type);
    v.tagRowTag = global().TagfFilterStr();
    return v;
}

QString KXFilterVocabulary::Viewer::kind() const {
    if (!loggedIn) return QStringLiteral("notlogin");
    if (userType == KXUserRecord::NoMembership) return QStringLiteral("common");
    return vipType;
}

// --------------------------------------------------------------- visibility

bool KXFilterVocabulary::isTagOffered(const QVariantMap& tag, const Viewer& viewer, int listKind,
                                      Rules rules) {
    const qint64 useType = Json::toInt(tag.value(QStringLiteral("use_type")));
    const bool enterprise = viewer.userType == kEnterpriseUser;
    if (enterprise && useType == 2) return false;
    if (rules == Rules::Sheet) {
        // The presence of "vip_type" is enough to hide a tag here, whereas isGroupOffered needs
        // the value 0: with the value 3, a group stays on the enterprise tab and a tag does not.
        if (enterprise && listKind == kEnterpriseTab && tag.contains(QStringLiteral("vip_type")))
            return false;
        if (!enterprise && useType == 1) return false;
    }
    // An empty or absent list adds no restriction. With ["common"], a signed-in user without
    // membership passes, and a signed-out one ("notlogin") does not.
    const QStringList support = vocabularyTextList(tag.value(QStringLiteral("support_vip_type")));
    if (!support.isEmpty() && !support.contains(viewer.kind())) return false;
    if (rules == Rules::Sheet && !viewer.tagRowTag.isEmpty() &&
        Json::toText(tag.value(QStringLiteral("tagid"))) == viewer.tagRowTag)
        return false;
    return true;
}

QVariantList KXFilterVocabulary::offeredTags(const QVariantList& tags, const Viewer& viewer, int listKind,
                                             Rules rules) {
    QVariantList offered;
    for (const QVariant& tag : tags)
        if (isTagOffered(tag.toMap(), viewer, listKind, rules)) offered << tag;
    return offered;
}

bool KXFilterVocabulary::isGroupOffered(const QVariantMap& group, quint32 userType, int listKind) {
    const QVariant vip = group.value(QStringLiteral("vip_type"));
    return !(group.contains(QStringLiteral("vip_type")) && userType == kEnterpriseUser &&
             listKind == kEnterpriseTab && Json::toInt(vip, -1) == 0);
}

QVariantList KXFilterVocabulary::offeredGroups(const QVariantList& groups, quint32 userType, int listKind) {
    QVariantList offered;
    for (const QVariant& group : groups)
        if (isGroupOffered(group.toMap(), userType, listKind)) offered << group;
    return offered;
}

QVariantMap KXFilterVocabulary::personalTagGroup(const QVariantList& ownTags) {
    QVariantList data;
    for (const QVariant& item : ownTags) {
        const QVariantMap own = item.toMap();
        // The keys are renamed to those of vocabulary tags, and the id becomes text like the ids
        // in the tag dictionary: {"tag_name": "A", "id": 7} gives {"tagname": "A", "tagid": "7"}.
        data << QVariantMap{{QStringLiteral("tagname"), own.value(QStringLiteral("tag_name"))},
                            {QStringLiteral("tagid"), Json::toText(own.value(QStringLiteral("id")))}};
    }
    return {{QStringLiteral("classname"), kPersonalGroup},
            {QStringLiteral("classkey"), kPersonalGroup},
            {QStringLiteral("line"), 3},
            {QStringLiteral("data"), data}};
}

QVariantList KXFilterVocabulary::enterpriseTabGroups(const QVariantList& enterpriseGroups,
                                                     const QVariantList& ownTags,
                                                     const QVariantList& vocabularyGroups) {
    QVariantList groups = enterpriseGroups;
    groups << personalTagGroup(ownTags);
    // Appending a list to a list adds its elements rather than one nested list: 2 enterprise
    // groups and 5 vocabulary groups give 2 + 1 + 5 = 8.
    groups << vocabularyGroups;
    return groups;
}

QVariantMap KXFilterVocabulary::copyrightGroup(const QVariantMap& payload) {
    const QVariantList groups = payload.value(QStringLiteral("tags")).toList();
    // The group is found by position, not by name, so the order of "tags" matters.
    return groups.isEmpty() ? QVariantMap() : groups.last().toMap();
}

// --------------------------------------------------------------- dictionary

QStringList KXFilterVocabulary::ids(const QVariantMap& tags, const QString& group) {
    return vocabularyTextList(tags.value(group));
}

bool KXFilterVocabulary::toggle(QVariantMap& tags, const QString& group, const QString& id,
                                bool singleChoice) {
    // Works on a copy of the group's list and writes it back. From ["3", "5"], a click on "3"
    // leaves ["5"] and answers false; a click on "5" then removes the group altogether.
    QStringList list = ids(tags, group);
    if (list.contains(id)) {
        list.removeAll(id);
        // An emptied group must not linger: its key would keep the dictionary from being empty,
        // and tellOwner would not set the reset marker.
        if (list.isEmpty())
            tags.remove(group);
        else
            tags.insert(group, variantList(list));
        return false;
    }
    // Clearing comes after the removal branch, so clicking the chosen tag of a single-choice group
    // turns it off instead of choosing it again.
    if (singleChoice) list.clear();
    list << id;
    tags.insert(group, variantList(list));
    return true;
}

// ------------------------------------------------------------------ reports

QVariantMap KXFilterVocabulary::reportInfo(const QString& name, const QVariant& key) {
    return {{QStringLiteral("name"), name}, {QStringLiteral("key"), key}};
}

void KXFilterVocabulary::sendFilterReport(KXHTTPBUSINESS& api, const QString& name, const QVariant& key) {
    api.postChangeFontTimeTotalTime(
        QString(), QString(), reportInfo(name, key), 4, [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}

// ------------------------------------------------------------------ loading

QVariantMap KXFilterVocabulary::storedPayload() {
    const auto stored = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(kArchiveKey);
    return stored ? stored->value(QStringLiteral("quorvel_data")).toMap() : QVariantMap();
}

void KXFilterVocabulary::applyAnswer(const QVariantMap& answer, const PayloadBlock& setListPayload) {
    QVariantMap payload;
    // An answer without "errcode" reads as -1 and so is treated as refused.
    if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0) {
        payload = answer.value(QStringLiteral("quorvel_data")).toMap();
        user().setBigTagInfo(payload);
        // The whole answer is archived, not just the payload, because storedPayload() unwraps it
        // again. A refused answer never gets here, so it cannot overwrite the last good one.
        KXFileManager::sharedKXFileManager().writeEncryptDataLater(answer, kArchiveKey);
    } else {
        payload = storedPayload();
        if (payload.isEmpty()) return;
        user().setBigTagInfo(payload);
    }
    if (setListPayload) setListPayload(payload);
    KXFilterData().copyrightDataCountWithCopyrightInfo(copyrightGroup(payload));
}

void KXFilterVocabulary::applyFailure(const PayloadBlock& setListPayload) {
    const QVariantMap payload = storedPayload();
    if (payload.isEmpty()) return;
    user().setBigTagInfo(payload);
    if (setListPayload) setListPayload(payload);
}

void KXFilterVocabulary::setUPFilterData(const QObject* context, PayloadBlock setListPayload) {
    KXHTTPBUSINESS(context).getNewTagsSuceess(
        [setListPayload](const QVariantMap& answer) { applyAnswer(answer, setListPayload); },
        [setListPayload](const KXHTTPError&) { applyFailure(setListPayload); });
}

// ---------------------------------------------------------------- selection

void KXFilterSelection::begin() const {
    // The choice between shared and own dictionary is made once, at first use; a filterD filled
    // later by another view is not picked up by itself. The members are mutable so that reads such
    // as isEmpty() can trigger it.
    if (m_started) return;
    m_started = true;
    const QVariantMap shared = global().filterD();
    m_shared = !shared.isEmpty();
    m_local = m_shared ? shared : QVariantMap();
}

QVariantMap KXFilterSelection::dictionary() const {
    begin();
    // While shared, filterD is what counts, so changes made by other views show here and m_local
    // may lag behind.
    return m_shared ? global().filterD() : m_local;
}

void KXFilterSelection::write(const QVariantMap& tags) {
    m_local = tags;
    if (m_shared) global().setFilterD(tags);
}

bool KXFilterSelection::toggle(const QString& group, const QString& id, bool singleChoice) {
    QVariantMap tags = dictionary();
    const bool on = KXFilterVocabulary::toggle(tags, group, id, singleChoice);
    write(tags);
    return on;
}

void KXFilterSelection::setGroup(const QString& group, const QStringList& ids) {
    QVariantMap tags = dictionary();
    tags.insert(group, variantList(ids));
    write(tags);
}

bool KXFilterSelection::removeGroup(const QString& group) {
    QVariantMap tags = dictionary();
    if (!tags.contains(group)) return false;
    tags.remove(group);
    write(tags);
    return true;
}

void KXFilterSelection::store() {
    // Read before m_shared is set: afterwards dictionary() would return the old filterD and this
    // view's own edits would be lost.
    m_local = dictionary();
    m_shared = true;
    global().setFilterD(m_local);
}

void KXFilterSelection::reset() {
    // Marking it started keeps the next read from joining filterD again; filterD itself is not
    // changed.
    m_started = true;
    m_shared = false;
    m_local.clear();
}

void KXFilterSelection::adopt(const QVariantMap& tags) {
    m_started = true;
    m_local = tags;
    m_shared = !tags.isEmpty() && global().filterD() == tags;
}

void KXFilterSelection::tellOwner(QString& marker, const std::function<void(const QVariantMap&)>& owner) {
    if (!owner) return;
    // Taken before the call, both to hand over and to compare with filterD afterwards.
    const QVariantMap told = dictionary();
    if (told.isEmpty()) marker = KXFilterVocabulary::kResetMarker;
    owner(told);
    if (marker == KXFilterVocabulary::kResetMarker) marker.clear();
    // If {"A": ["1"]} was told and the owner sets filterD to an empty dictionary, the view keeps
    // {"A": ["1"]} as its own, and later clicks do not reach filterD until the two are shared
    // again.
    if (m_shared && global().filterD() != told) {
        // The owner replaced the shared selection; this view goes on with its own.
        m_shared = false;
        m_local = told;
    }
}
