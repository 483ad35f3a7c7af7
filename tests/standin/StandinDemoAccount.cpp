/*
 * Answers requests about tags, follows, uploads, activations, likes and computers' own fonts from
 * the data of two accounts kept in JSON files. install fills one shared Demo from each account's
 * stored file, an older file or a seed, then registers handlers that hold that Demo. A handler for
 * an account's own data takes the lock, finds the account by the request's token, reads or edits
 * its map, and saves the whole map after a change before it answers. The collection lists, like
 * counts and font reports need no account. The mutex is not recursive, so the helpers that are
 * given a Demo rely on the caller's lock and take none themselves.
 */
#include "standin/StandinDemoAccount.h"

#include "standin/StandinSignIn.h"

#include "Platform/Json/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <memory>
#include <optional>

namespace StandinDemoAccount {
namespace {

// These strings are keys in the stored account files as well as in memory. After a change to one
// of them, data saved under the old key would no longer be found and would read as an empty list.
const QString kTags = QStringLiteral("tags");
const QString kFollows = QStringLiteral("follows");
const QString kUploading = QStringLiteral("uploading");
const QString kUploaded = QStringLiteral("uploaded");
const QString kActive = QStringLiteral("active");
const QString kLikes = QStringLiteral("likes");
// Each account keeps its state in a folder of its own, named by its user id.
const QString kAccountsFolder = QStringLiteral("accounts");
// The same file name as kOldFirstFile, but this one lies under accounts/<uid>/ while the old one
// lies directly in the demo folder, so the two never meet.
const QString kAccountFile = QStringLiteral("account.json");
// Where earlier stand-ins kept the two accounts' files: read once if no folder holds them yet.
const QString kOldFirstFile = QStringLiteral("account.json");
const QString kOldSecondFile = QStringLiteral("account-10087.json");
const QString kLocalFile = QStringLiteral("local-fonts.json");

// QSaveFile writes to a temporary file and puts it in place of the target only at commit(), so an
// interrupted write leaves the previous file whole. A failure is not reported to the caller; the
// data in memory stays as it is and the next save tries again with all of it.
void writeJson(const QString& file, const QVariant& value) {
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(Json::write(value));
        out.commit();
    }
}

// One account's state as a single map. Handlers change entries of data and then call save(), which
// writes all of it. Nothing locks here: the caller holds Demo's mutex, except in install, where no
// handler has the Demo yet.
struct Account {
    QString file;
    // The map also holds the kActive and kLikes lists. The lists hold font or collection ids, not
    // records; the handlers build the records anew for each answer.
    QVariantMap
        data;  // {"version", "next_id", "tags": [{id, name, fonts}], "follows", "uploading", "uploaded"}

    void save() {
        // The version rises by one with each save, for example from the seed's 12 to 13 at the
        // first change. getMyTag and getMyCollect send it as collect_version, so a handler that
        // changed data without save() would leave that number standing still.
        data.insert(QStringLiteral("version"), Json::toInt(data.value(QStringLiteral("version"))) + 1);
        // QSaveFile does not create missing folders, so the account's folder has to exist before
        // the write. On a first run it does not yet.
        QDir().mkpath(QFileInfo(file).absolutePath());
        writeJson(file, data);
    }
};

// The two demo accounts (the second signs in with its own token) and the
// fonts that computers reported (sendLocalFonts), with the ids the service
// gave them, kept in "local-fonts.json". One lock guards all of it.
struct Demo {
    // A plain QMutex: locking it again on the same thread deadlocks. The handlers call font while
    // they hold it, so that callback must not come back to anything that takes this lock, such as
    // the lookup install returns.
    QMutex mutex;
    Account first, second;
    // Set once in install from the canned answers and not changed by later follows, because it
    // describes what the cards' own numbers include and not what the account follows now. counted
    // depends on that difference.
    QList<int> firstFollows;  // followed in the canned answers: their counts already hold the account
    FontLookup font;
    Collections collections;
    QString localFile;
    QVariantMap local;  // font_md5 -> {"font_id", "font_name", "font_ps_name"}

