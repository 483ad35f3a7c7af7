#include "standin/StandinDemoCatalogue.h"

#include "standin/StandinDemoAccount.h"
#include "standin/StandinDocuments.h"
#include "standin/StandinFaceNames.h"
#include "standin/StandinObjectStorage.h"
#include "standin/StandinSignIn.h"

#include "Platform/Zip/ZipArchive.h"
#include "Platform/Zip/ZipWriter.h"

#include "Platform/Json/Json.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

struct Face {
    QString path;
    int index = 0;
};

// What the catalogue says of a font: the properties its collections, tags and
// recognition answers are made from.
struct Row {
    int id = 0;
    QString name;
    QString family;
    int weight = 400;
    bool chinese = false;
    QStringList tags;  // the service's tag ids it carries
    bool shown = true;
    QVariantMap info;  // the catalogue's font_info: designer, glyphs, desc
    QString madeTime;
};

struct Demo {
    QString served;
    QHash<int, Face> faces;
    QHash<int, QString> names;
    QHash<int, QString> psNames;
    QHash<int, StandinFaceNames::Names> faceNames;  // what each font's archive names it
    StandinDemoCatalogue::Options options;
    QHash<int, int> archiveRequests;
    QList<int> firstIds;   // the catalogue's first fonts in its default order
    QList<int> order;      // every font, in that order
    QList<Row> rows;       // every font, in that order
    QStringList keywords;  // the catalogue's search suggestions
    QMutex mutex;          // one build at a time: files appear whole
    // Each account's activated fonts, as the program reported them (kept with the account).
    StandinDemoAccount::ActiveLookup activeOf;
    // Recognition: the features of each font's drawing (made when first asked),
    // and the answers by ticket.
    QMutex recognitionMutex;
    // By script (0 Chinese, 1 Latin): the features of each font that draws that script's line.
    std::array<QHash<int, std::array<double, 3>>, 2> drawnFeatures;
    std::array<QSet<int>, 2> drawsNot;  // fonts found not to draw a script's line
    QHash<QString, QByteArray> recognitions;
    int nextTicket = 1;
};

// The look tags (3 宋体, 4 黑体, 5 手写, 6 书法) and the weight class tags
// (20 细 … 24 特粗) the catalogue generator gives its fonts.
const QStringList kLookTags = {"3", "4", "5", "6"};

QString lookOf(const Row& row) {
    for (const QString& tag : row.tags)
        if (kLookTags.contains(tag)) return tag;
    return {};
}

// The look tag in words, as the tag bar names it; empty for a font without one.
QString lookWords(const Row& row) {
    const QString tag = lookOf(row);
    if (tag == QLatin1String("3")) return QStringLiteral("宋体");
    if (tag == QLatin1String("4")) return QStringLiteral("黑体");
    if (tag == QLatin1String("5")) return QStringLiteral("手写");
    if (tag == QLatin1String("6")) return QStringLiteral("书法");
    return {};
}

QString weightWords(int weight) {
    return weight < 350   ? QStringLiteral("细")
           : weight < 450 ? QStringLiteral("常规")
           : weight < 600 ? QStringLiteral("中等")
           : weight < 800 ? QStringLiteral("粗")
                          : QStringLiteral("特粗");
}

// A face's weight class: 0 light, 1 regular, 2 medium, 3 bold, 4 heavy.
int weightClass(int weight) {
    return weight < 350 ? 0 : weight < 450 ? 1 : weight < 600 ? 2 : weight < 800 ? 3 : 4;
}

// Zips data as one entry, dated now; false when it cannot.
bool writeZip(const QByteArray& data, const QString& entryName, const QString& target) {
    return ZipWriter::write(target, {ZipWriter::Entry{entryName, QString(), data}});
}

std::optional<StandinDownload> provide(Demo& demo, const QString& name);

// The canned answers' addresses of a font's pictures and archive ("img/font/<id>.png",
// "img/preview/<id>_night.png", "fonts/<id>.zip"), as this catalogue names them.
QString catalogueName(const QString& name) {
    static const QRegularExpression picture(
        QStringLiteral(R"(^img/(?:font|preview)/(\d+(?:_night)?\.png)$)"));
    static const QRegularExpression archive(QStringLiteral(R"(^fonts/(\d+\.zip)$)"));
    if (const QRegularExpressionMatch m = picture.match(name); m.hasMatch())
        return QStringLiteral("images/") + m.captured(1);
    if (const QRegularExpressionMatch m = archive.match(name); m.hasMatch())
        return QStringLiteral("archives/") + m.captured(1);
    return name;
}

