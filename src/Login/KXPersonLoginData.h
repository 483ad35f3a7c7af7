#pragma once
// Sign-in from a web page of the service: a page that ends signed in carries
// the user's information as JSON in its body's attribute "PersonLoginData".
// Only a main-frame page of the service counts (KXServicePages), whatever
// address the service's start-up data named; the attribute on any other page
// is ignored. Main thread only.

#include <QString>
#include <QUrl>
#include <QVariant>

namespace KXPersonLoginData {

// Reads the attribute in the page (the result is a text, or null).
extern const QString script;

// Signs the user in with the script's result read in pageUrl: posts the user's
// information as the sign-in message and turns automatic sign-in on. False
// (nothing done) for another page, no attribute, or an attribute that is not a
// JSON object; pageName names the flow in the log.
bool signIn(const QUrl& pageUrl, const QVariant& result, const QString& pageName);

}  // namespace KXPersonLoginData
