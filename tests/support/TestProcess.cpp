#include "support/TestProcess.h"

#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

namespace {

void useTemporaryHome(const QString& root) {
    const QByteArray base = root.toUtf8();
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {{"HOME", ""},
                {"XDG_CONFIG_HOME", "/.config"},
                {"XDG_DATA_HOME", "/.local/share"},
                {"XDG_CACHE_HOME", "/.cache"},
                {"XDG_STATE_HOME", "/.local/state"},
                {"XDG_RUNTIME_DIR", "/run"}};
    for (const auto& d : dirs) {
        const QByteArray path = base + d.sub;
        QDir().mkpath(QString::fromUtf8(path));
        setenv(d.var, path.constData(), 1);
    }
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The home, removed at exit rather than when main returns: statics the tests
// brought to life (a cache with a write still due) write as they end, and
// those made after this is registered end before it runs.
std::string g_home;

void removeHome() {
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
}

}  // namespace

void removeTestHomeNow() {
    if (!g_home.empty()) removeHome();
}

TestProcess::TestProcess() : m_home(QDir::tempPath() + "/velvo-test-XXXXXX") {
    // Each line as it is written: a test that CTest kills at its time limit
    // still shows the failures it had met, not a buffer lost with it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!m_home.isValid()) return;
    m_home.setAutoRemove(false);
    g_home = QFile::encodeName(m_home.path()).toStdString();
    std::atexit(removeHome);
    useTemporaryHome(m_home.path());
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Test programs run side by side on one Secret Service: each keeps its items apart. The
    // process id alone is not enough: a long run reuses ids, and a later process would find the
    // items (a sign-in) an earlier one of the same id left. The home folder's name is new.
    const QByteArray keychainService = "velvo-test-" + QByteArray::number(qint64(getpid())) + "-" +
                                       QFileInfo(m_home.path()).fileName().toUtf8();
    setenv("VELVO_KEYCHAIN_SERVICE", keychainService.constData(), 1);
}

}  // namespace testing_support