// "custom/<fontid>_<text as UTF-8 hex>[_night].png": the asked text drawn with the font.
std::optional<StandinDownload> provideCustom(Demo& demo, const QString& name) {
    static const QRegularExpression custom(QStringLiteral(R"(^custom/(\d+)_([0-9a-f]{2,%1})(_night)?\.png$)")
                                               .arg(2 * StandinDemoCatalogue::kMaxPreviewTextBytes));
    const QRegularExpressionMatch m = custom.match(name);
    if (!m.hasMatch()) return std::nullopt;
    const int fontid = m.captured(1).toInt();
    if (!demo.faces.contains(fontid)) return std::nullopt;
    const Face face = demo.faces.value(fontid);
    const QString text = QString::fromUtf8(QByteArray::fromHex(m.captured(2).toLatin1()));
    const QString target = QDir(demo.served).filePath(name);
    QMutexLocker lock(&demo.mutex);
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        // As the catalogue's pictures: "image" dark ink for the day look, "_night" light ink.
        const QColor color = m.captured(3).isEmpty() ? QColor(0x22, 0x22, 0x22) : QColor(0xe6, 0xe6, 0xe6);
        const QImage picture = StandinDemoCatalogue::renderPreview(face.path, face.index, text, 48, color);
        if (picture.isNull()) return std::nullopt;
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit())
            return std::nullopt;
    }
    StandinDownload download;
    download.filePath = target;
    download.suggestedName = QFileInfo(target).fileName();
    return download;
}

// The download name of text drawn with a font ("custom/<fontid>_<hex>"), without
// its ending; empty without text or for a text longer than any the program sends.
QString customStem(int fontid, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty() || utf8.size() > StandinDemoCatalogue::kMaxPreviewTextBytes) return {};
    return QStringLiteral("custom/%1_%2").arg(fontid).arg(QString::fromLatin1(utf8.toHex()));
}

// getFontsImg: every asked id with a font gets the text drawn with it, day and night.
QVariantMap fontsImgAnswer(const StandinServer& server, const Demo& demo, const StandinRequest& request) {
    const QString text = request.form.value(QStringLiteral("str")).toString();
    QVariantList lists;
    for (const QString& id :
         request.form.value(QStringLiteral("fids")).toString().split(u',', Qt::SkipEmptyParts)) {
        const int fontid = id.trimmed().toInt();
        const QString stem = customStem(fontid, text);
        if (stem.isEmpty() || !demo.faces.contains(fontid)) continue;
        lists.append(QVariantMap{
            {QStringLiteral("fontid"), fontid},
            {QStringLiteral("image"), server.downloadUrl(stem + QStringLiteral(".png"))},
            {QStringLiteral("night_image"), server.downloadUrl(stem + QStringLiteral("_night.png"))},
            {QStringLiteral("status"), 1}});
    }
    return StandinServer::envelope(QVariantMap{{QStringLiteral("lists"), lists}});
}

// The rows that hold, in the catalogue's order, at most n of them.
QList<const Row*> rowsWhere(const Demo& demo, const std::function<bool(const Row&)>& holds, int n) {
    QList<const Row*> out;
    for (const Row& row : demo.rows)
        if (out.size() < n && row.shown && demo.faces.contains(row.id) && holds(row)) out << &row;
    return out;
}

// What a drawing of text looks like, size aside: the share of its ink box that
// is ink, and its mean horizontal and vertical stroke runs against the box's
// height. Ink is what differs from the colour at the top-left corner. None
// for a picture without ink.
std::optional<std::array<double, 3>> inkFeatures(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    const QColor paper = image.pixelColor(0, 0);
    auto ink = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        const int diff = std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) +
                         std::abs(c.blue() - paper.blue()) + std::abs(c.alpha() - paper.alpha());
        return diff > 192;
    };
    QRect box;
    qint64 inked = 0, hRuns = 0, hRunPixels = 0, vRuns = 0, vRunPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool in = false;
        for (int x = 0; x < image.width(); ++x) {
            const bool i = ink(x, y);
            if (i) {
                ++inked;
                ++hRunPixels;
                box |= QRect(x, y, 1, 1);
                if (!in) ++hRuns;
            }
            in = i;
        }
    }
    if (inked == 0 || box.height() < 2) return std::nullopt;
    for (int x = box.left(); x <= box.right(); ++x) {
        bool in = false;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const bool i = ink(x, y);
            if (i) {
                ++vRunPixels;
                if (!in) ++vRuns;
            }
            in = i;
        }
    }
    const double height = box.height();
    return std::array<double, 3>{double(inked) / (double(box.width()) * height),
                                 double(hRunPixels) / double(std::max<qint64>(1, hRuns)) / height,
                                 double(vRunPixels) / double(std::max<qint64>(1, vRuns)) / height};
}

double featureDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// The lines of ink of a picture, top to bottom (at most three), each the box
// of its rows of ink.
QList<QRect> inkLines(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QColor paper = image.pixelColor(0, 0);
    QList<QRect> lines;
    QRect current;
    for (int y = 0; y < image.height(); ++y) {
        QRect row;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) +
                    std::abs(c.blue() - paper.blue()) + std::abs(c.alpha() - paper.alpha()) >
                192)
                row |= QRect(x, y, 1, 1);
        }
        if (!row.isNull()) {
            current |= row;
        } else if (!current.isNull()) {
            if (current.height() >= 4) lines << current;
            current = QRect();
        }
    }
    if (!current.isNull() && current.height() >= 4) lines << current;
    return lines.mid(0, 3);
}

// The picture a recognition request names: the first picture in the archive
// the program put into the object storage.
QImage requestedPicture(const StandinServer& server, const QString& archiveName) {
    const std::optional<StandinObjectStorage::StoredObject> stored =
        StandinObjectStorage::object(server, StandinObjectStorage::kAiFontPath + archiveName);
    if (!stored) return {};
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("picture.zip"));
    QFile out(zip);
    if (!out.open(QIODevice::WriteOnly) || out.write(stored->data) != stored->data.size()) return {};
    out.close();
    ZipArchive archive;
    if (!archive.open(zip)) return {};
    const QList<ZipArchive::Entry> entries = archive.entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].isDirectory) continue;
        const QString file = dir.filePath(QStringLiteral("entry"));
        if (!archive.extractTo(i, file)) continue;
        QImage image(file);
        if (!image.isNull()) return image;
    }
    return {};
}

// Whether a face draws every character of text as text: a symbol face (its
// PANOSE family or IBM class says so) draws pictures in their place.
bool drawsAsText(const Face& where, const QString& text) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library, FT_Done_FreeType);
    FT_Face face = nullptr;
    if (FT_New_Face(library, QFile::encodeName(where.path).constData(), where.index, &face) != 0)
        return false;
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceGuard(face, FT_Done_Face);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && (os2->panose[0] == 5 || (os2->sFamilyClass >> 8) == 12))
        return false;
    for (const char32_t c : text.toUcs4())
        if (c != U' ' && FT_Get_Char_Index(face, FT_ULong(c)) == 0) return false;
    return true;
}

// The line each script's fonts are drawn with to compare with the picture's lines.
const QString kScriptLines[] = {QStringLiteral("字由心生"), QStringLiteral("Velvo")};

// The recognition of a picture: each line of ink recognised as the catalogue's
// font whose drawing is nearest to it, with the next nearest as the likely
// others. The fonts compared draw a line of one script (Chinese or Latin) with
// their own characters; the script whose nearest drawing is nearer names the
// part, and only fonts that draw its characters answer it.
QByteArray recognise(const StandinServer& server, Demo& demo, const QImage& picture) {
    std::array<QList<std::pair<int, std::array<double, 3>>>, 2> drawn;
    {
        QMutexLocker lock(&demo.recognitionMutex);
        for (const Row& row : demo.rows) {
            if (!row.shown || !demo.faces.contains(row.id)) continue;
            const Face face = demo.faces.value(row.id);
            for (size_t script = 0; script < drawn.size(); ++script) {
                auto& known = demo.drawnFeatures[script];
                if (!known.contains(row.id) && !demo.drawsNot[script].contains(row.id)) {
                    std::optional<std::array<double, 3>> f;
                    if (drawsAsText(face, kScriptLines[script])) {
                        const QImage drawing = StandinDemoCatalogue::renderPreview(
                            face.path, face.index, kScriptLines[script], 48, QColor(0x22, 0x22, 0x22));
                        QImage onPaper(drawing.size(), QImage::Format_ARGB32);
                        onPaper.fill(Qt::white);
                        QPainter(&onPaper).drawImage(0, 0, drawing);
                        f = inkFeatures(onPaper);
                    }
                    if (f)
                        known.insert(row.id, *f);
                    else
                        demo.drawsNot[script].insert(row.id);
                }
                if (known.contains(row.id)) drawn[script].append({row.id, known.value(row.id)});
            }
        }
    }
    QVariantList parts;
    for (const QRect& line : inkLines(picture)) {
        // A margin of paper around the line: the features read the paper's colour at the corner.
        const auto seen = inkFeatures(picture.copy(line.adjusted(-2, -2, 2, 2) & picture.rect()));
        if (!seen) continue;
        std::array<QList<std::pair<double, int>>, 2> nearest;
        for (size_t script = 0; script < drawn.size(); ++script) {
            for (const auto& [id, features] : drawn[script])
                nearest[script].append({featureDistance(*seen, features), id});
            std::sort(nearest[script].begin(), nearest[script].end());
        }
        if (nearest[0].isEmpty() && nearest[1].isEmpty()) continue;
        const size_t script = nearest[0].isEmpty() ? 1
                              : nearest[1].isEmpty()
                                  ? 0
                                  : (nearest[0].first().first <= nearest[1].first().first ? 0 : 1);
        const QList<std::pair<double, int>>& found = nearest[script];
        const int match = found.first().second;
        const QString text = kScriptLines[script];
        QVariantList others;
        for (qsizetype i = 1; i < found.size() && others.size() < 8; ++i) others << found[i].second;
        parts << QVariantMap{{QStringLiteral("chinesestr"), text},
                             {QStringLiteral("left"), line.left()},
                             {QStringLiteral("top"), line.top()},
                             {QStringLiteral("right"), line.right() + 1},
                             {QStringLiteral("bottom"), line.bottom() + 1},
                             {QStringLiteral("fonts"),
                              QVariantList{QVariantMap{
                                  {QStringLiteral("fontid"), match},
                                  {QStringLiteral("fontname"), demo.names.value(match)},
                                  {QStringLiteral("ai_image"),
                                   server.downloadUrl(customStem(match, text) + QStringLiteral(".png"))}}}},
                             {QStringLiteral("recommend_data"), others}};
    }
    return Json::write(parts);
}

