#pragma once
// What the program gathers at every start for the transport and the pages:
// versions, machine model and hardware address, the distribution channel,
// the start time, the service's start-up data (page addresses and flags into
// the settings, key material into the keychain) and the object-storage
// settings; and the install and launch reports. Main thread unless noted.

#include "Platform/MachineInfo/MachineInfo.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>

class KXStartupData {
  public:
    // The running version ("appVersion"): the program's own version.
    static QString runningVersion();

    // "appVersion", "SystemVersion", "macType"; a new version turns the GBK and
    // GB12345 fonts on again ("bigFontsSet", "GB12345Fonts" = "1").
    static void getSystemInfo(const MachineInfo& machine = MachineInfo());
    // "macAddress", only while it is absent or empty.
    static void getMacAddress(const MachineInfo& machine = MachineInfo());
    // Stores a successful start-up data answer: the payload fields into the
    // settings, the key material into the keychain, the rest of the payload
    // (key material left out) as the archive "initData". False (nothing
    // changed) for any other answer.
    static bool applyStartupDataAnswer(const QVariantMap& answer);
    // The payload field stored under a settings key (empty: none).
    static QString fieldOfKey(const QString& key);
    // Stores of an answer's payload, whatever its errcode, only the given
    // fields (payload field, settings key), with the key material, the preset
    // preview texts and the archive "initData". False when there is no payload.
    using FieldKeys = QList<std::pair<QString, QString>>;
    static bool applyStartupDataFields(const QVariantMap& answer, const FieldKeys& fields);
    // The payload as archived: without key material.
    static QVariantMap archivablePayload(const QVariantMap& payload);
    // KXGlobalDataBase appStartTime = now, in whole seconds since 1970.
    static void setUPBegainTime();
    // The channel into "typeFrom" (once), then the launch report now and,
    // until "install" is stored, the install report 10 seconds later.
    static void upinstallData();
    // Stores the object-storage settings of an ossPassword answer; false (and
    // logged without the answer's key material) when it cannot.
    static bool applyObjectStorageAnswer(const QVariantMap& answer);

    // Not called at start: "UIID" from the machine id, and the upper-case hex of a text.
    static void getSerialNumber(const MachineInfo& machine = MachineInfo());
    static QString hexStringFromString(const QString& text);

  private:
    static void storePayload(const QVariantMap& payload, const FieldKeys& fields);
};
