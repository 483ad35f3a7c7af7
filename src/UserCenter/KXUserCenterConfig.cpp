/*
 * Gives callers one object for the signed-in user while three parts do the work. Each method after
 * the constructor and destructor hands its arguments to one part and returns that part's answer,
 * with no check or state of its own, so a change in behaviour belongs in KXUserSignIn,
 * KXUserMembership or KXUserRefreshes. The parts are built with this object as their argument, and
 * the user record itself is its base class, KXUserRecord.
 */
#include "UserCenter/KXUserCenterConfig.h"

#include "UserCenter/KXUserMembership.h"
#include "UserCenter/KXUserRefreshes.h"
#include "UserCenter/KXUserSignIn.h"

KXUserCenterConfig& KXUserCenterConfig::sharedKXUserCenterConfig() {
    // The first call builds the object, and C++ makes threads that arrive meanwhile wait. It is
    // never deleted, so it stays usable while other static objects are destroyed at exit.
    static KXUserCenterConfig* config = new KXUserCenterConfig;  // lives as long as the process
    return *config;
}

// The parts are built in the order the header declares them, each given *this before the object is
// complete. The base record exists by then, but while KXUserSignIn is built m_membership and
// m_refreshes are still unset, so a part's constructor must not call methods forwarded to a later
// part, nor sharedKXUserCenterConfig, whose static is still being initialised.
KXUserCenterConfig::KXUserCenterConfig()
    : m_signIn(std::make_unique<KXUserSignIn>(*this)),
      m_membership(std::make_unique<KXUserMembership>(*this)),
      m_refreshes(std::make_unique<KXUserRefreshes>(*this)) {}

// Defined here because the header only forward-declares the three parts and unique_ptr needs their
// full types to delete them.
KXUserCenterConfig::~KXUserCenterConfig() = default;

// --- signing in and out ---

void KXUserCenterConfig::setUpUserconfigWithInfo(const QVariant& info) {
    m_signIn->setUpUserconfigWithInfo(info);
}
void KXUserCenterConfig::removeUserInfo() {
    m_signIn->removeUserInfo();
}
void KXUserCenterConfig::initUserType(const QVariant& text) {
    m_signIn->initUserType(text);
}
void KXUserCenterConfig::initSecondaryType(const QVariant& text) {
    m_signIn->initSecondaryType(text);
}
void KXUserCenterConfig::initTrialType(const QVariant& value) {
    m_signIn->initTrialType(value);
}

// --- membership ---

int KXUserCenterConfig::membershipRemainingDay() const {
    return m_membership->membershipRemainingDay();
}
bool KXUserCenterConfig::isMemberLastDay() {
    return m_membership->isMemberLastDay();
}
bool KXUserCenterConfig::isMemberRemindDay() const {
    return m_membership->isMemberRemindDay();
}
void KXUserCenterConfig::logOutMember() {
    m_membership->logOutMember();
}
std::optional<qint64> KXUserCenterConfig::getTimeStrWithString(const QString& date) {
    // Static in both classes, like the next two helpers, so calling it by class name does not
    // build the user object.
    return KXUserMembership::getTimeStrWithString(date);
}
qint64 KXUserCenterConfig::getCrurrentTime() {
    return KXUserMembership::getCrurrentTime();
}
QVariant KXUserCenterConfig::jsonstrToArrayWithStr(const QString& text) {
    return KXUserMembership::jsonstrToArrayWithStr(text);
}
void KXUserCenterConfig::getSettingViewShowWebFontStateWithNet() {
    m_membership->getSettingViewShowWebFontStateWithNet();
}
bool KXUserCenterConfig::settingViewShowWebFonts() const {
    return m_membership->settingViewShowWebFonts();
}
void KXUserCenterConfig::GetEvipMemberFonts() {
    m_membership->GetEvipMemberFonts();
}
void KXUserCenterConfig::processEvipMemberFontsWithDic(const QVariantMap& answer) {
    m_membership->processEvipMemberFontsWithDic(answer);
}
void KXUserCenterConfig::checkShouldLoadMemberFonts() {
    m_membership->checkShouldLoadMemberFonts();
}
void KXUserCenterConfig::loginMember() {
    m_membership->loginMember();
}
void KXUserCenterConfig::loadMemberActiveFontsWithActiveStr(const QString& activeStr) {
    m_membership->loadMemberActiveFontsWithActiveStr(activeStr);
}
void KXUserCenterConfig::unloadMemberActiveFontsWithActiveStr(const QString& activeStr) {
    m_membership->unloadMemberActiveFontsWithActiveStr(activeStr);
}
void KXUserCenterConfig::unloadEvipMemberFonts() {
    m_membership->unloadEvipMemberFonts();
}

// --- scheduled refreshes ---

void KXUserCenterConfig::updateLoginInfo() {
    m_refreshes->updateLoginInfo();
}
void KXUserCenterConfig::updateLoginInfoWithNet() {
    m_refreshes->updateLoginInfoWithNet();
}
void KXUserCenterConfig::backGroundRefreshDB() {
    m_refreshes->backGroundRefreshDB();
}
void KXUserCenterConfig::updatePayMemberStateWithNet() {
    m_refreshes->updatePayMemberStateWithNet();
}
void KXUserCenterConfig::endRefreshesOfAccount() {
    m_refreshes->endRefreshesOfAccount();
}
void KXUserCenterConfig::checkPayMemberState() {
    m_refreshes->checkPayMemberState();
}
void KXUserCenterConfig::updateNewWordInfo(DictBlock block) {
    // block arrives by value and is moved on, so no second copy of the callback is made here.
    m_refreshes->updateNewWordInfo(std::move(block));
}
QVariantMap KXUserCenterConfig::getnewwordInfo() {
    return m_refreshes->getnewwordInfo();
}
QStringList KXUserCenterConfig::freshLoginInfoKeys() const {
    return m_refreshes->freshLoginInfoKeys();
}
int KXUserCenterConfig::payCount() const {
    return m_refreshes->payCount();
}