// The recognition result without a picture: a line of Chinese, one of bold Latin capitals and one
// of plain Latin text, each recognised as a font of the catalogue in its script
// and weight, with the fonts of the same script, look and weight as the likely others.
QByteArray demoRecognitionResult(const StandinServer& server, const Demo& demo) {
    const struct {
        QString text;
        std::function<bool(const Row&)> holds;
    } lines[] = {
        {QStringLiteral("字由心生"), [](const Row& r) { return r.chinese; }},
        {QStringLiteral("VELVO"), [](const Row& r) { return !r.chinese && weightClass(r.weight) >= 3; }},
        {QStringLiteral("Quiet type"), [](const Row& r) { return !r.chinese && weightClass(r.weight) == 1; }},
    };
    QVariantList parts;
    for (const auto& line : lines) {
        const QList<const Row*> found = rowsWhere(demo, line.holds, 1);
        if (found.isEmpty()) continue;
        const Row& match = *found.first();
        QVariantList others;
        for (const Row* r : rowsWhere(
                 demo,
                 [&](const Row& r) {
                     return r.id != match.id && r.chinese == match.chinese && lookOf(r) == lookOf(match) &&
                            weightClass(r.weight) == weightClass(match.weight);
                 },
                 8))
            others << r->id;
        const int top = 20 + 60 * int(parts.size());
        parts << QVariantMap{{QStringLiteral("chinesestr"), line.text},
                             {QStringLiteral("left"), 20},
                             {QStringLiteral("top"), top},
                             {QStringLiteral("right"), 220},
                             {QStringLiteral("bottom"), top + 40},
                             {QStringLiteral("fonts"),
                              QVariantList{QVariantMap{{QStringLiteral("fontid"), match.id},
                                                       {QStringLiteral("fontname"), match.name},
                                                       {QStringLiteral("ai_image"),
                                                        server.downloadUrl(customStem(match.id, line.text) +
                                                                           QStringLiteral(".png"))}}}},
                             {QStringLiteral("recommend_data"), others}};
    }
    return Json::write(parts);
}

// The collections, each of the fonts that share a property: bold for posters,
// light, Chinese sans, Latin serif. One the catalogue has no font for is left out.
QList<StandinDemoAccount::Collection> collectionsOf(const StandinServer& server, const Demo& demo) {
    const struct {
        int id;
        QString name, description;
        int visits, followers;
        std::function<bool(const Row&)> holds;
    } themes[] = {
        {501, QStringLiteral("海报标题字"), QStringLiteral("笔画粗重，适合海报大标题的字体"), 1280, 56,
         [](const Row& r) { return weightClass(r.weight) >= 3; }},
        {502, QStringLiteral("纤细轻盈"), QStringLiteral("笔画纤细，适合轻柔文案的字体"), 860, 21,
         [](const Row& r) { return weightClass(r.weight) == 0; }},
        {503, QStringLiteral("中文黑体"), QStringLiteral("适合标题与正文的中文黑体"), 610, 34,
         [](const Row& r) { return r.chinese && lookOf(r) == QLatin1String("4"); }},
        {504, QStringLiteral("英文衬线"), QStringLiteral("适合长文阅读的英文衬线字体"), 350, 12,
         [](const Row& r) { return !r.chinese && lookOf(r) == QLatin1String("3"); }},
    };
    // The canned collection cards, for their pictures and makers.
    const QVariantList canned = defaultAnswerOf(server, QStringLiteral("getCollectList"))
                                    .value("quorvel_data")
                                    .toMap()
                                    .value("collection")
                                    .toList();
    QList<StandinDemoAccount::Collection> out;
    for (const auto& theme : themes) {
        StandinDemoAccount::Collection c;
        for (const Row* r : rowsWhere(demo, theme.holds, 12)) c.fonts << r->id;
        if (c.fonts.isEmpty()) continue;
        c.card = canned.value(theme.id % 2 ? 0 : 1).toMap();
        c.card.insert(QStringLiteral("id"), theme.id);
        c.card.insert(QStringLiteral("collect_name"), theme.name);
        c.card.insert(QStringLiteral("collect_desc"), theme.description);
        static const QRegularExpression pictureNumber(QStringLiteral(R"(\d+(\.png)$)"));
        c.card.insert(QStringLiteral("img"), c.card.value(QStringLiteral("img"))
                                                 .toString()
                                                 .replace(pictureNumber, QString::number(theme.id) + "\\1"));
        c.card.insert(QStringLiteral("visits"), theme.visits);
        c.card.insert(QStringLiteral("follow_num"), theme.followers);
        c.card.insert(QStringLiteral("font_num"), c.fonts.size());
        out << c;
    }
    return out;
}