    // The account of the request's token; null without one.
    Account* of(const StandinRequest& request) {
        // The pointer leads into this Demo, so it stays valid while the Demo lives, but what it
        // points to may be read or changed only under the lock.
        switch (accountOf(request)) {
            case 1:
                return &first;
            case 2:
                return &second;
            default:
                return nullptr;
        }
    }
    // Returns a copy and not a pointer into the list, because getCollectInfo passes a temporary
    // list that is gone once the call's full expression ends. An unknown id gives nullopt, which
    // the callers treat as a collection no longer offered.
    static std::optional<Collection> find(const QList<Collection>& all, int id) {
        for (const Collection& c : all)
            if (Json::toInt(c.card.value(QStringLiteral("id"))) == id) return c;
        return std::nullopt;
    }
};

// Reads ids from either form they come in: a list from JSON or from memory, or the comma-separated
// text of a form field. "12, 7,x" splits into three parts, gives 12, 7 and 0, and returns 12 and
// 7. A missing value becomes an empty string and so an empty list. Order and duplicates are kept.
QList<int> idsOf(const QVariant& value) {
    QList<int> ids;
    const QVariantList list = value.typeId() == QMetaType::QVariantList
                                  ? value.toList()
                                  : QVariantList{QVariant(value.toString().split(u',', Qt::SkipEmptyParts))};
    for (const QVariant& v : list) {
        // The text form was wrapped above as one element holding the whole QStringList, so this
        // branch runs at most once and handles all its parts.
        if (v.typeId() == QMetaType::QStringList) {
            for (const QString& s : v.toStringList()) ids << s.trimmed().toInt();
        } else {
            ids << int(Json::toInt(v));
        }
    }
    // toInt() gives 0 for text that is not a number, so 0 stands for "no id" and is dropped here.
    // No font, tag or collection can therefore use 0 as its id.
    ids.removeAll(0);
    return ids;
}

// Stores ids as a QVariantList, the form idsOf recognises. A QList<int> put into a QVariant
// directly would be neither a list nor text to idsOf.
QVariantList toList(const QList<int>& ids) {
    QVariantList out;
    for (const int id : ids) out << id;
    return out;
}

QVariantMap dataOf(const QVariantMap& answer) {
    return answer.value(QStringLiteral("quorvel_data")).toMap();
}

// The first run's data: the canned tags and follows.
QVariantMap seed(const StandinServer& server) {
    // Turns the answer's shape into the stored one: tag_name becomes name, and fonts becomes a
    // list of ids whichever form the answer used. getMyTag maps the names back when it answers.
    QVariantList tags;
    for (const QVariant& t :
         dataOf(defaultAnswerOf(server, QStringLiteral("getMyTag"))).value("tag").toList()) {
        const QVariantMap tag = t.toMap();
        tags << QVariantMap{{QStringLiteral("id"), Json::toInt(tag.value(QStringLiteral("id")))},
                            {QStringLiteral("name"), tag.value(QStringLiteral("tag_name"))},
                            {QStringLiteral("fonts"), toList(idsOf(tag.value(QStringLiteral("fonts"))))}};
    }
    QVariantList follows;
    for (const QVariant& c :
         dataOf(defaultAnswerOf(server, QStringLiteral("getMyCollect"))).value("follow").toList())
        follows << Json::toInt(c.toMap().value(QStringLiteral("id")));
    const QList<int> likes =
        idsOf(dataOf(defaultAnswerOf(server, QStringLiteral("myPraise"))).value("fonts"));
    // next_id has to lie above the ids of the canned tags, because createCollect hands it out
    // without looking whether a tag already has it.
    return {{QStringLiteral("version"), 12},
            {QStringLiteral("next_id"), 303},
            {kTags, tags},
            {kFollows, follows},
            {kUploading, QVariantList()},
            {kUploaded, QVariantList()},
            {kActive, QVariantList()},
            {kLikes, toList(likes)}};
}

// The second account's first run: its default tag and a like of its own, of a
// font the first account neither saved first nor likes.
QVariantMap secondSeed(const QVariantMap& first) {
    // Picks the second account's single font. With the first account's tags holding 5, 8 and 8, 9
    // and its likes holding 5, own becomes 8, 9 and is cut to 8.
    QList<int> saved;
    for (const QVariant& t : first.value(kTags).toList())
        saved << idsOf(t.toMap().value(QStringLiteral("fonts")));
    const QList<int> firstLikes = idsOf(first.value(kLikes));
    QList<int> own;
    for (const int id : saved)
        if (!firstLikes.contains(id) && !own.contains(id)) own << id;
    // When the first account likes all the fonts it saved, the last saved one is taken, so that
    // the second account still starts with a font. With nothing saved own stays empty, and so do
    // the tag and the likes.
    if (own.isEmpty() && !saved.isEmpty()) own << saved.last();
    own = own.mid(0, 1);
    // The only tag has id 501, so next_id starts right after it at 502.
    return {{QStringLiteral("version"), 1},
            {QStringLiteral("next_id"), 502},
            {kTags, QVariantList{QVariantMap{{QStringLiteral("id"), 501},
                                             {QStringLiteral("name"), QStringLiteral("喜欢的字体")},
                                             {QStringLiteral("fonts"), toList(own)}}}},
            {kFollows, QVariantList()},
            {kUploading, QVariantList()},
            {kUploaded, QVariantList()},
            {kActive, QVariantList()},
            {kLikes, toList(own)}};
}

// A font's likes by people other than the demo accounts: the same in every run.
int othersLikes(int fontid) {
    // Gives 3 to 99, since the remainder runs from 0 to 96. Font 1 has the remainder 12 and so 15
    // likes. The id is widened to 64 bits before the multiplication, so the product cannot
    // overflow, and the count depends on nothing but the id, so it needs no storage.
    return 3 + int((quint64(quint32(fontid)) * 2654435761u) % 97);
}

// The tag with id, or -1.
qsizetype tagIndex(const QVariantList& tags, int id) {
    // The index is good only for the list that was searched, and only until that list changes.
    // Callers test for a negative result before they use it.
    for (qsizetype i = 0; i < tags.size(); ++i)
        if (Json::toInt(tags.at(i).toMap().value(QStringLiteral("id"))) == id) return i;
    return -1;
}

// A reported local font by id (empty when the id is not one).
QVariantMap localFont(const Demo& demo, int id) {
    // The map is keyed by font_md5, so a search by id has to walk its values. Callers tell a
    // catalogue font from a local one by whether the result is empty.
    for (const QVariant& v : demo.local)
        if (Json::toInt(v.toMap().value(QStringLiteral("font_id"))) == id) return v.toMap();
    return {};
}

// Builds the full record for each id, in the order given and with duplicates kept. Local fonts are
// looked up first, so an id in both sets would show as the local font; the ids handed out by
// sendLocalFonts have to stay clear of the catalogue's.
QVariantList fontRecords(const StandinServer& server, const Demo& demo, const QList<int>& ids) {
    QVariantList out;
    for (const int id : ids) {
        const QVariantMap local = localFont(demo, id);
        if (local.isEmpty()) {
            out << standinFontRecord(server, demo.font(id));
            continue;
        }
        // The service holds no file of a computer's own font, nor pictures of it.
        QVariantMap record =
            standinFontRecord(server, {id, local.value(QStringLiteral("font_name")).toString(),
                                       local.value(QStringLiteral("font_ps_name")).toString()});
        // The keys are set to empty strings and not removed, so a local font's record still has
        // the same fields as a catalogue font's.
        for (const char* key : {"download_url", "image", "night_image"})
            record.insert(QLatin1String(key), QString());
        record.insert(QStringLiteral("font_md5"), local.value(QStringLiteral("font_md5")));
        out << record;
    }
    return out;
}

// A collection's follower count as the accounts leave it.
QVariantMap counted(QVariantMap collection, const Demo& demo) {
    const int id = int(Json::toInt(collection.value(QStringLiteral("id"))));
    // The card's number already counts the first account for the collections it follows in the
    // canned answers, so that one is taken off before the present followers are added. A card with
    // 120 in firstFollows gives 119 when neither account follows it, 120 when one does and 121
    // when both do.
    int count = int(Json::toInt(collection.value(QStringLiteral("follow_num")))) -
                (demo.firstFollows.contains(id) ? 1 : 0);
    for (const Account* account : {&demo.first, &demo.second})
        if (idsOf(account->data.value(kFollows)).contains(id)) ++count;
    collection.insert(QStringLiteral("follow_num"), count);
    return collection;
}

void installTags(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    // The handlers keep the server's plain address, so the server has to stay where it is for as
    // long as they can be called. The Demo is held by shared_ptr and needs no such care.
    StandinServer* s = &server;
    server.setDefaultAnswer(QStringLiteral("getMyTag"), [demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        QVariantList tags;
        for (const QVariant& t : account->data.value(kTags).toList()) {
            const QVariantMap tag = t.toMap();
            const QVariantList fonts = tag.value(QStringLiteral("fonts")).toList();
            // A tag's single stored name is sent under two keys. The default tag is not stored: it
            // is the first in the list, found by tags still being empty at this point, so when the
            // first tag is deleted the next one becomes the default.
            tags << QVariantMap{{QStringLiteral("id"), tag.value(QStringLiteral("id"))},
                                {QStringLiteral("tag_name"), tag.value(QStringLiteral("name"))},
                                {QStringLiteral("collect_name"), tag.value(QStringLiteral("name"))},
                                {QStringLiteral("fonts"), fonts},
                                {QStringLiteral("font_num"), fonts.size()},
                                {QStringLiteral("is_publish"), 0},
                                {QStringLiteral("is_encrypt"), 0},
                                {QStringLiteral("is_default"), tags.isEmpty() ? 1 : 0}};
        }
        return StandinServer::envelope(QVariantMap{
            {QStringLiteral("collect_version"), Json::toText(account->data.value(QStringLiteral("version")))},
            {QStringLiteral("tag"), tags}});
    });
    server.setDefaultAnswer(QStringLiteral("getTagInfo"), [s, demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        const QVariantList tags = account->data.value(kTags).toList();
        QVariantList info;
        // tag_id may name several tags, as in "301,302". Ids the account has no tag for are left
        // out of the answer, so it can hold fewer entries than were asked for.
        for (const int id : idsOf(request.form.value(QStringLiteral("tag_id")))) {
            const qsizetype i = tagIndex(tags, id);
            if (i < 0) continue;
            const QList<int> fonts = idsOf(tags.at(i).toMap().value(QStringLiteral("fonts")));
            info << QVariantMap{{QStringLiteral("tag_id"), QString::number(id)},
                                {QStringLiteral("fonts"), fontRecords(*s, *demo, fonts)}};
        }
        return StandinServer::envelope(QVariantMap{{QStringLiteral("tag_info"), info}});
    });
    server.setDefaultAnswer(QStringLiteral("createCollect"), [demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        // Ids come from a stored counter and not from the list's length, so the id of a deleted
        // tag is not given out again. From the seed the first new tag gets 303 and next_id becomes
        // 304, saved together with the tag.
        const int id = int(Json::toInt(account->data.value(QStringLiteral("next_id"))));
        QVariantList tags = account->data.value(kTags).toList();
        tags << QVariantMap{{QStringLiteral("id"), id},
                            {QStringLiteral("name"), request.form.value(QStringLiteral("name"))},
                            {QStringLiteral("fonts"), QVariantList()}};
        account->data.insert(kTags, tags);
        account->data.insert(QStringLiteral("next_id"), id + 1);
        account->save();
        return StandinServer::envelope(QVariantMap{{QStringLiteral("id"), id}}, 0,
                                       QStringLiteral("创建成功"));
    });
    // Each change of a tag: rename, delete, a font in or out.
    auto change = [demo](const QString& message,
                         const std::function<void(QVariantList&, const StandinRequest&)>& edit) {
        // Builds a handler that runs edit on a copy of the tags while the lock is held, then puts
        // the copy back and saves. message and edit are captured by value because the handler
        // outlives this function. An edit that finds no tag still ends in a save and the same
        // answer, and edit itself must not take the lock.
        return [demo, message, edit](const StandinRequest& request) {
            QMutexLocker lock(&demo->mutex);
            Account* account = demo->of(request);
            if (!account) return refusal(request);
            QVariantList tags = account->data.value(kTags).toList();
            edit(tags, request);
            account->data.insert(kTags, tags);
            account->save();
            return StandinServer::envelope(QVariantMap(), 0, message);
        };
    };
    server.setDefaultAnswer(
        QStringLiteral("modifyCollect"),
        change(QStringLiteral("修改成功"), [](QVariantList& tags, const StandinRequest& r) {
            // tagIndex gives -1 for an id the account does not have, and the tags then stay as
            // they were. Otherwise only the name is replaced; the id and the fonts stay.
            const qsizetype i = tagIndex(tags, r.form.value(QStringLiteral("id")).toInt());
            if (i < 0) return;
            QVariantMap tag = tags.at(i).toMap();
            tag.insert(QStringLiteral("name"), r.form.value(QStringLiteral("name")));
            // tag is a copy of the list's entry, so it has to be put back for the change to count.
            tags.replace(i, tag);
        }));
    server.setDefaultAnswer(
        QStringLiteral("deleCollect"),
        change(QStringLiteral("删除成功"), [](QVariantList& tags, const StandinRequest& r) {
            const qsizetype i = tagIndex(tags, r.form.value(QStringLiteral("id")).toInt());
            if (i >= 0) tags.removeAt(i);
        }));
    // Puts fonts into or takes them out of each named tag. Adding removes an id first and then
    // puts it in front, so a font stays in a tag once and the newest comes first: adding 7,5 to
    // 3,5 gives 7,3,5 and then 5,7,3. Removing an id that is not there changes nothing.
    auto editFonts = [](QVariantList& tags, const QList<int>& tagIds, const QList<int>& fontIds, bool add) {
        for (const int tagId : tagIds) {
            const qsizetype i = tagIndex(tags, tagId);
            if (i < 0) continue;
            QVariantMap tag = tags.at(i).toMap();
            QList<int> fonts = idsOf(tag.value(QStringLiteral("fonts")));
            for (const int id : fontIds) {
                fonts.removeAll(id);
                if (add) fonts.prepend(id);
            }
            tag.insert(QStringLiteral("fonts"), toList(fonts));
            tags.replace(i, tag);
        }
    };
    server.setDefaultAnswer(
        QStringLiteral("addLike"),
        change(QStringLiteral("收藏成功"), [editFonts](QVariantList& tags, const StandinRequest& r) {
            editFonts(tags, idsOf(r.form.value(QStringLiteral("collect_id"))),
                      idsOf(r.form.value(QStringLiteral("font_ids"))), true);
        }));
    server.setDefaultAnswer(
        QStringLiteral("deleteLike"),
        change(QStringLiteral("已移除"), [editFonts](QVariantList& tags, const StandinRequest& r) {
            // The request to remove names its fonts in font_id, while addLike uses font_ids. idsOf
            // takes a list in either, so several fonts can be removed at once.
            editFonts(tags, idsOf(r.form.value(QStringLiteral("collect_id"))),
                      idsOf(r.form.value(QStringLiteral("font_id"))), false);
        }));
}

void installFollows(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    StandinServer* s = &server;
    server.setDefaultAnswer(QStringLiteral("followCollect"), [demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        const int id = request.form.value(QStringLiteral("collect_id")).toInt();
        QList<int> follows = idsOf(account->data.value(kFollows));
        // The id is taken out in both cases, so following again moves the collection to the front
        // without doubling it. A type of "1" puts it back in; any other type, or none, leaves it
        // unfollowed.
        follows.removeAll(id);
        if (request.form.value(QStringLiteral("type")).toString() == QLatin1String("1")) follows.prepend(id);
        account->data.insert(kFollows, toList(follows));
        account->save();
        return StandinServer::envelope();
    });
    server.setDefaultAnswer(QStringLiteral("getMyCollect"), [s, demo](const StandinRequest& request) {
        // Fetched before the lock is taken, so the collections callback runs without holding up
        // other handlers.
        const QList<Collection> all = demo->collections();
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        QVariantList follow;
        for (const int id : idsOf(account->data.value(kFollows))) {
            const std::optional<Collection> c = Demo::find(all, id);
            // A followed collection that is no longer offered is left out of the answer only. Its
            // id stays in the account's list and shows again if the collection returns.
            if (!c) continue;
            QVariantMap collection = counted(c->card, *demo);
            collection.insert(QStringLiteral("tag_name"), collection.value(QStringLiteral("collect_name")));
            collection.insert(QStringLiteral("fonts"), fontRecords(*s, *demo, c->fonts));
            collection.insert(QStringLiteral("font_num"), c->fonts.size());
            follow << collection;
        }
        QVariantMap answer = StandinServer::envelope(QVariantMap{{QStringLiteral("follow"), follow}});
        // Here the version goes into the answer itself, next to what envelope built, while
        // getMyTag passes it inside the data.
        answer.insert(QStringLiteral("collect_version"),
                      Json::toText(account->data.value(QStringLiteral("version"))));
        return answer;
    });
    // The collection lists count the accounts' follows; the search finds words
    // of a collection's name or description.
    for (const char* path : {"getCollectList", "searchCollection"}) {
        // Each handler needs its own copy of the name, both to fetch the right canned answer and
        // to know whether it is the search.
        const QString name = QLatin1String(path);
        server.setDefaultAnswer(name, [s, demo, name](const StandinRequest& request) {
            const QString words = request.form.value(QStringLiteral("str")).toString().trimmed();
            // Starts from the canned answer and replaces only its collection list, so the other
            // fields of the answer stay as they were. No account is asked for, so the lists are
            // served without a token too.
            QVariantMap answer = defaultAnswerOf(*s, name);
            QVariantMap data = dataOf(answer);
            QVariantList list;
            const QList<Collection> all = demo->collections();
            QMutexLocker lock(&demo->mutex);
            for (const Collection& c : all) {
                const QString text = c.card.value(QStringLiteral("collect_name")).toString() +
                                     c.card.value(QStringLiteral("collect_desc")).toString();
                // Only the search filters, and an empty or blank search lists everything. The
                // match is case-sensitive, which is the default of contains.
                if (name == QLatin1String("searchCollection") && !words.isEmpty() && !text.contains(words))
                    continue;
                list << counted(c.card, *demo);
            }
            data.insert(QStringLiteral("collection"), list);
            answer.insert(QStringLiteral("quorvel_data"), data);
            return answer;
        });
    }
    server.setDefaultAnswer(QStringLiteral("getCollectInfo"), [demo](const StandinRequest& request) {
        const int id = request.form.value(QStringLiteral("id")).toInt();
        QStringList fonts;
        // Takes no lock, because it touches only the collections callback, which is set before the
        // handlers exist and not changed afterwards. An unknown id is answered with the same id
        // and no fonts.
        if (const std::optional<Collection> c = Demo::find(demo->collections(), id))
            for (const int font : c->fonts) fonts << QString::number(font);
        return StandinServer::envelope(
            QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("font_ids"), fonts.join(u',')}});
    });
}

