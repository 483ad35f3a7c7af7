/*
 * Fills, copies and reports on font records. A dictionary is applied key by key: fieldTable()
 * gives the member or setter for a key, and Assign converts the value to that member's type.
 * Seldom-used values sit in a separately allocated Rare, read through rare() and written through
 * rareForWrite(). Copying comes in two strengths: the copy constructor takes every field, while
 * copy() starts from a fresh record, carries a chosen part and ties the new record's progress
 * reports to its source.
 */
#include "Home/HomeData/KXFontBaseModel.h"

#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"

#include <QHash>
#include <variant>

namespace {

using M = KXFontBaseModel;
using R = KXFontBaseModel::Rare;
using Field = std::variant<QString M::*, int M::*, bool M::*, qint64 M::*, quint64 M::*, double M::*,
                           void (M::*)(const QString&)>;

// Text "true" or "yes" counts in any letter case and with blanks around it; everything else is
// read as a number, where any nonzero value is true.
bool toBool(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes")) return true;
    }
    return Json::toInt(v) != 0;
}

// Key to property, for every catalogue property a server dictionary may name.
// The machine's own state (files, marks) and a list's transfer and drawing
// state are never taken from an answer, whatever it holds.
const QHash<QString, Field>& fieldTable() {
    // Values kept in Rare appear as setters, because a pointer to a member of the record cannot
    // reach into Rare; the setter also creates it.
    static const QHash<QString, Field> table = {
        {"download_url", &M::download_url},
        {"fontname", &M::fontname},
        {"image", &M::image},
        {"night_image", &M::night_image},
        {"ser_name_take", &M::setSer_name_take},
        {"ps_name", &M::ps_name},
        {"tags", &M::setTags},
        {"nav_tag", &M::setNav_tag},
        {"alpha", &M::setAlpha},
        {"language", &M::language},
        {"isnew_imgage", &M::isnew_imgage},
        {"type", &M::type},
        {"isD", &M::isD},
        {"time", &M::time},
        {"download", &M::download},
        {"fontid", &M::fontid},
        {"heat", &M::heat},
        {"is_install", &M::is_install},
        {"is_sell", &M::is_sell},
        {"codeid", &M::codeid},
        {"font_weight", &M::font_weight},
        {"has_info", &M::has_info},
        {"topicid", &M::setTopicid},
        {"fName", &M::setFName},
        {"sName", &M::setSName},
        {"pName", &M::pName},
        {"marketing", &M::marketing},
        {"is_3d", &M::is_3d},
        {"isRecommend", &M::isRecommend},
        {"isMemberFont", &M::isMemberFont},
        {"is_like", &M::is_like},
        {"sort_name", &M::sort_name},
        {"is_sort_default", &M::is_sort_default},
        {"familyNum", &M::familyNum},
        {"status", &M::status},
        {"show_img", &M::setShow_img},
        {"praise_num", &M::praise_num},
        {"praise", &M::praise},
        {"isPurchased", &M::isPurchased},
    };
    return table;
}

// std::visit picks the overload by the type of the property, not of the value, so the number 12
// sent for a text property is stored as "12". The struct only refers to the record and the value,
// and must not outlive them.
struct Assign {
    M& model;
    const QVariant& value;
    void operator()(QString M::*f) const { model.*f = Json::toText(value); }
    void operator()(int M::*f) const { model.*f = int(Json::toInt(value)); }
    void operator()(bool M::*f) const { model.*f = toBool(value); }
    void operator()(qint64 M::*f) const { model.*f = Json::toInt(value); }
    void operator()(quint64 M::*f) const { model.*f = quint64(Json::toInt(value)); }
    void operator()(double M::*f) const { model.*f = Json::toDouble(value); }
    void operator()(void (M::*set)(const QString&)) const { (model.*set)(Json::toText(value)); }
};

