#pragma once
// The demo account's own data, kept in the demo folder ("account.json") so
// that what the user does in the program shows in the next answer and the next
// run: its favourites folders (tags) and their fonts, the collections it
// follows (and their follower counts), and the fonts it uploaded. The first
// run starts from the stand-in's canned answers. The second demo account (its
// own token) keeps its data in "account-10087.json" and starts empty. The
// fonts computers report get their ids here ("local-fonts.json"), so a tag or
// the cloud list names them. A request of an account's own (tags, follows,
// uploads) carries the token of one of the two accounts, or is refused.

#include "standin/StandinServer.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace StandinDemoAccount {

// The catalogue font behind an id (a font of the demo catalogue).
using FontLookup = std::function<StandinFont(int fontid)>;

// A collection the demo offers: its card as the collection lists carry it
// ("id", "collect_name", "collect_desc", "follow_num", …) and its fonts.
struct Collection {
    QVariantMap card;
    QList<int> fonts;
};

// The collections, made when asked (their cards name the listening server's addresses).
using Collections = std::function<QList<Collection>()>;

// Replaces the answers of the accounts' tags, follows and uploads, of the
// collections, and of sendLocalFonts.
void install(StandinServer& server, const QString& folder, FontLookup font, Collections collections);

// Forgets what the accounts did (their files in folder), as for a new catalogue
// whose fonts their tags and follows would not name.
void forget(const QString& folder);

// The account a request's token names: 1 the demo account, 2 the second, 0 none.
int accountOf(const StandinRequest& request);
// The service's answer to a request of an account's own without a token of
// one: a token of no account (an expired one) is refused with 122, which signs
// the program out; a signed-out program (no token) gets nothing and books
// nothing, and is not disturbed: a late answer must not sign out or alarm a
// sign-in that happened meanwhile.
QVariantMap refusal(const StandinRequest& request);

}  // namespace StandinDemoAccount