void installUploads(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    // A font moves from the uploading list to the uploaded one; deletions take it off either.
    auto move = [demo](const QString& from, const QString& to, const char* field, const QString& message) {
        // The handler keeps field as a pointer, so callers have to pass a string literal, which
        // lives as long as the program.
        return [demo, from, to, field, message](const StandinRequest& request) {
            QMutexLocker lock(&demo->mutex);
            Account* account = demo->of(request);
            if (!account) return refusal(request);
            const QList<int> ids = idsOf(request.form.value(QLatin1String(field)));
            // Takes the ids out of both lists and then appends them to the target. With 4, 6
            // uploading and 9 uploaded, isUpload for 4 leaves 6 uploading and 9, 4 uploaded. A key
            // passed as {} means there is no list on that side: a new upload comes from nowhere, a
            // deletion goes nowhere.
            for (const QString& key : {from, to}) {
                if (key.isEmpty()) continue;
                QList<int> list = idsOf(account->data.value(key));
                for (const int id : ids) list.removeAll(id);
                // An id already in the target was taken out above, so one reported again moves to
                // the end.
                if (key == to) list << ids;
                account->data.insert(key, toList(list));
            }
            account->save();
            return StandinServer::envelope(QVariantMap(), 0, message);
        };
    };
    server.setDefaultAnswer(QStringLiteral("uploadingFont"), move({}, kUploading, "font_ids", "ok"));
    server.setDefaultAnswer(QStringLiteral("isUpload"), move(kUploading, kUploaded, "font_ids", "ok"));
    server.setDefaultAnswer(QStringLiteral("delUpFonts"), move(kUploading, {}, "font_ids", "删除成功"));
    server.setDefaultAnswer(QStringLiteral("delLocalFonts"), move(kUploaded, {}, "font_ids", "删除成功"));
    for (const auto& [path, key] :
         {std::pair{"myUpFonts", kUploaded}, std::pair{"uploadingList", kUploading}}) {
        // A structured binding cannot be captured by a lambda in C++17, so key is copied into an
        // ordinary variable first.
        const QString listKey = key;
        server.setDefaultAnswer(QLatin1String(path), [demo, listKey](const StandinRequest& request) {
            QMutexLocker lock(&demo->mutex);
            Account* account = demo->of(request);
            if (!account) return refusal(request);
            QVariantList fonts;
            for (const int id : idsOf(account->data.value(listKey))) {
                // Only fonts reported through sendLocalFonts have a stored name and font_md5. For
                // any other id the map is empty, and the font gets a name made from its id.
                const QVariantMap local = localFont(*demo, id);
                const QString name = local.value(QStringLiteral("font_name")).toString();
                fonts << QVariantMap{{QStringLiteral("fontid"), id},
                                     {QStringLiteral("fontname"),
                                      name.isEmpty() ? QStringLiteral("上传的字体 %1").arg(id) : name},
                                     {QStringLiteral("font_md5"), local.value(QStringLiteral("font_md5"))}};
            }
            return StandinServer::envelope(QVariantMap{{QStringLiteral("fonts"), fonts}});
        });
    }
}

