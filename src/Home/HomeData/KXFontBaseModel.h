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

    // Catalogue, server and local values (names as the catalogue and the service spell them).
    QString download_url;
    QString ttfPath;
    QString fontname;
    QString localTitle;
    QString image;
    QString night_image;
    QString ser_name_take;
    QString ps_name;
    QString tags;
    QString nav_tag;
    QString alpha;
    QString language;
    QString isnew_imgage;
    int type = 0;
    bool isD = false;
    bool isCollected = false;
    bool isLoading = false;
    bool isLocalFont = false;
    bool isLocalFontTag = false;
    bool isRecentFont = false;
    bool isOtherPcFont = false;
    bool isMyfontsHighlight = false;
    bool isMyfontsSearch = false;
    int time = 0;
    int download = 0;
    int fontid = 0;
    int heat = 0;
    int is_install = 0;
    qint64 is_sell = 0;
    int codeid = 0;
    int font_weight = 0;
    int has_info = 0;
    quint64 cellType = 0;
    double progress = 0;
    double cellHeight = 0;
    double rowHeight = 0;
    QString topicid;
    QString fName;
    QString sName;
    QString pName;
    QString marketing;
    bool is_3d = false;
    bool is_seleted = false;
    qint64 rowNum = 0;
    bool isRecommend = false;
    bool isMemberFont = false;
    int is_like = 0;
    QString sort_name;
    int is_sort_default = 0;
    int is_family_default = 0;
    int is_family_Expand = 0;
    quint64 familyNum = 0;
    int status = 0;
    QString show_img;
    qint64 praise_num = 0;
    bool praise = false;
    bool isPurchased = false;
    bool isActivedFont = false;

    bool isPraise() const { return praise; }

    // Transfer progress. Rather than a callback in every record, progress is
    // posted to KXNotificationCenter under kProgressNotification with
    // progressKey() as the object and {"progress": value}; a list observes the
    // records it shows. A copy reports under its source's key. Main thread only.
    static const QString kProgressNotification;
    void reportProgress(double value);
    const void* progressKey() const { return m_progressKey ? m_progressKey : this; }

    // The record's address as "%p" text: unique among living records, stable for
    // the record's life.
    QString identifier() const;
    // Nothing reads a stored identifier back, so none is kept.
    void setIdentifier(const QString&) {}

    // Made empty on first read; copies share the same list. Main thread only.
    std::shared_ptr<QVariantList> codeidArray();
    void setCodeidArray(std::shared_ptr<QVariantList> list) { m_codeidArray = std::move(list); }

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

  private:
    const void* m_progressKey = nullptr;
    std::shared_ptr<QVariantList> m_codeidArray;
};
