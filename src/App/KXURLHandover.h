#pragma once
// The hand-over of the service's web pages through the URL scheme
// "darodivivur://": the text after the scheme is Base64 of an AES-128-CBC
// ciphertext of a JSON object ({"uid", "open_type", "fid"}) under key
// material the service handed out at start-up. Everything in it is untrusted:
// it is size-limited, decrypted and parsed defensively, and neither the key
// material, the text nor what it decrypts to is ever written to the log.

#include <QString>
#include <QVariant>
#include <QtGlobal>

class KXURLHandover {
  public:
    // Hand-over kinds (KXGlobalDataBase browserType).
    enum Kind : quint64 {
        Nothing = 0,      // no key material, no text, or the text does not decrypt
        NotSignedIn = 1,  // no login token is stored
        OtherUser = 2,    // the page is signed in with another account
        UseFont = 3,      // open_type 2: use the font fid
        Refresh = 4,      // any other open_type: refresh the font lists
        MemberFonts = 5,  // open_type 3: open the member fonts
    };
    struct Result {
        quint64 kind = Nothing;
        int fontid = 0;
    };

    static constexpr const char* kScheme = "darodivivur://";
    // Longer hand-over texts are not looked at.
    static constexpr int kMaxTextLength = 16 * 1024;

    // The link with every occurrence of the scheme removed (still percent-encoded).
    static QString textOfLink(const QString& link);
    // True for a command-line argument that is a link of the scheme.
    static bool isLink(const QString& argument);

    // Decides the kind. keyMaterial is the keychain item {"key", "iv"};
    // storedUid the signed-in user's id ("uid" of the settings).
    static Result evaluate(const QString& decodedText, const QVariant& keyMaterial, bool hasToken,
                           const QString& storedUid);

    // A JSON value or integer text read as an integer; 0 for anything else.
    static qint64 integerOf(const QVariant& value);
};
