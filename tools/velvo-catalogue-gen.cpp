// velvo-catalogue-gen: writes a catalogue database (fp_fonts, fp_keyword,
// fp_vip_rule) from the fonts found in folders, topped up with generated rows
// to the requested size. The same seed gives the same file.
//
//   velvo-catalogue-gen --out fonts.sqlite [--fonts DIR]... [--count N]
//                       [--base URL] [--seed N] [--manifest archives.json]
//                       [--leave-out N]
//
// Every Nth family of the fonts found (4 unless told) stays out of the
// catalogue: to the program it is a font of the machine only, one a user can
// tag and sync to the cloud.
//
// Archive addresses are "<base>/archives/<fontid>.zip"; the manifest tells a
// server which font file stands behind each font id.

#include "Platform/Json/Json.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"
#include "ServiceCore/DataCore/KXCatalogueSchema.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

namespace {

// The look of a face, as the service's style tags name it; a symbol face
// (dingbats, pictures) has none of the text looks, and a face whose tables and
// name say nothing of its look is Unknown: it gets no style tag.
enum class Look { Sans, Serif, Handwriting, Calligraphy, Symbol, Unknown };

struct RealFace {
    QString path;
    int index = 0;
    QString family;
    QString style;
    QString psName;
    int weight = 400;
    bool italic = false;
    bool condensed = false;
    bool chinese = false;
    // The share of GBK's ideographs (U+4E00..U+9FA5, all of which GBK encodes) the cmap maps.
    double gbkCoverage = 0;
    bool traditional = false;  // the OS/2 code pages name Big5
    Look look = Look::Unknown;
};

// The look a face's own tables give: its PANOSE classification, else its IBM
// family class; none when both leave it open.
std::optional<Look> tableLook(const TT_OS2* os2) {
    if (!os2 || os2->version == 0xFFFF) return std::nullopt;
    switch (os2->panose[0]) {
        case 2:  // Latin text: the serif style tells serif from sans
            if (os2->panose[1] >= 2 && os2->panose[1] <= 10) return Look::Serif;
            if (os2->panose[1] >= 11 && os2->panose[1] <= 15) return Look::Sans;
            break;
        case 3:
            return Look::Handwriting;
        case 5:
            return Look::Symbol;  // Latin symbol (pictorial)
        default:
            break;
    }
    switch (os2->sFamilyClass >> 8) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
            return Look::Serif;
        case 8:
            return Look::Sans;
        case 10:
            return Look::Handwriting;  // scripts
        case 12:
            return Look::Symbol;  // symbolic
        default:
            break;
    }
    return std::nullopt;
}

// The look of a face from its tables, else from its family name, else Unknown;
// a face that maps no letter at all is a symbol face whatever it is called.
Look lookOf(const QString& family, const TT_OS2* os2, FT_Face face) {
    const bool letters = FT_Get_Char_Index(face, 'a') != 0 || FT_Get_Char_Index(face, 0x4E2D) != 0;
    if (!letters) return Look::Symbol;
    if (const std::optional<Look> fromTables = tableLook(os2)) return *fromTables;
    const QString name = family.toLower();
    auto any = [&](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&](const char* w) { return name.contains(QString::fromUtf8(w)); });
    };
    if (any({"sans", "hei", "gothic", "grotesk", "黑"})) return Look::Sans;
    if (any({"serif", "song", "ming", "宋", "明"})) return Look::Serif;
    if (any({"kai", "li shu", "calligraph", "楷", "隶", "魏碑", "书法"})) return Look::Calligraphy;
    if (any({"script", "hand", "brush", "手写", "行书", "草书"})) return Look::Handwriting;
    return Look::Unknown;
}

double gbkCoverageOf(FT_Face face) {
    constexpr FT_ULong first = 0x4E00, last = 0x9FA5;
    int mapped = 0;
    for (FT_ULong c = first; c <= last; ++c) mapped += FT_Get_Char_Index(face, c) != 0 ? 1 : 0;
    return double(mapped) / double(last - first + 1);
}

