/*
 * Reads facts about the machine from small text files under m_root, opening them anew on each call
 * and keeping nothing between calls. The public readers build their paths with path and take one
 * trimmed line, except systemVersion, which collects KEY=value pairs first. Unreadable files give
 * an empty text.
 */
#include "Platform/MachineInfo/MachineInfo.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

// The first line of a small system file, trimmed.
QString firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

// The value of a KEY=value line of os-release, quotes removed.
QString unquote(QString value) {
    value = value.trimmed();
    // Quotes go only as a matching pair: "24.04" in quotes becomes 24.04, and a lone quote stays.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

MachineInfo::MachineInfo(QString root) : m_root(std::move(root)) {}

// relative must not start with "/", or QDir returns it as it is and m_root is ignored.
QString MachineInfo::path(const QString& relative) const {
    return QDir(m_root).filePath(relative);
}

QString MachineInfo::machineId() const {
    return firstLine(path("etc/machine-id"));
}

QString MachineInfo::hardwareAddress() const {
    static const QRegularExpression mac(QStringLiteral("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$"));
    QDir net(path("sys/class/net"));
    // Sorting by name makes the choice repeatable: eth0 is tried before wlan0.
    QStringList names =
        net.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (name == QLatin1String("lo")) continue;
        const QString address = firstLine(net.filePath(name + "/address")).toLower();
        // Skips missing addresses and those not six bytes long.
        if (!mac.match(address).hasMatch() || address == QLatin1String("00:00:00:00:00:00")) continue;
        return address;
    }
    return {};
}

QString MachineInfo::productName() const {
    return firstLine(path("sys/class/dmi/id/product_name"));
}

QString MachineInfo::systemVersion() const {
    QFile file(path("etc/os-release"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QHash<QString, QString> values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        const qsizetype eq = line.indexOf('=');
        // Drops comments, lines without "=" and lines with nothing before it.
        if (line.startsWith('#') || eq <= 0) continue;
        values.insert(line.left(eq), unquote(line.mid(eq + 1)));
    }
    for (const char* key : {"VERSION_ID", "PRETTY_NAME", "NAME"})
        if (!values.value(QLatin1String(key)).isEmpty()) return values.value(QLatin1String(key));
    return {};
}