// The accounts' user ids, by the number accountOf gives them.
const QHash<int, QString> kAccountUids = {{1, QStringLiteral("10086")}, {2, QStringLiteral("10087")}};

// "static/activate/<name>.txt": the list of the fonts an account activated, as
// the service publishes it beside its API. The name is the account's user id
// sealed with the key material of the start-up data; one entry per font, the
// fonts in the order they were activated.
std::optional<StandinDownload> provideActivationList(const StandinServer& server, Demo& demo,
                                                     const QString& name) {
    const QString folder = QStringLiteral("static/") + StandinDocuments::kActivationFolder + u'/';
    if (!name.startsWith(folder)) return std::nullopt;
    const QVariantMap secret = defaultAnswerOf(server, QStringLiteral("getBaseInfo"))
                                   .value(QStringLiteral("quorvel_data"))
                                   .toMap()
                                   .value(QStringLiteral("activate_secret_key"))
                                   .toMap();
    const QString key = secret.value(QStringLiteral("key")).toString();
    const QString iv = secret.value(QStringLiteral("iv")).toString();
    for (auto it = kAccountUids.cbegin(); it != kAccountUids.cend(); ++it) {
        if (name.mid(folder.size()) != StandinDocuments::userDocumentName(it.value(), key, iv)) continue;
        QVariantList entries;
        for (const int id : demo.activeOf ? demo.activeOf(it.key()) : QList<int>())
            entries << QVariantMap{{QStringLiteral("fid"), QString::number(id)}};
        StandinDownload download;
        download.data = Json::write(QVariantMap{{QStringLiteral("orbfontnest"), entries}});
        download.contentType = "text/plain";
        return download;
    }
    return std::nullopt;
}