// The fonts each account activated (its recent fonts too), in the order it
// activated them, kept with the account.
void installActivations(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    server.setDefaultAnswer(QStringLiteral("fontActivate"), [demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        QList<int> active = idsOf(account->data.value(kActive));
        // Additions come before removals, so an id in both fields ends up inactive. A font that is
        // already active keeps its place: with 1, 2 active, adding 2,3 and removing 1 gives 2, 3
        // and an active_num of 2.
        for (const int id : idsOf(request.form.value(QStringLiteral("add_fonts"))))
            if (!active.contains(id)) active << id;
        for (const int id : idsOf(request.form.value(QStringLiteral("un_add_fonts")))) active.removeAll(id);
        account->data.insert(kActive, toList(active));
        account->save();
        return StandinServer::envelope(QVariantMap{{QStringLiteral("active_num"), active.size()}});
    });
    // Each activated font with its whole record, as the font lists carry it.
    server.setDefaultAnswer(
        QStringLiteral("getUseFonts"), [s = &server, demo](const StandinRequest& request) {
            QMutexLocker lock(&demo->mutex);
            Account* account = demo->of(request);
            if (!account) return refusal(request);
            const QVariantList list = fontRecords(*s, *demo, idsOf(account->data.value(kActive)));
            return StandinServer::envelope(QVariantMap{{QStringLiteral("active_info"), list}});
        });
}

