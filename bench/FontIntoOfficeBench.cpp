// From the end of a font's install to the font set on the selection of a
// running LibreOffice Writer: the change-font task as a font row starts it
// (KXFontsCore::activeFontsBypath), timed until its "endcellloading". A
// private X server with openbox, HOME and office profile; each run registers
// a font the office has not seen for the user, as an install ends.
//   bench_FontIntoOfficeBench [runs]

#include "BenchSupport.h"
#include "DesktopApplications/RunningApplications.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/FontsCore/KXChangeFontTask.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <atomic>

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* v :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "FONTCONFIG_FILE"})
        qunsetenv(v);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installCoreServiceAdapters();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString source = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

    testing_support::DesktopSession desktop;
    const QString known = home.path() + "/office-known-fonts";
    QDir().mkpath(known);
    testing_support::RunningOffice office(desktop.display(), known);
    if (!desktop.ready() || !office.ready()) {
        std::printf("no X server or no LibreOffice: nothing measured\n");
        return 1;
    }

    std::atomic<int> ends{0};
    QObject owner;
    KXNotificationCenter::defaultCenter().addObserver(KXEndCellLoadingNotification, &owner,
                                                      [&](const KXNotification&) { ++ends; });
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const QString family = QStringLiteral("VelvoBenchSong%1").arg(i);
        const QString staged = home.path() + "/" + family + ".ttf";
        testing_support::renamedFont(source, staged, family, "Regular");
        if (!office.prepare("writer", "Velvo 你好")) return 1;
        testing_support::waitUntil([] { return KXFontsCore::sharedKXFontsCore().getChooseApp() == 8; },
                                   30000);
        // The install's last step: the font registered for the user, usable in this process at once.
        const QString installed = staged;
        FontServices::shared().registerFontsForURL(installed, FontServices::Scope::User);
        const int before = ends;
        QElapsedTimer timer;
        timer.start();
        KXFontsCore::sharedKXFontsCore().activeFontsBypath(installed, nullptr, nullptr);
        testing_support::waitUntil([&] { return ends > before; }, 60000);
        times.push_back(timer.elapsed());
        const QJsonArray names = office.selectionFonts().value("names").toArray();
        if (names.isEmpty() || names.at(0).toArray().at(0).toString() != family)
            std::printf("run %d: the selection does not hold %s\n", i, qPrintable(family));
    }
    std::printf("install to font set in Writer: %s\n", qPrintable(bench::spread(times)));
    bench::Report::instance().goal("install to font set in a running Writer, median", bench::median(times),
                                   2000, "ms");
    bench::Report::instance().goal("install to font set in a running Writer, worst", bench::maxOf(times),
                                   2000, "ms");
    bench::Report::instance().print();
    return 0;
}
