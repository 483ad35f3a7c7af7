// The main of every test program: a private HOME and XDG tree, then a
// QApplication on the offscreen platform, then the tests.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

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

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + "/velvo-test-XXXXXX");
    if (!home.isValid()) return 2;
    useTemporaryHome(home.path());
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Test programs run side by side on one Secret Service: each keeps its items apart.
    const QByteArray keychainService = "velvo-test-" + QByteArray::number(qint64(getpid()));
    setenv("VELVO_KEYCHAIN_SERVICE", keychainService.constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName("velvo");
    return RUN_ALL_TESTS();
}