// Likes: each account's own, and a font's count of them, the same from one run
// to the next (the others' likes are fixed, the accounts' are kept).
void installLikes(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    server.setDefaultAnswer(QStringLiteral("praise"), [demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        QList<int> likes = idsOf(account->data.value(kLikes));
        // Works as fontActivate does: new likes go to the end, repeated ones change nothing, and
        // an id in both fields ends up not liked.
        for (const int id : idsOf(request.form.value(QStringLiteral("praise_ids"))))
            if (!likes.contains(id)) likes << id;
        for (const int id : idsOf(request.form.value(QStringLiteral("un_praise_ids")))) likes.removeAll(id);
        account->data.insert(kLikes, toList(likes));
        account->save();
        return StandinServer::envelope();
    });
    server.setDefaultAnswer(QStringLiteral("myPraise"), [demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        Account* account = demo->of(request);
        if (!account) return refusal(request);
        return StandinServer::envelope(QVariantMap{{QStringLiteral("fonts"), account->data.value(kLikes)}});
    });
    // The personal centre's counts, from what the account itself did: the demo
    // has no other people whose likes and saves it could count.
    server.setDefaultAnswer(QStringLiteral("getUserData"), [demo](const StandinRequest& request) {
        QMutexLocker lock(&demo->mutex);
        const Account* account = demo->of(request);
        if (!account) return refusal(request);
        // A font kept in several tags counts once: tags with 5, 8 and with 8 give a collection_num
        // of 2 and a group_num of 2.
        QList<int> saved;
        const QVariantList tags = account->data.value(kTags).toList();
        for (const QVariant& t : tags)
            for (const int id : idsOf(t.toMap().value(QStringLiteral("fonts"))))
                if (!saved.contains(id)) saved << id;
        return StandinServer::envelope(QVariantMap{
            {QStringLiteral("collection_num"), saved.size()},
            {QStringLiteral("praise_num"), QString::number(idsOf(account->data.value(kLikes)).size())},
            {QStringLiteral("dowload_num"), idsOf(account->data.value(kActive)).size()},
            {QStringLiteral("group_num"), tags.size()}});
    });
    // The counts are public; whether the asking account likes the font comes with a token.
    server.setDefaultAnswer(QStringLiteral("praiseInfo"), [demo](const StandinRequest& request) {
        // A request without a token passes this test and is answered, while a token that names
        // neither account is refused. After it, a null account can only mean that the asker is
        // signed out.
        if (hasForeignToken(request)) return refusal(request);
        QMutexLocker lock(&demo->mutex);
        const Account* asking = demo->of(request);
        QVariantList praise;
        for (const int id : idsOf(request.form.value(QStringLiteral("font_ids")))) {
            // Adds the accounts' likes to the fixed number, whoever asks. Font 1 has 15 from
            // others, so it shows 16 when one account likes it and 17 when both do.
            int count = othersLikes(id);
            for (const Account* account : {&demo->first, &demo->second})
                if (idsOf(account->data.value(kLikes)).contains(id)) ++count;
            // asking is null for a signed-out request, so it is tested first; is_praise is then 0
            // for every font.
            const bool mine = asking && idsOf(asking->data.value(kLikes)).contains(id);
            praise << QVariantMap{{QStringLiteral("fontid"), id},
                                  {QStringLiteral("praise_num"), count},
                                  {QStringLiteral("is_praise"), mine ? 1 : 0}};
        }
        return StandinServer::envelope(QVariantMap{{QStringLiteral("praise"), praise}});
    });
}

