#pragma once
// In-memory state shared by pages and services that do not otherwise know each
// other. Nothing is saved. Every accessor is safe from any thread; getters hand
// out copies, so a change is made through a setter or one of the record helpers.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#define KX_GLOBAL_PROPERTY(Type, name, Setter) \
  public:                                      \
    Type name() const {                        \
        QMutexLocker lock(&m_mutex);           \
        return m_##name;                       \
    }                                          \
    void Setter(const Type& value) {           \
        QMutexLocker lock(&m_mutex);           \
        m_##name = value;                      \
    }                                          \
                                               \
  private:                                     \
    Type m_##name{};

class KXGlobalDataBase {
  public:
    static KXGlobalDataBase& sharedKXGlobalDataBase();
    KXGlobalDataBase(const KXGlobalDataBase&) = delete;
    KXGlobalDataBase& operator=(const KXGlobalDataBase&) = delete;

    KX_GLOBAL_PROPERTY(int, switch_type, setSwitch_type)
    KX_GLOBAL_PROPERTY(QVariantMap, versionInfoDic, setVersionInfoDic)
    KX_GLOBAL_PROPERTY(qint64, appStartTime, setAppStartTime)
    KX_GLOBAL_PROPERTY(QString, filterStr, setFilterStr)
    KX_GLOBAL_PROPERTY(QVariantList, heatTopArray, setHeatTopArray)
    KX_GLOBAL_PROPERTY(QVariantList, customContentA, setCustomContentA)
    KX_GLOBAL_PROPERTY(QVariantList, activation, setActivation)
    KX_GLOBAL_PROPERTY(QVariantList, downloadIds, setDownloadIds)
    KX_GLOBAL_PROPERTY(QVariantList, selectedAuthArray, setSelectedAuthArray)
    KX_GLOBAL_PROPERTY(QVariantMap, updateDataDic, setUpdateDataDic)
    KX_GLOBAL_PROPERTY(QVariantMap, filterD, setFilterD)
    KX_GLOBAL_PROPERTY(QVariantList, filterCollapseA, setFilterCollapseA)
    KX_GLOBAL_PROPERTY(QString, TagfFilterStr, setTagfFilterStr)
    KX_GLOBAL_PROPERTY(QVariantMap, copyrightCountDic, setCopyrightCountDic)
    KX_GLOBAL_PROPERTY(QString, lastActivationTime, setLastActivationTime)
    KX_GLOBAL_PROPERTY(bool, isMinimize, setIsMinimize)
    KX_GLOBAL_PROPERTY(bool, isShowUpdateAlertView, setIsShowUpdateAlertView)
    KX_GLOBAL_PROPERTY(bool, isLoadNewApplicationFail, setIsLoadNewApplicationFail)
    KX_GLOBAL_PROPERTY(bool, registerUrl, setRegisterUrl)
    KX_GLOBAL_PROPERTY(bool, darkTheme, setDarkTheme)
    KX_GLOBAL_PROPERTY(bool, scrollSate, setScrollSate)
    KX_GLOBAL_PROPERTY(QString, sell_info, setSell_info)
    KX_GLOBAL_PROPERTY(quint64, browserType, setBrowserType)
    KX_GLOBAL_PROPERTY(int, webBrowserFontid, setWebBrowserFontid)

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

#undef KX_GLOBAL_PROPERTY
