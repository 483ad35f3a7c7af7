#pragma once
// The views of the list's enterprise mode: the top bar with the two company
// lists ("企业商用字体" in effect, "待生效字体" pending) and a filter button, the
// empty state when the company has no fonts (or a filter finds none), and the
// animated download-all badge at the bottom right.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

class QLabel;

class KXEnterpriseTopCoverViewDelegate {
  public:
    virtual ~KXEnterpriseTopCoverViewDelegate() = default;
    virtual void KXEnterpriseTopCoverViewWaitBtnClick(bool isWait) = 0;
    virtual void KXEnterpriseTopCoverViewFilterBtnClick() = 0;
    virtual void KXEnterpriseTopCoverViewSearchBtnClick() = 0;
};

class KXEnterpriseTopCoverView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXEnterpriseTopCoverView(QWidget* parent = nullptr);

    KXEnterpriseTopCoverViewDelegate* coverDelegate() const { return m_coverDelegate.get(); }
    void setCoverDelegate(KXEnterpriseTopCoverViewDelegate* d) { m_coverDelegate = d; }

    // YES re-applies the theme and hides the buttons of lists the company lacks.
    void setIsRefreshUI(bool refresh);
    bool isRefreshUI() const { return m_isRefreshUI; }
    // The company name is not shown.
    void setCompanyname(const QString&) {}

    void topButtonClick(KXBaseButton* button);
    void filterBtnClick();
    void searchingClick();

    KXBaseButton* companyBtn() const { return m_companyBtn; }
    KXBaseButton* waitEffectiveFontBtn() const { return m_waitEffectiveFontBtn; }
    KXBaseButton* filterBtn() const { return m_filterBtn; }
    QWidget* targetLine() const { return m_targetLine; }

  private:
    void placeLineUnder(KXBaseButton* button);

    KXBaseButton* m_companyBtn;
    KXBaseButton* m_waitEffectiveFontBtn;
    KXBaseButton* m_filterBtn;
    KXBaseView* m_targetLine;
    bool m_isRefreshUI = false;
    KXWeakDelegate<KXEnterpriseTopCoverViewDelegate> m_coverDelegate;
};

class KXEnterpriseNodataView : public KXBaseView {
    Q_OBJECT
  public:
    static inline const QString kNoFontsText = QStringLiteral("没有可用字体，请联系销售人员确认");
    explicit KXEnterpriseNodataView(QWidget* parent = nullptr);
    QLabel* showLable() const { return m_showLable; }
    void setMessage(const QString& text);
    // Re-applies the look after a day/night switch.
    void refreshTheme();

  private:
    QLabel* m_image;
    QLabel* m_showLable;
};

class KXEnterpriseBottomCoverViewDelegate {
  public:
    virtual ~KXEnterpriseBottomCoverViewDelegate() = default;
    virtual void KXEnterpriseBottomCoverViewDownloadFont() = 0;
};

// Transparent but for its 200 × 45 badge at the bottom right; only the badge takes clicks.
class KXEnterpriseBottomCoverView : public QWidget {
    Q_OBJECT
  public:
    explicit KXEnterpriseBottomCoverView(QWidget* parent = nullptr);
    KXEnterpriseBottomCoverViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXEnterpriseBottomCoverViewDelegate* d) { m_delegate = d; }
    void downloadBtnClick();
    QWidget* badge() const { return m_button; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* m_imageView;
    KXBaseButton* m_button;
    KXWeakDelegate<KXEnterpriseBottomCoverViewDelegate> m_delegate;
};
