/*
 * Decides whether the program opens with its launch window or an update window by comparing the
 * offered version with the running one. Both texts are cut into runs that are compared pairwise,
 * and the first difference decides. An answer that fails a check leads to the launch window with
 * no offer recorded.
 */
#include "App/KXAppVersionCheck.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"

#include <QList>

namespace {

// A version text cut into runs of digits and runs of other characters.
QList<QString> runs(const QString& text) {
    QList<QString> out;
    for (const QChar c : text) {
        if (!out.isEmpty() && out.last().front().isDigit() == c.isDigit())
            out.last().append(c);
        else
            out.append(QString(c));
    }
    return out;
}

// Both runs must be non-empty, as runs() makes them. Numbers go by length first, so 10 beats 9
// without converting and cannot overflow.
int compareRuns(const QString& a, const QString& b) {
    if (a.front().isDigit() && b.front().isDigit()) {
        // Compare as numbers of any length: strip leading zeros, then length, then digits.
        QString x = a, y = b;
        while (x.size() > 1 && x.front() == '0') x.remove(0, 1);
        while (y.size() > 1 && y.front() == '0') y.remove(0, 1);
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        return x.compare(y);
    }
    return a.compare(b);
}

}  // namespace

int KXAppVersionCheck::compareVersions(const QString& a, const QString& b) {
    const QList<QString> x = runs(a), y = runs(b);
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
        const int c = compareRuns(x.at(i), y.at(i));
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // All shared runs are equal here, so the longer text is newer: "3.1" is older than "3.1.0".
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

KXAppVersionCheck::FirstWindow KXAppVersionCheck::applyVersionAnswer(const QVariantMap& answer,
                                                                     const QString& runningVersion) {
    if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return FirstWindow::Launch;
    const QVariant data = answer.value(QStringLiteral("quorvel_data"));
    if (data.typeId() != QMetaType::QVariantMap) return FirstWindow::Launch;
    const QVariantMap payload = data.toMap();
    // Left in, "_beta" would be an extra run and make "3.2.0_beta" newer than "3.2.0". Only this
    // copy is trimmed; the payload keeps its text.
    const QString offered =
        Json::toText(payload.value(QStringLiteral("version"))).remove(QStringLiteral("_beta"));
    if (offered.isEmpty() || compareVersions(offered, runningVersion) <= 0) return FirstWindow::Launch;

    KXUpdateVersionCheck::takeOffer(payload);
    return FirstWindow::Update;
}
