#pragma once
// What the build gives the program: the version it reports and the public key
// update packages must be signed with (Base64 of the raw 32-byte Ed25519 key;
// empty when the build was given none). Each program links one small
// translation unit that defines them (src/BuildIdentity.cpp), so a program
// built for the tests carries its own version and test key while the shipped
// one never does.

#include <QString>

namespace BuildIdentity {

QString version();
QString updatePublicKey();

}  // namespace BuildIdentity
