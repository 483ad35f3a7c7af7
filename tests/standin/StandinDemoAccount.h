#pragma once
// The demo account's own data, kept in the demo folder ("account.json") so
// that what the user does in the program shows in the next answer and the next
// run: its favourites folders (tags) and their fonts, the collections it
// follows (and their follower counts), and the fonts it uploaded. The first
// run starts from the stand-in's canned answers. The second demo account (its
// own token) keeps its data in "account-10087.json" and starts empty. The
// fonts computers report get their ids here ("local-fonts.json"), so a tag or
// the cloud list names them.

#include "standin/StandinServer.h"

#include <QString>
#include <functional>

namespace StandinDemoAccount {

// The catalogue font behind an id (a font of the demo catalogue).
using FontLookup = std::function<StandinFont(int fontid)>;

// Replaces the answers of the accounts' tags, follows and uploads, and of sendLocalFonts.
void install(StandinServer& server, const QString& folder, FontLookup font);

}  // namespace StandinDemoAccount
