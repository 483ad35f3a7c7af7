#pragma once
// About the program, with a check for a newer version: a newer one opens the
// update prompt, otherwise a HUD says the program is up to date.

#include "Home/PersonalCenter/KXPersonalShellPage.h"

#include <QVariantMap>
#include <memory>

class KXHTTPBUSINESS;

class KXPersonalAboutUS : public KXPersonalShellPage {
    Q_OBJECT
  public:
    explicit KXPersonalAboutUS(QWidget* parent = nullptr);
    ~KXPersonalAboutUS() override;

    KXBaseButton* checkUpdateBtn() const { return m_checkUpdateBtn; }
    void checkUpdateBtnClick();
    // The reading of the version answer's payload: true (and the package
    // address stored, the prompt shown) when the service's version is newer.
    bool applyVersionInfo(const QVariantMap& payload);
    // Both without "_beta"; digit runs compare as numbers.
    static bool isServiceVersionNewer(const QString& service, const QString& local);

  private:
    KXBaseButton* m_checkUpdateBtn = nullptr;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
};