// The getters return references to strings, so a record without Rare needs something lasting to
// refer to: this one shared, unchanging empty instance.
const KXFontBaseModel::Rare& fontBaseModelNoRare() {
    static const KXFontBaseModel::Rare none;
    return none;
}

}  // namespace

// Written out because the unique_ptr to Rare cannot be copied. A field added to the class must be
// added here too, or copies silently get its default. Rare is cloned, so later setter calls on one
// record do not show in the other, but codeidArray inside it still points to the same list. Unlike
// in copy(), progressKey is taken as it stands: a source without one gives a copy that reports
// under its own address.
KXFontBaseModel::KXFontBaseModel(const KXFontBaseModel& other)
    : download_url(other.download_url),
      ttfPath(other.ttfPath),
      fontname(other.fontname),
      localTitle(other.localTitle),
      image(other.image),
      night_image(other.night_image),
      ps_name(other.ps_name),
      language(other.language),
      isnew_imgage(other.isnew_imgage),
      pName(other.pName),
      marketing(other.marketing),
      sort_name(other.sort_name),
      is_sell(other.is_sell),
      cellType(other.cellType),
      progress(other.progress),
      cellHeight(other.cellHeight),
      rowHeight(other.rowHeight),
      rowNum(other.rowNum),
      familyNum(other.familyNum),
      praise_num(other.praise_num),
      type(other.type),
      time(other.time),
      download(other.download),
      fontid(other.fontid),
      heat(other.heat),
      is_install(other.is_install),
      codeid(other.codeid),
      font_weight(other.font_weight),
      has_info(other.has_info),
      is_like(other.is_like),
      is_sort_default(other.is_sort_default),
      is_family_default(other.is_family_default),
      is_family_Expand(other.is_family_Expand),
      status(other.status),
      isD(other.isD),
      isCollected(other.isCollected),
      isLoading(other.isLoading),
      isLocalFont(other.isLocalFont),
      isLocalFontTag(other.isLocalFontTag),
      isRecentFont(other.isRecentFont),
      isOtherPcFont(other.isOtherPcFont),
      isMyfontsHighlight(other.isMyfontsHighlight),
      isMyfontsSearch(other.isMyfontsSearch),
      is_3d(other.is_3d),
      is_seleted(other.is_seleted),
      isRecommend(other.isRecommend),
      isMemberFont(other.isMemberFont),
      praise(other.praise),
      isPurchased(other.isPurchased),
      isActivedFont(other.isActivedFont),
      m_rare(other.m_rare ? std::make_unique<Rare>(*other.m_rare) : nullptr) {}

KXFontBaseModel& KXFontBaseModel::operator=(const KXFontBaseModel& other) {
    // The temporary is complete before the move assignment replaces anything, so a copy that
    // throws leaves this record as it was.
    if (this != &other) *this = KXFontBaseModel(other);
    return *this;
}

KXFontBaseModel::~KXFontBaseModel() = default;

const KXFontBaseModel::Rare& KXFontBaseModel::rare() const {
    return m_rare ? *m_rare : fontBaseModelNoRare();
}

KXFontBaseModel::Rare& KXFontBaseModel::rareForWrite() {
    if (!m_rare) m_rare = std::make_unique<Rare>();
    return *m_rare;
}

const QString KXFontBaseModel::kProgressNotification = QStringLiteral("KXFontProgressNotification");

void KXFontBaseModel::reportProgress(double value) {
    // Stored before the post, so an observer that reads this record finds the new value.
    progress = value;
    KXNotificationCenter::defaultCenter().post(kProgressNotification, progressKey(),
                                               {{QStringLiteral("progress"), value}});
}

QString KXFontBaseModel::identifier() const {
    return QString::asprintf("%p", static_cast<const void*>(this));
}

std::shared_ptr<QVariantList> KXFontBaseModel::codeidArray() {
    Rare& r = rareForWrite();
    // Making the list here is why this read is not const. Only copies taken once the list exists
    // share it; a copy taken earlier makes its own on its first read.
    if (!r.codeidArray) r.codeidArray = std::make_shared<QVariantList>();
    return r.codeidArray;
}

