#pragma once
// The tag groups the service offers for narrowing the catalogue, and the rules
// every filter view shares: which tags and groups a user is offered, how a
// click changes the tag dictionary (group name -> ordered tag ids), the usage
// report of a filter click, and loading the groups with the stored answer as
// fallback. Loading and reporting run on the main thread; the rest is pure.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class KXHTTPBUSINESS;

class KXFilterVocabulary {
  public:
    // Group names and kinds with behaviour of their own.
    static const QString kWeightGroup;     // "字重"
    static const QString kCopyrightGroup;  // "授权范围"
    static const QString kPersonalGroup;   // "个人标签" (name and kind)
    static const QString kTopicGroup;      // "大类型标签"
    static const QString kWeightKind;      // "weight"
    static const QString kCopyrightKind;   // "copyright"
    // What a view's marker reads while it hands its owner an empty dictionary.
    static const QString kResetMarker;  // "重置"
    // Path key of the stored answer.
    static const QString kArchiveKey;  // "getInitTagData"
    static constexpr quint32 kEnterpriseUser = 16;
    static constexpr int kEnterpriseTab = 10;

    // Who looks at the tags.
    struct Viewer {
        quint32 userType = 1;
        bool loggedIn = false;
        QString vipType;    // the membership kind kept under the defaults key "vip_type"
        QString tagRowTag;  // the tag chosen in the list's tag row, empty for "全部"
        // The signed-in user (or nobody), as the process knows it now.
        static Viewer current();
        // The text compared with a tag's "support_vip_type".
        QString kind() const;
    };
    // The filter sheets apply every rule; the list's own tag row only the
    // enterprise "use_type" 2 rule and the user-kind rule.
    enum class Rules { Sheet, TagRow };

    static bool isTagOffered(const QVariantMap& tag, const Viewer& viewer, int listKind,
                             Rules rules = Rules::Sheet);
    static QVariantList offeredTags(const QVariantList& tags, const Viewer& viewer, int listKind,
                                    Rules rules = Rules::Sheet);
    // An enterprise account on the enterprise tab is not offered groups whose "vip_type" is 0.
    static bool isGroupOffered(const QVariantMap& group, quint32 userType, int listKind);
    static QVariantList offeredGroups(const QVariantList& groups, quint32 userType, int listKind);

    // The group made of the user's own tags ({"tag_name", "id"} each).
    static QVariantMap personalTagGroup(const QVariantList& ownTags);
    // The groups of the enterprise tab: the enterprise groups, the personal
    // group, then the vocabulary's groups.
    static QVariantList enterpriseTabGroups(const QVariantList& enterpriseGroups, const QVariantList& ownTags,
                                            const QVariantList& vocabularyGroups);
    // The last group of a payload's "tags" (the licence scope), or nothing.
    static QVariantMap copyrightGroup(const QVariantMap& payload);

    // The ids chosen in a group, as text.
    static QStringList ids(const QVariantMap& tags, const QString& group);
    // A click on a tag: removes the id when listed (and the group when it is
    // then empty), else appends it. With singleChoice the group keeps only the
    // new id. Answers whether the id is now chosen.
    static bool toggle(QVariantMap& tags, const QString& group, const QString& id, bool singleChoice = false);

    // The usage report of a filter click (fontDuration, type 4), answers ignored.
    static QVariantMap reportInfo(const QString& name, const QVariant& key);
    static void sendFilterReport(KXHTTPBUSINESS& api, const QString& name, const QVariant& key);

    // The main window's loading: fetches the groups; a good answer is kept and
    // stored, otherwise the stored answer stands in. setListPayload receives the
    // payload for the catalogue list; the licence counts start from its last
    // group (not after a transport failure). Blocks are bound to context.
    using PayloadBlock = std::function<void(const QVariantMap&)>;
    static void setUPFilterData(const QObject* context, PayloadBlock setListPayload);
    static void applyAnswer(const QVariantMap& answer, const PayloadBlock& setListPayload);
    static void applyFailure(const PayloadBlock& setListPayload);
    // The payload of the stored answer, empty when none.
    static QVariantMap storedPayload();
};

// A filter view's working tag dictionary. On first use it is the process-wide
// selection (KXGlobalDataBase::filterD) when that holds a group, else a fresh
// empty one; once stored, the two are one, so every later change shows in
// filterD at once. A reset gives the view a fresh dictionary again.
class KXFilterSelection {
  public:
    QVariantMap dictionary() const;
    bool isEmpty() const { return dictionary().isEmpty(); }
    QStringList ids(const QString& group) const { return KXFilterVocabulary::ids(dictionary(), group); }

    bool toggle(const QString& group, const QString& id, bool singleChoice = false);
    void setGroup(const QString& group, const QStringList& ids);
    // Answers false (and changes nothing) when the group holds nothing.
    bool removeGroup(const QString& group);
    // This dictionary becomes filterD.
    void store();
    // A fresh empty dictionary, not yet filterD.
    void reset();
    // Another view's dictionary; shared when it is the process-wide one.
    void adopt(const QVariantMap& tags);

    // Tells an owner: marker reads "重置" during the call when the dictionary
    // is empty. An owner that puts another dictionary in filterD during the call
    // ends the sharing; this view keeps its own.
    void tellOwner(QString& marker, const std::function<void(const QVariantMap&)>& owner);

  private:
    void begin() const;
    void write(const QVariantMap& tags);

    mutable bool m_started = false;
    mutable bool m_shared = false;
    mutable QVariantMap m_local;
};