// The service's answers that name catalogue fonts, made to name this catalogue's
// own: the recommended tab lists its first fonts, the search and a font's
// detail name them.
void installAccountAnswers(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    QVariantMap tags = defaultAnswerOf(server, QStringLiteral("getTagV2"));
    QVariantMap data = tags.value(QStringLiteral("quorvel_data")).toMap();
    // The tag bar's words for its tags, by id: the search finds a font by the words of its tags.
    QHash<QString, QString> tagWords;
    for (const QVariant& group : data.value(QStringLiteral("tags")).toList())
        for (const QVariant& entry : group.toMap().value(QStringLiteral("data")).toList())
            tagWords.insert(entry.toMap().value(QStringLiteral("tagid")).toString(),
                            entry.toMap().value(QStringLiteral("tagname")).toString());
    // Whether every word of text is in the font's name or in a word of its tags.
    auto finds = [tagWords](const Row& row, const QString& text) {
        const QStringList words =
            text.split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts);
        return !words.isEmpty() && std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return row.name.contains(word, Qt::CaseInsensitive) ||
                   std::any_of(row.tags.begin(), row.tags.end(), [&](const QString& tag) {
                       return tagWords.value(tag).contains(word, Qt::CaseInsensitive);
                   });
        });
    };
    QVariantList shown = data.value(QStringLiteral("show_list")).toList();
    QStringList ids;
    for (const int id : demo->firstIds) ids << QString::number(id);
    if (!shown.isEmpty() && !ids.isEmpty()) {
        // The tag bar offers the tags the catalogue's fonts carry: none that finds nothing.
        QSet<QString> carried;
        for (const Row& row : demo->rows)
            for (const QString& tag : row.tags) carried.insert(tag);
        auto carriedOnly = [&](const QVariantList& entries) {
            QVariantList out;
            for (const QVariant& e : entries)
                if (carried.contains(e.toMap().value(QStringLiteral("tagid")).toString())) out << e;
            return out;
        };
        QVariantList groups;
        for (const QVariant& g : data.value(QStringLiteral("tags")).toList()) {
            QVariantMap group = g.toMap();
            group.insert(QStringLiteral("data"), carriedOnly(group.value(QStringLiteral("data")).toList()));
            if (!group.value(QStringLiteral("data")).toList().isEmpty()) groups << group;
        }
        data.insert(QStringLiteral("tags"), groups);
        QVariantMap recommended = shown.first().toMap();
        recommended.insert(QStringLiteral("recommend"), ids.join(u','));
        // The recommended tab narrows nothing: it only orders the whole catalogue.
        recommended.insert(QStringLiteral("tagid"), QString());
        shown = QVariantList{recommended} + carriedOnly(shown.mid(1));
        data.insert(QStringLiteral("show_list"), shown);
        tags.insert(QStringLiteral("quorvel_data"), data);
        server.setDefaultAnswer(QStringLiteral("getTagV2"), tags);
    }

    // A font's detail names the asked font.
    // Made when asked: the demo is served before the server listens, and the
    // detail's picture addresses name its port.
    StandinServer* target = &server;
    server.setDefaultAnswer(QStringLiteral("getInfo"), [demo, target](const StandinRequest& request) {
        if (StandinSignIn::accountsOnly(*target) && StandinDemoAccount::hasForeignToken(request))
            return StandinDemoAccount::refusal(request);
        const int fontid = request.form.value(QStringLiteral("fontid")).toInt();
        QVariantMap answer = defaultAnswerOf(*target, QStringLiteral("getInfo"));
        QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
        if (demo->names.contains(fontid)) data.insert(QStringLiteral("font_name"), demo->names.value(fontid));
        // What the catalogue says of the font, not the canned font's words.
        for (const Row& row : demo->rows) {
            if (row.id != fontid) continue;
            const QString look = lookWords(row);
            data.insert(QStringLiteral("describe"), row.info.value(QStringLiteral("desc")).toString());
            data.insert(QStringLiteral("designer"), row.info.value(QStringLiteral("designer")).toString());
            data.insert(QStringLiteral("type_info"), look);
            data.insert(QStringLiteral("tags"),
                        QStringList{look, weightWords(row.weight)}.join(u' ').trimmed());
            data.insert(QStringLiteral("language"),
                        row.chinese ? QStringLiteral("简体中文") : QStringLiteral("英文"));
            data.insert(QStringLiteral("made_time"), row.madeTime);
            break;
        }
        answer.insert(QStringLiteral("quorvel_data"), data);
        return answer;
    });

    // Recognition answers from the picture the program put into the object storage.
    server.setDefaultAnswer(QStringLiteral("aIFontImg"), [demo, target](const StandinRequest& request) {
        QVariantMap answer = defaultAnswerOf(*target, QStringLiteral("aIFontImg"));
        const QImage picture =
            requestedPicture(*target, request.form.value(QStringLiteral("img_url")).toString());
        if (picture.isNull()) return answer;
        const QByteArray result = recognise(*target, *demo, picture);
        QMutexLocker lock(&demo->recognitionMutex);
        const QString ticket =
            QStringLiteral("ai-ticket-%1").arg(demo->nextTicket++, 4, 10, QLatin1Char('0'));
        demo->recognitions.insert(ticket, result);
        QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
        data.insert(QStringLiteral("ticket"), ticket);
        data.insert(QStringLiteral("result_url"),
                    target->downloadUrl(QStringLiteral("static/ai/%1.json").arg(ticket)));
        answer.insert(QStringLiteral("quorvel_data"), data);
        return answer;
    });

    // Hot words: words of the catalogue's own suggestions that find its fonts.
    {
        QStringList hot;
        for (const QString& word : demo->keywords) {
            if (hot.size() >= 4) break;
            if (std::any_of(demo->rows.begin(), demo->rows.end(),
                            [&](const Row& row) { return finds(row, word); }))
                hot << word;
        }
        if (!hot.isEmpty())
            server.setDefaultAnswer(QStringLiteral("searchRecommend"),
                                    StandinServer::envelope(QVariantMap{{QStringLiteral("recommend"), hot}}));
    }

    // The service's search: the catalogue's fonts whose name or tags hold the words.
    server.setDefaultAnswer(QStringLiteral("getSearch"), [demo, finds](const StandinRequest& request) {
        const QString text = request.form.value(QStringLiteral("str")).toString();
        QStringList ids;
        for (const Row& row : demo->rows)
            if (finds(row, text)) ids << QString::number(row.id);
        return StandinServer::envelope(QVariantMap{{QStringLiteral("fids"), ids.join(u',')}});
    });
}