// The service gives each font a computer reports an id, the same for the same font_md5.
void installLocalFonts(StandinServer& server, const std::shared_ptr<Demo>& demo) {
    server.setDefaultAnswer(QStringLiteral("sendLocalFonts"), [demo](const StandinRequest& request) {
        if (hasForeignToken(request)) return refusal(request);
        QMutexLocker lock(&demo->mutex);
        QVariantList answered;
        // Most reports may name fonts already known, so the file is written once after the loop,
        // and only when a new font came in.
        bool added = false;
        for (const QVariant& v :
             Json::parse(request.form.value(QStringLiteral("font_info")).toString().toUtf8()).toList()) {
            const QVariantMap item = v.toMap();
            const QString md5 = item.value(QStringLiteral("font_md5")).toString();
            // font_md5 is the key under which the font is stored, so an entry without one cannot
            // be kept and gets no place in the answer.
            if (md5.isEmpty()) continue;
            // A known font keeps its id and the names from its first report, even when a later
            // report gives other names.
            if (!demo->local.contains(md5)) {
                demo->local.insert(
                    md5, QVariantMap{
                             {QStringLiteral("font_id"), 2800001 + demo->local.size()},
                             {QStringLiteral("font_md5"), md5},
                             {QStringLiteral("font_name"), item.value(QStringLiteral("font_name"))},
                             {QStringLiteral("font_ps_name"), item.value(QStringLiteral("font_ps_name"))}});
                added = true;
            }
            // Known fonts are answered as well as new ones, so the caller learns the id of each
            // font it reported with a font_md5.
            answered << QVariantMap{
                {QStringLiteral("font_md5"), md5},
                {QStringLiteral("font_id"), demo->local.value(md5).toMap().value(QStringLiteral("font_id"))}};
        }
        if (added) writeJson(demo->localFile, demo->local);
        return StandinServer::envelope(QVariantMap{{QStringLiteral("fonts"), answered}});
    });
}

}  // namespace