QList<RealFace> scanFonts(const QStringList& dirs) {
    QList<RealFace> faces;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return faces;
    QStringList files;
    for (const QString& dir : dirs) {
        QDirIterator it(dir, {"*.ttf", "*.otf", "*.ttc", "*.otc", "*.TTF", "*.OTF", "*.TTC"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
    }
    files.sort();
    for (const QString& file : files) {
        const QByteArray path = QFile::encodeName(file);
        FT_Long count = 1;
        for (FT_Long i = 0; i < count; ++i) {
            FT_Face face = nullptr;
            if (FT_New_Face(library, path.constData(), i, &face) != 0) break;
            count = face->num_faces;
            RealFace real;
            real.path = file;
            real.index = int(i);
            real.family = QString::fromUtf8(face->family_name ? face->family_name : "");
            real.style = QString::fromUtf8(face->style_name ? face->style_name : "Regular");
            const char* ps = FT_Get_Postscript_Name(face);
            real.psName = ps ? QString::fromLatin1(ps) : QString(real.family + "-" + real.style).remove(' ');
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2 && os2->version != 0xFFFF) real.weight = os2->usWeightClass;
            real.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            real.condensed = real.style.contains("Condensed") || real.family.contains("Condensed");
            real.chinese = FT_Get_Char_Index(face, 0x4E2D) != 0;  // 中
            if (real.chinese) real.gbkCoverage = gbkCoverageOf(face);
            real.traditional = os2 && os2->version != 0xFFFF && (os2->ulCodePageRange1 & (1u << 20)) != 0;
            real.look = lookOf(real.family, os2, face);
            if (!real.family.isEmpty()) faces << real;
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(library);
    return faces;
}

// Deterministic pseudo-random choices.
class Dice {
  public:
    explicit Dice(quint32 seed) : m_engine(seed) {}
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
    template <typename T>
    const T& pick(const QList<T>& list) {
        return list.at(range(0, int(list.size()) - 1));
    }

  private:
    std::mt19937 m_engine;
};

const QStringList kPrefixes = {"青柳", "墨韵", "云海", "星河", "松风", "竹影", "明月",
                               "清泉", "锦绣", "丹青", "雅致", "飞鸿", "金石", "秋水",
                               "春山", "晨曦", "长风", "流光", "素笺", "远山"};
const QStringList kKinds = {"黑体", "宋体", "楷书", "隶书", "行书", "圆体", "明朝", "仿宋", "魏碑", "草书"};
const QStringList kLatin = {"Velvet",  "Harbor", "Quill", "Cedar",  "Lumen", "Orbit",
                            "Saffron", "Tundra", "Maple", "Nimbus", "Atlas", "Ember"};
const QStringList kLatinKinds = {"Sans", "Serif", "Mono", "Script", "Display", "Round"};
const QList<QPair<QString, int>> kWeights = {{"Thin", 100},    {"ExtraLight", 200}, {"Light", 300},
                                             {"Regular", 400}, {"Medium", 500},     {"SemiBold", 600},
                                             {"Bold", 700},    {"ExtraBold", 800},  {"Heavy", 900},
                                             {"Italic", 400},  {"Condensed", 400},  {"Black", 950}};
const QStringList kMarks = {"new", "hot", "free", "sale"};

// The words a generated family's name takes for a look, in Chinese and in Latin names.
QStringList kindWords(Look look, bool chinese) {
    switch (look) {
        case Look::Serif:
            return chinese ? QStringList{"宋体", "明朝", "仿宋"} : QStringList{"Serif"};
        case Look::Calligraphy:
            return chinese ? QStringList{"楷书", "隶书", "魏碑"} : QStringList{"Script"};
        case Look::Handwriting:
            return chinese ? QStringList{"行书", "草书"} : QStringList{"Script"};
        case Look::Symbol:
            return chinese ? QStringList{"符号"} : QStringList{"Symbol"};
        case Look::Unknown:
            return chinese ? QStringList{"字体", "标题"} : QStringList{"Text", "Display"};
        case Look::Sans:
            break;
    }
    return chinese ? QStringList{"黑体", "圆体"} : QStringList{"Sans", "Display", "Round"};
}

// The tags of the service's tag bar (the stand-in's tag answer names the same
// ids): the look (3 宋体, 4 黑体, 5 手写, 6 书法; a symbol face has none), the
// weight class (20 细, 21 常规, 22 中, 23 粗, 24 特粗) and the licence
// (12 免费商用, 13 个人免费); "vip" marks member fonts; 101..106 are licence
// kinds no tag bar shows.
QString lookTag(Look look) {
    switch (look) {
        case Look::Serif:
            return "3";
        case Look::Handwriting:
            return "5";
        case Look::Calligraphy:
            return "6";
        case Look::Symbol:
        case Look::Unknown:
            return {};
        case Look::Sans:
            break;
    }
    return "4";
}

// The look in words, as a description says it.
QString lookWords(Look look, bool chinese) {
    switch (look) {
        case Look::Serif:
            return chinese ? "宋体" : "衬线体";
        case Look::Handwriting:
            return "手写体";
        case Look::Calligraphy:
            return "书法字体";
        case Look::Symbol:
            return "符号字体，不用于排文字";
        case Look::Unknown:
            return chinese ? "中文字体" : "西文字体";
        case Look::Sans:
            break;
    }
    return chinese ? "黑体" : "无衬线体";
}

QString weightWords(int weight) {
    if (weight < 350) return "细";
    if (weight < 450) return "常规";
    if (weight < 600) return "中等";
    if (weight < 800) return "粗";
    return "特粗";
}

// The character-set class of a face: 3 含GBK (its cmap maps nearly all of
// GBK's ideographs), 2 繁体 (its code pages name Big5), else 1.
int codeidOf(const RealFace* face) {
    if (!face || !face->chinese) return 1;
    if (face->gbkCoverage >= 0.99) return 3;
    return face->traditional ? 2 : 1;
}

// What a font is, said from its face's tables.
QString describe(Look look, bool chinese, int weight, int codeid) {
    QString text = lookWords(look, chinese) + "，" + weightWords(weight);
    if (codeid == 3)
        text += "，含GBK字符集";
    else if (codeid == 2)
        text += "，含繁体字符";
    else if (chinese)
        text += "，常用汉字";
    return text;
}

QString weightTag(int weight) {
    if (weight < 350) return "20";
    if (weight < 450) return "21";
    if (weight < 600) return "22";
    if (weight < 800) return "23";
    return "24";
}

// The tag bar's words for the tags above (the stand-in's tag answer names them so).
const QHash<QString, QString> kTagWords = {
    {"3", "宋体"}, {"4", "黑体"}, {"5", "手写"},  {"6", "书法"},      {"20", "细"},      {"21", "常规"},
    {"22", "中"},  {"23", "粗"},  {"24", "特粗"}, {"12", "免费商用"}, {"13", "个人免费"}};

QString tagsFor(Dice& dice, Look look, int weight, bool member, bool sold) {
    QStringList tags{weightTag(weight)};
    if (const QString l = lookTag(look); !l.isEmpty()) tags.prepend(l);
    if (!member) tags << (sold ? "13" : "12");
    tags << QString::number(dice.range(101, 106));
    if (member) tags << "vip";
    return ',' + tags.join(',') + ',';
}

struct Writer {
    SqliteStatement insert;
    QString base;
    int nextId = 1;
    int rank = 0;  // default_sort counts down
    int count = 0;
    QStringList names;     // every font's name
    QStringList families;  // every family name, in order
    QStringList words;     // the words of every font's tags and its style, in order

    bool add(QVariantMap row, const QString& style) {
        const int id = nextId++;
        names << row.value("fontname").toString();
        for (const QString& tag : row.value("tags").toString().split(',', Qt::SkipEmptyParts))
            if (kTagWords.contains(tag) && !words.contains(kTagWords.value(tag)))
                words << kTagWords.value(tag);
        if (!words.contains(style)) words << style;
        if (const QString family = row.value("sort_name").toString();
            !family.isEmpty() && !families.contains(family))
            families << family;
        row["fontid"] = id;
        row["download_url"] = QStringLiteral("%1/archives/%2.zip").arg(base).arg(id);
        row["image"] = QStringLiteral("%1/images/%2.png").arg(base).arg(id);
        row["night_image"] = QStringLiteral("%1/images/%2_night.png").arg(base).arg(id);
        row["show_img"] = QStringLiteral("%1/images/%2_show.png").arg(base).arg(id);
        row["default_sort"] = 10000000 - rank++;
        insert.reset();
        const QStringList columns = KXCatalogueSchema::fontColumns();
        for (int i = 0; i < columns.size(); ++i) insert.bind(i + 1, row.value(columns.at(i)));
        ++count;
        return insert.runToEnd();
    }
};

// Every font of the service's catalogue is in one of the character-set
// classes 1 to 3 (codeidOf); a class the user's settings leave out of the
// catalogue list (2 or 3) is still found by the search.
QVariantMap baseRow(Dice& dice, const QString& name, const QString& enName, const QString& ps,
                    const QString& family, int isDefault, int weight, bool chinese, Look look, int codeid,
                    bool mayBeMember = true) {
    const bool member = dice.chance(0.2) && mayBeMember;
    const bool sold = dice.chance(0.3);
    QStringList marks;
    if (member) marks << "vip";
    if (dice.chance(0.15)) marks << dice.pick(kMarks);
    return {{"fontname", name},
            {"font_en_name", enName},
            {"ps_name", ps},
            {"ser_name_take", name},
            {"sort_name", family},
            {"new_image", dice.chance(0.1) ? QVariant("badge/new.png") : QVariant()},
            {"time", 1600000000 + dice.range(0, 100000000)},
            {"m_made_time", QStringLiteral("20%1-%2-%3")
                                .arg(dice.range(15, 25))
                                .arg(dice.range(1, 12), 2, 10, QChar('0'))
                                .arg(dice.range(1, 28), 2, 10, QChar('0'))},
            {"heat", dice.range(0, 100000)},
            {"is_sort_default", isDefault},
            {"font_weight", weight},
            {"type", dice.range(1, 3)},
            {"language", chinese ? ",1," : ",2,"},
            {"tags", tagsFor(dice, look, weight, member, sold)},
            // A draw the character set once took: kept so that a seed still gives the same catalogue.
            {"codeid",
             [&] {
                 dice.range(1, 100);
                 return codeid;
             }()},
            {"partner_id", QString::number(dice.range(1, 40))},
            {"is_sell", sold ? 1 : 0},
            {"is_install", member ? 0 : 1},
            {"marketing", marks.join(',')},
            {"is_show", dice.chance(0.98) ? 1 : 0},
            {"has_info", dice.chance(0.7) ? 1 : 0},
            {"is_3d", dice.chance(0.02) ? 1 : 0},
            {"font_info",
             QString::fromUtf8(Json::write(QVariantMap{{"designer", dice.pick(kLatin) + " Studio"},
                                                       {"glyphs", dice.range(200, 30000)},
                                                       {"desc", describe(look, chinese, weight, codeid)}}))}};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes a catalogue database from real fonts and generated rows.");
    parser.addHelpOption();
    parser.addOption({"out", "Catalogue file to write (replaced).", "path"});
    parser.addOption({"fonts", "Folder of real fonts (repeatable).", "dir"});
    parser.addOption({"count", "Total number of fonts (default 300).", "n", "300"});
    parser.addOption({"base", "Base address of archives and images.", "url", "http://127.0.0.1:8765"});
    parser.addOption({"seed", "Seed of the generated rows (default 1).", "n", "1"});
    parser.addOption({"manifest", "JSON file: font id to the font file behind its archive.", "path"});
    parser.addOption(
        {"leave-out", "Every Nth family found stays out of the catalogue (0: none; default 4).", "n", "4"});
    parser.process(app);

    const QString out = parser.value("out");
    if (out.isEmpty()) {
        std::fprintf(stderr, "velvo-catalogue-gen: --out is required\n");
        return 2;
    }
    const int total = parser.value("count").toInt();
    Dice dice(parser.value("seed").toUInt());
    const QList<RealFace> faces = scanFonts(parser.values("fonts"));

    QFile::remove(out);
    SqliteDatabase db;
    if (!db.open(out, SqliteDatabase::Mode::ReadWriteCreate)) {
        std::fprintf(stderr, "velvo-catalogue-gen: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    db.exec("PRAGMA journal_mode = DELETE");
    for (const QString& sql : KXCatalogueSchema::createStatements()) db.exec(sql);
    SqliteTransaction transaction(db);

    const QStringList columns = KXCatalogueSchema::fontColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << "?";
    Writer writer{db.prepare(QStringLiteral("INSERT INTO fp_fonts (%1) VALUES (%2)")
                                 .arg(columns.join(", "), marks.join(", "))),
                  parser.value("base")};
    QVariantMap manifest;

    // Real fonts first, grouped by family; the regular face is the family's default.
    // They are ordinary fonts: every one can be activated from the catalogue.
    QMap<QString, QList<RealFace>> families;
    // A face whose family and style another face has already (the same font in two
    // folders) is left out: two catalogue fonts would be one font to other programs.
    QSet<QPair<QString, QString>> named;
    for (const RealFace& face : faces)
        if (!named.contains({face.family, face.style})) {
            named.insert({face.family, face.style});
            families[face.family] << face;
        }
    const int leaveOut = parser.value("leave-out").toInt();
    int familyIndex = 0;
    qsizetype leftOut = 0;
    for (auto it = families.cbegin(); it != families.cend() && writer.count < total; ++it) {
        if (leaveOut > 0 && ++familyIndex % leaveOut == 0) {
            leftOut += it->size();
            continue;
        }
        int defaultIndex = 0;
        for (int i = 0; i < it->size(); ++i) {
            const QString style = it->at(i).style;
            if (style == "Regular" || style == "Book" || style == "Roman") defaultIndex = i;
        }
        for (int i = 0; i < it->size() && writer.count < total; ++i) {
            const RealFace& face = it->at(i);
            const QString name = face.family + " " + face.style;
            manifest.insert(QString::number(writer.nextId),
                            QVariantMap{{"path", face.path}, {"index", face.index}});
            if (!writer.add(baseRow(dice, name, name, face.psName, face.family, i == defaultIndex ? 1 : 0,
                                    face.weight, face.chinese, face.look, codeidOf(&face), false),
                            face.style))
                return 1;
        }
    }

    // Generated families of 1 to 12 fonts, some without a family name. Each is
    // drawn with real faces of one script and look (a Chinese name only where
    // a face has Chinese), named after that look, and holds the weights and
    // styles those faces come near: a member's face is the one nearest its weight.
    const bool anyChinese = std::any_of(
        faces.begin(), faces.end(), [](const RealFace& f) { return f.chinese && f.look != Look::Symbol; });
    const bool anyLatin = std::any_of(faces.begin(), faces.end(),
                                      [](const RealFace& f) { return !f.chinese && f.look != Look::Symbol; });
    const bool anyText = anyChinese || anyLatin;
    // strict: an italic or condensed style only from such a face, the others from upright ones.
    auto nearest = [](const QList<const RealFace*>& pool, int weight, const QString& style,
                      bool strict) -> const RealFace* {
        const RealFace* best = nullptr;
        int bestDistance = 0;
        for (const RealFace* f : pool) {
            if (strict && ((style == "Italic") != f->italic || (style == "Condensed") != f->condensed))
                continue;
            const int distance = std::abs(f->weight - weight);
            if (!best || distance < bestDistance) {
                best = f;
                bestDistance = distance;
            }
        }
        return best && bestDistance <= 100 ? best : nullptr;
    };
    int serial = 0;
    while (writer.count < total) {
        ++serial;
        bool chinese = dice.chance(0.7);
        if (anyText) chinese = chinese ? anyChinese : !anyLatin;
        // Generated families are text faces: a symbol face stands only for itself.
        QList<const RealFace*> script;
        for (const RealFace& f : faces)
            if (f.chinese == chinese && f.look != Look::Symbol) script << &f;
        const Look look = script.isEmpty() ? Look(dice.range(0, 3)) : dice.pick(script)->look;
        QList<const RealFace*> pool;
        for (const RealFace* f : script)
            if (f->look == look) pool << f;
        const QString kind = dice.pick(kindWords(look, chinese));
        const QString family = chinese ? dice.pick(kPrefixes) + kind + QString::number(serial)
                                       : dice.pick(kLatin) + " " + kind + " " + QString::number(serial);
        const bool noFamily = dice.chance(0.05);
        // The styles the family's faces can show, each with the face that shows it.
        QList<QPair<int, const RealFace*>> styles;
        // A look of slanted or narrow faces only takes their weights, whatever the style says.
        for (const bool strict : {true, false}) {
            if (!styles.isEmpty()) break;
            for (int w = 0; w < kWeights.size(); ++w) {
                const RealFace* face =
                    pool.isEmpty() ? nullptr : nearest(pool, kWeights[w].second, kWeights[w].first, strict);
                if (face || pool.isEmpty()) styles.append({w, face});
            }
        }
        const int size = std::min({dice.range(1, 12), int(styles.size()), total - writer.count});
        const int defaultIndex = dice.range(0, size - 1);
        for (int i = 0; i < size; ++i) {
            const auto& [style, weight] = kWeights.at(styles[i].first);
            const QString name = family + " " + style;
            const QString ps = QString("%1-%2").arg(QString::number(serial, 36).toUpper(), style);
            if (const RealFace* stand = styles[i].second)
                manifest.insert(QString::number(writer.nextId),
                                QVariantMap{{"path", stand->path}, {"index", stand->index}});
            if (!writer.add(
                    baseRow(dice, name, name, ps, noFamily ? QString() : family, i == defaultIndex ? 1 : 0,
                            weight, chinese, look, codeidOf(styles[i].second)),
                    style))
                return 1;
        }
    }

    // Keywords (the search's suggestions): words that each find fonts: the kinds
    // the names use, the words of the fonts' tags and styles, then family names.
    QStringList keywords;
    for (const QString& kind : kKinds + kLatinKinds)
        if (std::any_of(writer.names.begin(), writer.names.end(),
                        [&](const QString& n) { return n.contains(kind); }))
            keywords << kind;
    keywords << writer.words;
    const qsizetype familyWords = keywords.size() + std::max(20, total / 50);
    for (const QString& family : std::as_const(writer.families)) {
        if (keywords.size() >= familyWords) break;
        keywords << family;
    }
    keywords.removeDuplicates();
    for (const QString& keyword : keywords) db.run("INSERT INTO fp_keyword (keyword) VALUES (?)", {keyword});

    const QList<QPair<QString, QString>> rules = {{"member", "个人会员"},
                                                  {"member_trial", "体验会员"},
                                                  {"evip", "企业账户"},
                                                  {"group_member_master", "团队会员"},
                                                  {"group_member_sub", "团队成员"}};
    for (const auto& [type, title] : rules)
        db.run("INSERT INTO fp_vip_rule (vip_type, rule, content) VALUES (?, ?, ?)",
               {type, title + "规则：会员字体可在会员期内使用。", title + "：商用授权以订单为准。"});

    if (!transaction.commit()) {
        std::fprintf(stderr, "velvo-catalogue-gen: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    db.exec("VACUUM");

    if (parser.isSet("manifest")) {
        QSaveFile file(parser.value("manifest"));
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(Json::write(QVariantMap{{"base", parser.value("base")}, {"fonts", manifest}}, true));
        if (!file.commit()) return 1;
    }
    std::printf("%s: %d fonts (%lld real), %lld keywords; %lld of the machine's fonts left out\n",
                qPrintable(out), writer.count,
                static_cast<long long>(std::min<qsizetype>(faces.size() - leftOut, total)),
                static_cast<long long>(keywords.size()), static_cast<long long>(leftOut));
    return 0;
}
