#pragma once
// The demo accounts' own data, each kept in a folder of its own in the demo
// folder ("accounts/<uid>/account.json") so that what the user does in the
// program shows in the next answer and the next run: its favourites folders
// (tags) and their fonts, the collections it follows (and their follower
// counts), the fonts it uploaded, activated (its recent fonts) and likes. The
// first run of the demo account starts from the stand-in's canned answers; the
// second account (uid 10087, its own token) starts with a default tag and a
// like of its own. A font's like count is the same from one run to the next.
// The fonts computers report get their ids here ("local-fonts.json"), so a tag
// or the cloud list names them. A request of an account's own carries the
// token of one of the two accounts, or is refused; so are sign-ins of other
// names. Requests the program makes signed out too (like counts, font details
// and reports, storage settings) are answered without a token, but refused
// with a token of no account, as an expired sign-in is.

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

// The fonts an account (1 or 2, as accountOf numbers them) activated, in order.
using ActiveLookup = std::function<QList<int>(int account)>;

// Replaces the answers of the accounts' tags, follows, uploads, activations and
// likes, of the collections, and of sendLocalFonts.
ActiveLookup install(StandinServer& server, const QString& folder, FontLookup font, Collections collections);

// Forgets what the accounts did (their files in folder), as for a new catalogue
// whose fonts their tags and follows would not name.
void forget(const QString& folder);

// The account a request's token names: 1 the demo account, 2 the second, 0 none.
int accountOf(const StandinRequest& request);
// Whether the request carries a token that names no account (an expired or
// made-up sign-in).
bool hasForeignToken(const StandinRequest& request);
// The service's answer to a request of an account's own without the token of
// one (none, an empty one, a user id alone, or a token of no account): refused
// with 122, as an expired sign-in is; nothing is booked.
QVariantMap refusal(const StandinRequest& request);

}  // namespace StandinDemoAccount
