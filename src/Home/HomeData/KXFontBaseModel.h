#pragma once
// The one record of a font that every list, the font core and the catalogue
// queries share. Records travel as std::shared_ptr so a list, its rows and the
// font core see the same transfer state; that state is written on the main thread.

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

class KXFontBaseModel;
using KXFontBaseModelPtr = std::shared_ptr<KXFontBaseModel>;

class KXFontBaseModel {
  public:
    KXFontBaseModel() = default;
    KXFontBaseModel(const KXFontBaseModel& other);
    KXFontBaseModel& operator=(const KXFontBaseModel& other);
    KXFontBaseModel(KXFontBaseModel&&) noexcept = default;
    KXFontBaseModel& operator=(KXFontBaseModel&&) noexcept = default;
    ~KXFontBaseModel();

    // Catalogue, server and local values (names as the catalogue and the service spell them).
    // Members are grouped by size: a list holds tens of thousands of records.
    QString download_url;
    QString ttfPath;
    QString fontname;
    QString localTitle;
    QString image;
    QString night_image;
    QString ps_name;
    QString language;
    QString isnew_imgage;
    QString pName;
    QString marketing;
    QString sort_name;

    qint64 is_sell = 0;
    quint64 cellType = 0;
    double progress = 0;
    double cellHeight = 0;
    double rowHeight = 0;
    qint64 rowNum = 0;
    quint64 familyNum = 0;
    qint64 praise_num = 0;

    int type = 0;
    int time = 0;
    int download = 0;
    int fontid = 0;
    int heat = 0;
    int is_install = 0;
    int codeid = 0;
    int font_weight = 0;
    int has_info = 0;
    int is_like = 0;
    int is_sort_default = 0;
    int is_family_default = 0;
    int is_family_Expand = 0;
    int status = 0;

    bool isD = false;
    bool isCollected = false;
    bool isLoading = false;
    bool isLocalFont = false;
    bool isLocalFontTag = false;
    bool isRecentFont = false;
    bool isOtherPcFont = false;
    bool isMyfontsHighlight = false;
    bool isMyfontsSearch = false;
    bool is_3d = false;
    bool is_seleted = false;
    bool isRecommend = false;
    bool isMemberFont = false;
    bool praise = false;
    bool isPurchased = false;
    bool isActivedFont = false;

    // Values that catalogue lists never carry (server answers may): kept apart,
    // made on first write. An unset value reads as a null string.
    const QString& ser_name_take() const { return rare().ser_name_take; }
    const QString& tags() const { return rare().tags; }
    const QString& nav_tag() const { return rare().nav_tag; }
    const QString& alpha() const { return rare().alpha; }
    const QString& topicid() const { return rare().topicid; }
    const QString& fName() const { return rare().fName; }
    const QString& sName() const { return rare().sName; }
    const QString& show_img() const { return rare().show_img; }
    void setSer_name_take(const QString& v) { rareForWrite().ser_name_take = v; }
    void setTags(const QString& v) { rareForWrite().tags = v; }
    void setNav_tag(const QString& v) { rareForWrite().nav_tag = v; }
    void setAlpha(const QString& v) { rareForWrite().alpha = v; }
    void setTopicid(const QString& v) { rareForWrite().topicid = v; }
    void setFName(const QString& v) { rareForWrite().fName = v; }
    void setSName(const QString& v) { rareForWrite().sName = v; }
    void setShow_img(const QString& v) { rareForWrite().show_img = v; }

    bool isPraise() const { return praise; }

    // Transfer progress. Rather than a callback in every record, progress is
    // posted to KXNotificationCenter under kProgressNotification with
    // progressKey() as the object and {"progress": value}; a list observes the
    // records it shows. A copy reports under its source's key. Main thread only.
    static const QString kProgressNotification;
    void reportProgress(double value);
    const void* progressKey() const { return rare().progressKey ? rare().progressKey : this; }

    // The record's address as "%p" text: unique among living records, stable for
    // the record's life.
    QString identifier() const;
    // Nothing reads a stored identifier back, so none is kept.
    void setIdentifier(const QString&) {}

    // Made empty on first read; copies share the same list. Main thread only.
    std::shared_ptr<QVariantList> codeidArray();
    void setCodeidArray(std::shared_ptr<QVariantList> list) { rareForWrite().codeidArray = std::move(list); }

    // The copy operations: user and server state (membership, likes, purchase,
    // web activation) is not carried; mutableCopy also resets familyNum.
    KXFontBaseModelPtr copy() const;
    KXFontBaseModelPtr mutableCopy() const;

    // The key-value mapper: every key that names a property fills it, numbers
    // sent as text and text sent as numbers included; other keys are ignored.
    static KXFontBaseModelPtr modelWithDictionary(const QVariantMap& dictionary);
    // One record per dictionary of the list; entries that are not dictionaries are skipped.
    static std::vector<KXFontBaseModelPtr> modelsWithList(const QVariantList& list);
    void setValuesWithDictionary(const QVariantMap& dictionary);

    // The part of a record that few records need.
    struct Rare {
        QString ser_name_take;
        QString tags;
        QString nav_tag;
        QString alpha;
        QString topicid;
        QString fName;
        QString sName;
        QString show_img;
        const void* progressKey = nullptr;
        std::shared_ptr<QVariantList> codeidArray;
    };

  private:
    const Rare& rare() const;
    Rare& rareForWrite();

    std::unique_ptr<Rare> m_rare;
};