void install(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    StandinServer* target = &server;
    server.setDownloadProvider([demo, target](const QString& name) -> std::optional<StandinDownload> {
        if (name.startsWith(QLatin1String("static/ai/"))) {
            QMutexLocker lock(&demo->recognitionMutex);
            const QString ticket = name.mid(10).chopped(5);
            if (name.endsWith(QLatin1String(".json")) && demo->recognitions.contains(ticket)) {
                StandinDownload result;
                result.data = demo->recognitions.value(ticket);
                result.contentType = "application/json";
                return result;
            }
        }
        if (name == QLatin1String("static/ai/result.json") && !demo->rows.isEmpty()) {
            StandinDownload result;
            result.data = demoRecognitionResult(*target, *demo);
            result.contentType = "application/json";
            return result;
        }
        if (auto custom = provideCustom(*demo, name)) return custom;
        if (auto list = provideActivationList(*target, *demo, name)) return list;
        if (auto built = provide(*demo, catalogueName(name))) return built;
        return standinSitePage(*target, name);
    });
    server.setDefaultAnswer(QStringLiteral("getFontsImg"), [target, demo](const StandinRequest& request) {
        return fontsImgAnswer(*target, *demo, request);
    });
}

// The file name of a font's archive: its family and style, a character no
// file name may hold (a folder separator, a control character) put as "_".
QString archiveFileName(const StandinFaceNames::Names& names) {
    static const QRegularExpression unfit(QStringLiteral(R"([/\\\x00-\x1f\x7f])"));
    return QString(names.family + u'-' + names.style).replace(unfit, QStringLiteral("_"));
}

// A font's archive: its face alone, under the catalogue's names, in a file named
// after its family and style ("墨韵圆体1-Light.ttf"); false when the face cannot be read.
bool writeFontArchive(const Face& face, const StandinFaceNames::Names& names, const QString& target) {
    QFile in(face.path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray renamed = StandinFaceNames::renamedFace(in.readAll(), face.index, names);
    if (renamed.isEmpty()) {
        qWarning("velvo-standin: cannot name a copy of face %d of %s", face.index, qPrintable(face.path));
        return false;
    }
    return writeZip(renamed, archiveFileName(names) + StandinFaceNames::suffixOf(renamed), target);
}

std::optional<StandinDownload> provide(Demo& demo, const QString& name) {
    static const QRegularExpression archive(QStringLiteral(R"(^archives/(\d+)\.zip$)"));
    static const QRegularExpression image(QStringLiteral(R"(^images/(\d+)(_night|_show)?\.png$)"));
    const QRegularExpressionMatch a = archive.match(name);
    const QRegularExpressionMatch i = image.match(name);
    if (!a.hasMatch() && !i.hasMatch()) return std::nullopt;
    const int fontid = (a.hasMatch() ? a : i).captured(1).toInt();
    if (!demo.faces.contains(fontid)) return std::nullopt;
    if (a.hasMatch() && demo.options.failingArchives.contains(fontid)) {
        StandinDownload refused;
        refused.httpStatus = 500;
        return refused;
    }
    const Face face = demo.faces.value(fontid);
    const QString target = QDir(demo.served).filePath(name);

    QMutexLocker lock(&demo.mutex);
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (a.hasMatch()) {
            if (!demo.faceNames.contains(fontid) ||
                !writeFontArchive(face, demo.faceNames.value(fontid), target))
                return std::nullopt;
        } else {
            const QString kind = i.captured(2);
            // "image" is the day look's picture (dark ink on the white list), "night_image"
            // the night look's (light ink on the dark list); "_show" is drawn dark too.
            const QColor color = kind == "_night" ? QColor(0xe6, 0xe6, 0xe6) : QColor(0x22, 0x22, 0x22);
            const QImage picture = StandinDemoCatalogue::renderPreview(
                face.path, face.index, demo.names.value(fontid), kind == "_show" ? 96 : 48, color);
            if (picture.isNull()) return std::nullopt;
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit())
                return std::nullopt;
        }
    }
    StandinDownload download;
    download.filePath = target;
    download.suggestedName = QFileInfo(target).fileName();
    if (a.hasMatch() && demo.options.slowFirstArchives.contains(fontid) &&
        demo.archiveRequests[fontid]++ == 0)
        download.bytesPerSecond = demo.options.slowBytesPerSecond;
    return download;
}

const QString kStorage = QStringLiteral("storage");
const QString kServed = QStringLiteral("served");

// What the folder keeps beside a catalogue names its fonts: the archives and
// pictures built from them, the accounts' tags, follows and uploads. A new
// catalogue (other bytes than the one they were kept for) starts them afresh.
void startAfreshForANewCatalogue(const QString& folder) {
    const QDir dir(folder);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const char* name : {"fonts.sqlite", "archives.json"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        if (file.open(QIODevice::ReadOnly)) digest.addData(&file);
    }
    const QByteArray stamp = digest.result().toHex();
    const QString stampFile = dir.filePath(QStringLiteral("catalogue.sha256"));
    QFile kept(stampFile);
    if (kept.open(QIODevice::ReadOnly) && kept.readAll().trimmed() == stamp) return;
    kept.close();
    QDir(dir.filePath(kServed)).removeRecursively();
    QDir(dir.filePath(kStorage)).removeRecursively();
    StandinDemoAccount::forget(folder);
    QSaveFile out(stampFile);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(stamp + '\n');
        out.commit();
    }
}