KXFontBaseModelPtr KXFontBaseModel::copy() const {
    // Fields not named below keep their defaults in the copy: among them are status, praise_num,
    // isLocalFontTag and, from Rare, ser_name_take and show_img. A new field is likewise dropped
    // until it is added here.
    auto c = std::make_shared<KXFontBaseModel>();
    c->download_url = download_url;
    c->ttfPath = ttfPath;
    c->fontname = fontname;
    c->localTitle = localTitle;
    c->image = image;
    c->night_image = night_image;
    c->ps_name = ps_name;
    c->language = language;
    c->isnew_imgage = isnew_imgage;
    c->pName = pName;
    c->marketing = marketing;
    c->sort_name = sort_name;

    c->type = type;
    c->isD = isD;
    c->isCollected = isCollected;
    c->isLoading = isLoading;
    c->isLocalFont = isLocalFont;
    c->isRecentFont = isRecentFont;
    c->isOtherPcFont = isOtherPcFont;
    c->isMyfontsHighlight = isMyfontsHighlight;
    c->isMyfontsSearch = isMyfontsSearch;
    c->time = time;
    c->download = download;
    c->fontid = fontid;
    c->heat = heat;
    c->is_install = is_install;
    c->is_sell = is_sell;
    c->codeid = codeid;
    c->font_weight = font_weight;
    c->cellType = cellType;
    c->progress = progress;
    c->cellHeight = cellHeight;
    c->rowHeight = rowHeight;
    c->is_3d = is_3d;
    c->is_seleted = is_seleted;
    c->rowNum = rowNum;
    c->isRecommend = isRecommend;
    c->is_sort_default = is_sort_default;
    c->is_family_default = is_family_default;
    c->is_family_Expand = is_family_Expand;
    c->familyNum = familyNum;
    c->has_info = has_info;

    // The copy reports progress to the observers of its source and shares its code list.
    Rare& r = c->rareForWrite();
    if (m_rare) {
        r.tags = m_rare->tags;
        r.nav_tag = m_rare->nav_tag;
        r.alpha = m_rare->alpha;
        r.topicid = m_rare->topicid;
        r.fName = m_rare->fName;
        r.sName = m_rare->sName;
        r.codeidArray = m_rare->codeidArray;
    }
    // Set even when the source has no Rare, as its key is then its own address. Keys pass through
    // chains: with B copied from A and C from B, C reports under A's address. The key only
    // identifies, and does not keep the source alive.
    r.progressKey = progressKey();
    return c;
}

KXFontBaseModelPtr KXFontBaseModel::mutableCopy() const {
    auto c = copy();
    c->familyNum = 0;
    return c;
}

void KXFontBaseModel::setValuesWithDictionary(const QVariantMap& dictionary) {
    const auto& table = fieldTable();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        // The loop runs over the dictionary, so properties it does not name keep their values and
        // a second dictionary can update a filled record. A named key with a null value is still
        // converted and assigned.
        const auto field = table.constFind(it.key());
        if (field == table.cend()) continue;
        std::visit(Assign{*this, it.value()}, *field);
    }
}

KXFontBaseModelPtr KXFontBaseModel::modelWithDictionary(const QVariantMap& dictionary) {
    auto model = std::make_shared<KXFontBaseModel>();
    model->setValuesWithDictionary(dictionary);
    return model;
}

std::vector<KXFontBaseModelPtr> KXFontBaseModel::modelsWithList(const QVariantList& list) {
    std::vector<KXFontBaseModelPtr> models;
    models.reserve(size_t(list.size()));
    for (const QVariant& item : list) {
        // A skipped entry leaves no gap, so positions can shift: from [map, text, map] come two
        // records, the second made from the entry at index 2.
        if (item.typeId() == QMetaType::QVariantMap) models.push_back(modelWithDictionary(item.toMap()));
    }
    return models;
}