// The token alone decides; a user id in the form plays no part. The comparison is exact, and 0
// covers both a missing token and an unknown one, which hasForeignToken then tells apart.
int accountOf(const StandinRequest& request) {
    const QString token = request.form.value(QStringLiteral("token")).toString();
    if (token == StandinSignIn::kFirstToken) return 1;
    if (token == StandinSignIn::kSecondToken) return 2;
    return 0;
}

bool hasForeignToken(const StandinRequest& request) {
    return !request.form.value(QStringLiteral("token")).toString().isEmpty() && accountOf(request) == 0;
}

// The request is not used: the answer is the same whatever was asked. Handlers return it before
// they touch any data, so a refused request changes and saves nothing.
QVariantMap refusal(const StandinRequest&) {
    return StandinServer::envelope(QVariantMap(), 122, QStringLiteral("登录已过期，请重新登录"));
}

// Works on the files only. A Demo that is already installed keeps its data in memory and writes it
// back at the next save, so this has to come before install to have effect.
void forget(const QString& folder) {
    const QDir dir(folder);
    QDir(dir.filePath(kAccountsFolder)).removeRecursively();
    // The old files have to go too, or the next install would find no account folder and take
    // their data over again.
    for (const QString& name : {kOldFirstFile, kOldSecondFile, kLocalFile}) QFile::remove(dir.filePath(name));
}