// Built files of an earlier way of building them (archives of the machine's
// own font files) are built again.
void startServedAfreshForANewBuild(const QString& folder) {
    const QDir served(QDir(folder).filePath(kServed));
    const QByteArray build = QByteArrayLiteral("family-style-files\n");
    QFile kept(served.filePath(QStringLiteral("build")));
    if (kept.open(QIODevice::ReadOnly) && kept.readAll() == build) return;
    kept.close();
    QDir(served).removeRecursively();
    QDir().mkpath(served.path());
    QSaveFile out(served.filePath(QStringLiteral("build")));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(build);
        out.commit();
    }
}

}  // namespace

namespace StandinDemoCatalogue {

bool serve(StandinServer& server, const QString& folder, QString* error, const Options& options) {
    startAfreshForANewCatalogue(folder);
    startServedAfreshForANewBuild(folder);
    auto demo = std::make_shared<Demo>();
    demo->served = QDir(folder).filePath(kServed);
    demo->options = options;
    QFile manifestFile(QDir(folder).filePath(QStringLiteral("archives.json")));
    if (!manifestFile.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("no manifest in %1").arg(folder);
        return false;
    }
    const QVariantMap fonts =
        Json::parse(manifestFile.readAll()).toMap().value(QStringLiteral("fonts")).toMap();
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        demo->faces.insert(it.key().toInt(), {entry.value(QStringLiteral("path")).toString(),
                                              int(Json::toInt(entry.value(QStringLiteral("index"))))});
    }
    SqliteDatabase db;
    if (db.open(QDir(folder).filePath(QStringLiteral("fonts.sqlite")), SqliteDatabase::Mode::ReadOnly)) {
        SqliteStatement rows = db.prepare(QStringLiteral(
            "SELECT fontid, fontname, ps_name, sort_name, font_weight, language, tags, is_show, font_info, "
            "m_made_time FROM fp_fonts ORDER BY default_sort DESC"));
        QList<StandinFont> samples;
        while (rows.step() == SqliteStatement::Step::Row) {
            demo->rows.append(Row{.id = rows.intValue(0),
                                  .name = rows.textValue(1),
                                  .family = rows.textValue(3),
                                  .weight = rows.intValue(4),
                                  .chinese = rows.textValue(5).contains(QLatin1String(",1,")),
                                  .tags = rows.textValue(6).split(u',', Qt::SkipEmptyParts),
                                  .shown = rows.intValue(7) == 1,
                                  .info = Json::parse(rows.textValue(8).toUtf8()).toMap(),
                                  .madeTime = rows.textValue(9)});
            demo->names.insert(rows.intValue(0), rows.textValue(1));
            demo->psNames.insert(rows.intValue(0), rows.textValue(2));
            demo->faceNames.insert(rows.intValue(0),
                                   StandinFaceNames::ofCatalogueFont(rows.textValue(1), rows.textValue(3),
                                                                     rows.textValue(2), rows.intValue(4)));
            demo->order << rows.intValue(0);
            if (demo->firstIds.size() < 20) demo->firstIds << rows.intValue(0);
            if (samples.size() < 5) samples.append({rows.intValue(0), rows.textValue(1), rows.textValue(2)});
        }
        SqliteStatement words = db.prepare(QStringLiteral("SELECT keyword FROM fp_keyword"));
        while (words.step() == SqliteStatement::Step::Row) demo->keywords << words.textValue(0);
        // The favourites, tags and collections of the canned answers name this catalogue's fonts.
        while (!samples.isEmpty() && samples.size() < 5) samples.append(samples.last());
        if (!samples.isEmpty()) server.setSampleFonts(samples);
    }
    install(server, demo);
    installAccountAnswers(server, demo);
    // What the accounts put into the object storage stays in the folder too.
    StandinObjectStorage::keepIn(server, QDir(folder).filePath(kStorage));
    StandinServer* target = &server;
    demo->activeOf = StandinDemoAccount::install(
        server, folder,
        [demo](int fontid) {
            return StandinFont{fontid, demo->names.value(fontid), demo->psNames.value(fontid)};
        },
        [demo, target] { return collectionsOf(*target, *demo); });
    return true;
}

void serveCustomPreviews(StandinServer& server, const QHash<int, QString>& fontFiles,
                         const QString& builtFolder) {
    auto demo = std::make_shared<Demo>();
    demo->served = builtFolder;
    for (auto it = fontFiles.cbegin(); it != fontFiles.cend(); ++it)
        demo->faces.insert(it.key(), {it.value(), 0});
    install(server, demo);
}

}  // namespace StandinDemoCatalogue
