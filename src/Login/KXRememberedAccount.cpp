/*
 * Remembers one account at a time, split over two stores: the name in an encrypted archive and the
 * password in the keychain under a key made from the name. The archive is thus the only way to
 * find the password's item, so methods that replace or delete it read the old name first.
 */
#include "Login/KXRememberedAccount.h"

#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXFileManager.h"

const QString KXRememberedAccount::archiveKey = QStringLiteral("accountInfo");

namespace {
const QString kAccount = QStringLiteral("account");
const QString kPwd = QStringLiteral("pwd");
}  // namespace

QString KXRememberedAccount::keychainItem(const QString& account) {
    return QStringLiteral("loginPassword:") + account;
}

QString KXRememberedAccount::account() {
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    std::optional<QVariantMap> archived = files.returnDecryptDataByPathKey(archiveKey);
    if (!archived) return {};
    const QString name = Json::toText(archived->value(kAccount));
    if (archived->contains(kPwd)) {
        // An older archive kept the password in the clear: move it into the keychain.
        const QString pwd = Json::toText(archived->value(kPwd));
        // The keychain is written before the archive loses its copy, so an interruption between
        // the two steps leaves the password in the archive for the next read to move.
        if (!name.isEmpty() && !pwd.isEmpty()) Keychain::shared().setValue(keychainItem(name), pwd);
        archived->remove(kPwd);
        files.writeEncryptDataWithDictionary(*archived, archiveKey);
    }
    return name;
}

QString KXRememberedAccount::password(const QString& account) {
    if (account.isEmpty()) return {};
    return Keychain::shared().string(keychainItem(account));
}

void KXRememberedAccount::remember(const QString& account, const QString& password) {
    // The class name is needed because the parameter hides the method account().
    const QString previous = KXRememberedAccount::account();
    // Going from "anna" to "ben" deletes "loginPassword:anna", so no password stays behind for an
    // account that is no longer remembered.
    if (!previous.isEmpty() && previous != account) Keychain::shared().remove(keychainItem(previous));
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary({{kAccount, account}}, archiveKey);
    // An empty password also clears an item saved earlier for the same account.
    if (password.isEmpty())
        Keychain::shared().remove(keychainItem(account));
    else
        Keychain::shared().setValue(keychainItem(account), password);
}

void KXRememberedAccount::forget() {
    // Has to run before the archive is removed, or the name needed for the keychain key would be
    // lost.
    const QString previous = account();
    if (!previous.isEmpty()) Keychain::shared().remove(keychainItem(previous));
    KXFileManager::sharedKXFileManager().removeFileByPathkey(archiveKey);
}
