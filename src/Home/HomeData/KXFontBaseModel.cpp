#include "Home/HomeData/KXFontBaseModel.h"

#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"

#include <QHash>
#include <variant>

namespace {

using M = KXFontBaseModel;
using Field = std::variant<QString M::*, int M::*, bool M::*, qint64 M::*, quint64 M::*, double M::*>;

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
    static const QHash<QString, Field> table = {
        {"download_url", &M::download_url},
        {"fontname", &M::fontname},
        {"image", &M::image},
        {"night_image", &M::night_image},
        {"ser_name_take", &M::ser_name_take},
        {"ps_name", &M::ps_name},
        {"tags", &M::tags},
        {"nav_tag", &M::nav_tag},
        {"alpha", &M::alpha},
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
        {"topicid", &M::topicid},
        {"fName", &M::fName},
        {"sName", &M::sName},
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
        {"show_img", &M::show_img},
        {"praise_num", &M::praise_num},
        {"praise", &M::praise},
        {"isPurchased", &M::isPurchased},
    };
    return table;
}

struct Assign {
    M& model;
    const QVariant& value;
    void operator()(QString M::*f) const { model.*f = Json::toText(value); }
    void operator()(int M::*f) const { model.*f = int(Json::toInt(value)); }
    void operator()(bool M::*f) const { model.*f = toBool(value); }
    void operator()(qint64 M::*f) const { model.*f = Json::toInt(value); }
    void operator()(quint64 M::*f) const { model.*f = quint64(Json::toInt(value)); }
    void operator()(double M::*f) const { model.*f = Json::toDouble(value); }
};

}  // namespace

const QString KXFontBaseModel::kProgressNotification = QStringLiteral("KXFontProgressNotification");

void KXFontBaseModel::reportProgress(double value) {
    progress = value;
    KXNotificationCenter::defaultCenter().post(kProgressNotification, progressKey(),
                                               {{QStringLiteral("progress"), value}});
}

QString KXFontBaseModel::identifier() const {
    return QString::asprintf("%p", static_cast<const void*>(this));
}

std::shared_ptr<QVariantList> KXFontBaseModel::codeidArray() {
    if (!m_codeidArray) m_codeidArray = std::make_shared<QVariantList>();
    return m_codeidArray;
}

KXFontBaseModelPtr KXFontBaseModel::copy() const {
    auto c = std::make_shared<KXFontBaseModel>();
    c->download_url = download_url;
    c->ttfPath = ttfPath;
    c->fontname = fontname;
    c->localTitle = localTitle;
    c->image = image;
    c->night_image = night_image;
    c->ps_name = ps_name;
    c->tags = tags;
    c->nav_tag = nav_tag;
    c->alpha = alpha;
    c->language = language;
    c->isnew_imgage = isnew_imgage;
    c->topicid = topicid;
    c->fName = fName;
    c->sName = sName;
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

    // The copy reports progress to the observers of its source.
    c->m_progressKey = progressKey();
    c->m_codeidArray = m_codeidArray;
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
        if (item.typeId() == QMetaType::QVariantMap) models.push_back(modelWithDictionary(item.toMap()));
    }
    return models;
}