// Builds the Demo completely before the first handler is registered, which is why the filling
// below needs no lock. The Demo lives as long as a handler or the returned lookup holds it.
ActiveLookup install(StandinServer& server, const QString& folder, FontLookup font, Collections collections) {
    auto demo = std::make_shared<Demo>();
    demo->font = std::move(font);
    demo->collections = std::move(collections);
    const QVariantMap first = seed(server);
    // Taken from the canned seed and not from the account's stored data, since the stored follows
    // may have changed in an earlier run while the cards still count the canned ones.
    demo->firstFollows = idsOf(first.value(kFollows));
    auto load = [](const QString& file) {
        QFile stored(file);
        // A file that cannot be opened gives an empty map, which open below treats the same as a
        // missing one.
        return stored.open(QIODevice::ReadOnly) ? Json::parse(stored.readAll()).toMap() : QVariantMap();
    };
    const QDir dir(folder);
    auto open = [&](Account& account, const QString& uid, const QString& oldName, const QVariantMap& fresh) {
        account.file = dir.filePath(kAccountsFolder + u'/' + uid + u'/' + kAccountFile);
        // Three sources in order: the account's own file, the old file, then the fresh seed. file
        // is set first because save() needs it when old data is taken over.
        account.data = load(account.file);
        if (account.data.isEmpty()) {
            account.data = load(dir.filePath(oldName));
            if (!account.data.isEmpty()) {
                // Saved in the new place before the old file is removed, so a stop between the two
                // steps leaves both files and not neither. The next run then finds the account's
                // own file and ignores the old one.
                account.save();
                QFile::remove(dir.filePath(oldName));
            }
        }
        // The seed is not written here. The file appears with the account's first change, and
        // until then each run starts from the seed again.
        if (account.data.isEmpty()) account.data = fresh;
    };
    open(demo->first, QStringLiteral("10086"), kOldFirstFile, first);
    // The second account's seed is worked out from the canned seed, not from what the first
    // account has stored, so it does not depend on what the first account did.
    open(demo->second, QStringLiteral("10087"), kOldSecondFile, secondSeed(first));
    demo->localFile = dir.filePath(kLocalFile);
    demo->local = load(demo->localFile);
    installTags(server, demo);
    installFollows(server, demo);
    installUploads(server, demo);
    installLocalFonts(server, demo);
    installActivations(server, demo);
    installLikes(server, demo);
    // Sign-ins and requests of anyone but the two accounts are refused.
    StandinSignIn::setAccountsOnly(server, true);
    // Takes the lock itself and returns a copy of the ids, so the caller may keep the list. It
    // must not be called from code that already holds the lock. Any account number other than 1 or
    // 2 gives an empty list.
    return [demo](int account) {
        QMutexLocker lock(&demo->mutex);
        const Account* a = account == 1 ? &demo->first : account == 2 ? &demo->second : nullptr;
        return a ? idsOf(a->data.value(kActive)) : QList<int>();
    };
}

}  // namespace StandinDemoAccount
