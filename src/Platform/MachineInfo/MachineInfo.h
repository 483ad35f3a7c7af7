#pragma once
// What the program tells the service about the machine, read from the files
// the system keeps (never through a shell): the machine id, the hardware
// address of the first network interface that is not loopback, the product
// name and the operating system's version. A root folder can stand in for
// "/" so tests read a tree of their own. Safe from any thread.

#include <QString>

class MachineInfo {
  public:
    explicit MachineInfo(QString root = QStringLiteral("/"));

    // /etc/machine-id; empty when unreadable.
    QString machineId() const;
    // The address of /sys/class/net/<name>/address for the first interface by
    // name that is not loopback and has a non-zero address, lower case,
    // "aa:bb:cc:dd:ee:ff"; empty when there is none.
    QString hardwareAddress() const;
    // /sys/class/dmi/id/product_name; empty when unreadable.
    QString productName() const;
    // VERSION_ID of /etc/os-release (else PRETTY_NAME, else NAME); empty when unreadable.
    QString systemVersion() const;

  private:
    QString path(const QString& relative) const;
    QString m_root;
};
