#pragma once
// In-memory state shared by pages and services that do not otherwise know each
// other. Nothing is saved. Every accessor is safe from any thread; getters hand
// out copies, so a change is made through a setter or one of the record helpers.

#include "Platform/LockedProperty.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class KXGlobalDataBase {
  public:
    static KXGlobalDataBase& sharedKXGlobalDataBase();
    KXGlobalDataBase(const KXGlobalDataBase&) = delete;
    KXGlobalDataBase& operator=(const KXGlobalDataBase&) = delete;

    KX_LOCKED_PROPERTY(int, switch_type, setSwitch_type)
    KX_LOCKED_PROPERTY(QVariantMap, versionInfoDic, setVersionInfoDic)
    KX_LOCKED_PROPERTY(qint64, appStartTime, setAppStartTime)
    KX_LOCKED_PROPERTY(QString, filterStr, setFilterStr)
    KX_LOCKED_PROPERTY(QVariantList, heatTopArray, setHeatTopArray)
    KX_LOCKED_PROPERTY(QVariantList, customContentA, setCustomContentA)
    KX_LOCKED_PROPERTY(QVariantList, activation, setActivation)
    KX_LOCKED_PROPERTY(QVariantList, downloadIds, setDownloadIds)
    KX_LOCKED_PROPERTY(QVariantList, selectedAuthArray, setSelectedAuthArray)
    KX_LOCKED_PROPERTY(QVariantMap, updateDataDic, setUpdateDataDic)
    KX_LOCKED_PROPERTY(QVariantMap, filterD, setFilterD)
    KX_LOCKED_PROPERTY(QVariantList, filterCollapseA, setFilterCollapseA)
    KX_LOCKED_PROPERTY(QString, TagfFilterStr, setTagfFilterStr)
    KX_LOCKED_PROPERTY(QVariantMap, copyrightCountDic, setCopyrightCountDic)
    KX_LOCKED_PROPERTY(QString, lastActivationTime, setLastActivationTime)
    KX_LOCKED_PROPERTY(bool, isMinimize, setIsMinimize)
    KX_LOCKED_PROPERTY(bool, isShowUpdateAlertView, setIsShowUpdateAlertView)
    KX_LOCKED_PROPERTY(bool, isLoadNewApplicationFail, setIsLoadNewApplicationFail)
    KX_LOCKED_PROPERTY(bool, registerUrl, setRegisterUrl)
    KX_LOCKED_PROPERTY(bool, darkTheme, setDarkTheme)
    KX_LOCKED_PROPERTY(bool, scrollSate, setScrollSate)
    KX_LOCKED_PROPERTY(QString, sell_info, setSell_info)
    KX_LOCKED_PROPERTY(quint64, browserType, setBrowserType)
    KX_LOCKED_PROPERTY(int, webBrowserFontid, setWebBrowserFontid)

  public:
    // Label of the module and of the failed operation for error reports; "主程序" until set.
    QString currentModule();
    void setCurrentModule(const QString& value);
    QString error_tag();
    void setError_tag(const QString& value);

    bool isEnLanguage() const;
    void setEnLanguage(bool value);
    bool isPartialUpdate() const;
    void setPartialUpdate(bool value);
    bool isReopen() const;
    void setIsReopen(bool value);
    bool familyFontState() const;
    void setFamilyFontState(bool value);

    // The current time in milliseconds since 1970, as decimal text.
    QString getNowTimeTimestamp() const;
    // Click throttle: true at most once per ten seconds (see lastActivationTime).
    bool shouldBeActivate();

    // Running downloads, URL to its entry. register answers false (and changes
    // nothing) when the URL is running already.
    QVariantMap downLoadTasksDic() const;
    void setDownLoadTasksDic(const QVariantMap& value);
    bool registerDownLoadTask(const QString& url, const QVariant& entry = true);
    bool hasDownLoadTask(const QString& url) const;
    void removeDownLoadTask(const QString& url);

    // Activation timing records, one dictionary per font path or pseudo path.
    QVariantMap activationDataDic() const;
    void setActivationDataDic(const QVariantMap& value);
    QVariantMap activationRecord(const QString& key) const;
    void setActivationValue(const QString& key, const QString& field, const QVariant& value);
    // Stores the record under the key in place of whatever was there.
    void setActivationRecord(const QString& key, const QVariantMap& record);
    void removeActivationRecord(const QString& key);

  private:
    KXGlobalDataBase() = default;

    mutable QMutex m_mutex;
    QString m_currentModule;
    QString m_errorTag;
    bool m_enLanguage = false;
    bool m_partialUpdate = false;
    bool m_reopen = false;
    bool m_familyFontState = false;
    QVariantMap m_downLoadTasks;
    QVariantMap m_activationData;
};

// The process-wide session state, as pages and services read it.
inline KXGlobalDataBase& global() {
    return KXGlobalDataBase::sharedKXGlobalDataBase();
}
