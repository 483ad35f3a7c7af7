#pragma once
// The two pages that list the kinds with their brand buttons: the kind
// chooser, which hands the chosen brands and the fonts being bought to the
// order confirmation, and the order's re-selection sheet, which changes the
// order's brands.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Home/Licences/KXSaleBrandTable.h"

#include <QPointer>

class KXFontsSaleOrderView;

class KXFontsSaleReselectedViewDelegate {
  public:
    virtual ~KXFontsSaleReselectedViewDelegate() = default;
    virtual void KXFontsSaleReselectedViewSureBtnClick() = 0;
};

class KXFontsSaleAuthorizeView : public KXSaleBrandTable {
    Q_OBJECT
  public:
    // Empties the shared selected list and asks for the kinds.
    explicit KXFontsSaleAuthorizeView(QWidget* parent = nullptr);

    // The cart's fonts, read after the chooser opened; a confirm given before
    // they are in waits for them, so the order never starts without its fonts.
    void setBuyCartFonts(std::vector<KXFontBaseModelPtr> fonts);
    const std::vector<KXFontBaseModelPtr>& buyCartFonts() const { return m_fonts; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXFontsSaleOrderView* orderView() const;

    void sureBtnClick();
    void backBtnClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::vector<KXFontBaseModelPtr> m_fonts;
    bool m_fontsRead = false;
    bool m_confirmWaiting = false;
    QWidget* m_bottom;
    KXBaseButton* m_sureBtn;
    KXBaseButton* m_backBtn;
    QPointer<KXFontsSaleOrderView> m_order;
};

class KXFontsSaleReselectedView : public KXSaleBrandTable {
    Q_OBJECT
  public:
    // Asks for the kinds at once.
    explicit KXFontsSaleReselectedView(QWidget* parent = nullptr);
    ~KXFontsSaleReselectedView() override;

    void setDelegate(KXFontsSaleReselectedViewDelegate* d) { m_delegate = d; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    QWidget* coverview() const { return m_cover; }

    void sureBtnclick();
    void backBtnClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void removeWithCover();

    KXWeakDelegate<KXFontsSaleReselectedViewDelegate> m_delegate;
    QPointer<QWidget> m_cover;
    QWidget* m_top;
    QWidget* m_bottom;
    KXBaseButton* m_sureBtn;
    KXBaseButton* m_backBtn;
};
