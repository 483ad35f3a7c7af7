#pragma once
// The order confirmation: one row per chosen brand listing every font being
// bought as a box, the price lines the service computes for the choice, and
// the hand-over of the submitted order to the browser for payment.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Home/Licences/KXSaleBrandPages.h"
#include "Home/Licences/KXSaleOrder.h"
#include "Home/Licences/KXSaleSheets.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>

class QLabel;
class QTimer;

class KXFontsSaleOrderViewCellDelegate {
  public:
    virtual ~KXFontsSaleOrderViewCellDelegate() = default;
    virtual void KXFontsSaleOrderViewCellClassBtnClick(const QVariantMap& info) = 0;
    virtual void KXFontsSaleOrderViewCellFontBtnClick(const QVariantMap& info) = 0;
    virtual void KXFontsSaleOrderViewCellAddClassClick(const QVariantMap& info) = 0;
    virtual void KXFontsSaleOrderViewCellremoveClassClick(const QVariantMap& info) = 0;
};

class KXFontsSaleOrderViewCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXFontsSaleOrderViewCell(QWidget* parent = nullptr);

    void setDelegate(KXFontsSaleOrderViewCellDelegate* d) { m_delegate = d; }
    // The brand and the fonts being bought; a box per font, each showing
    // whether the order holds that font under this brand.
    void setDataDic(const QVariantMap& brand, const std::vector<KXFontBaseModelPtr>& fonts,
                    const KXSaleOrder& order);
    QVariantMap dataDic() const { return m_brand; }

    QLabel* classLabel() const { return m_classLabel; }
    const QList<KXBaseButton*>& fontBtnA() const { return m_fontBtnA; }
    KXBaseButton* addclassCheckBtn() const { return m_addBtn; }
    KXBaseButton* removeclassCheckBtn() const { return m_removeBtn; }

    void fontBtnClick(KXBaseButton* box);
    void classCheckBtnClick(bool on);
    // The title of a font's box: its price class caption, a space and its name.
    static QString fontTitle(const KXFontBaseModel& font);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantMap m_brand;
    KXWeakDelegate<KXFontsSaleOrderViewCellDelegate> m_delegate;
    QLabel* m_classLabel;
    KXBaseButton* m_addBtn;
    KXBaseButton* m_removeBtn;
    QWidget* m_separator;
    QList<KXBaseButton*> m_fontBtnA;
};

class KXFontsSaleOrderView : public KXBaseView,
                             public TableViewDataSource,
                             public KXFontsSaleOrderViewCellDelegate,
                             public KXFontsSaleReselectedViewDelegate,
                             public KXFontsSaleDeleteAuthViewDelegate,
                             public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXFontsSaleOrderView(QWidget* parent = nullptr);
    ~KXFontsSaleOrderView() override;

    // The fonts first, then the brands.
    void setBuyCartFonts(std::vector<KXFontBaseModelPtr> fonts) { m_fonts = std::move(fonts); }
    const std::vector<KXFontBaseModelPtr>& buyCartFonts() const { return m_fonts; }
    void setDataA(const KXBrandList& brands);
    const KXBrandList& dataA() const { return *m_order.brands(); }
    void setBackBlock(std::function<void(int)> block) { m_backBlock = std::move(block); }

    // The single-brand form: the fonts given as ids and one brand priced by
    // the service without an order text. No page of the chain uses it.
    void setFids(const QVariantList& fids) { m_fids = fids; }
    QVariantList fids() const { return m_fids; }
    void setDataDic(const QVariantMap& brand);
    QVariantMap dataDic() const { return m_dataDic; }
    // Nothing to load: the opener hands the page everything it shows.
    void getDataInfo() {}

    const KXSaleOrder& order() const { return m_order; }
    QString infoString() const { return m_infoString; }
    // Prices the order as it stands now; only the newest answer is shown.
    void upDatePrice();

    TableView* listTableview() const { return m_table; }
    QWidget* bottomView() const { return m_bottom; }
    int bottomViewHeight() const { return m_bottomHeight; }
    KXBaseButton* allSelectBtn() const { return m_allBox; }
    KXBaseButton* buyBtn() const { return m_buyBtn; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    KXBaseButton* seeDetailDiscountBtn() const { return m_seeDetailBtn; }
    QWidget* discountDetailBgView() const { return m_discountDetail; }
    QWidget* waitBgView() const { return m_waitBg; }
    KXBaseButton* seeOrderBtn() const { return m_seeOrderBtn; }
    QLabel* countPriceLabel() const { return m_countPrice; }
    QLabel* allDiscountLabel() const { return m_allDiscount; }
    QLabel* heartPriceLabel() const { return m_heartPrice; }
    QLabel* qualityPriceLabel() const { return m_qualityPrice; }
    QLabel* basePriceLabel() const { return m_basePrice; }
    QLabel* activityDiscountLabel() const { return m_activityDiscount; }
    QLabel* vipDiscountLabel() const { return m_vipDiscount; }
    QLabel* actiLabel() const { return m_actiLabel; }
    QLabel* vipLalel() const { return m_vipLabel; }
    QLabel* fontsNumLabel() const { return m_fontsNum; }
    // 13 for a class line with an amount, 0.1 for a collapsed one.
    static double lineHeight(const QLabel* classLine);

    void allSelectedBtnClick();
    void buyBtnClick();
    void backBtnClick();
    void seeOrderBtnClick();
    // The submitted order's answer: browser, notice to the main window, count-down.
    void buyFontsBussiness(const QVariantMap& answer);

    void KXFontsSaleOrderViewCellClassBtnClick(const QVariantMap& info) override;
    void KXFontsSaleOrderViewCellFontBtnClick(const QVariantMap& info) override;
    void KXFontsSaleOrderViewCellAddClassClick(const QVariantMap& info) override;
    void KXFontsSaleOrderViewCellremoveClassClick(const QVariantMap& info) override;
    void KXFontsSaleReselectedViewSureBtnClick() override;
    void KXFontsSaleDeleteAuthViewSureBtnClick() override;
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showPrice(const QVariantMap& answer);
    void showSingleBrandPrice(const QVariantMap& answer);
    // False (and the answer logged) when the service refused the pricing.
    static bool priceAccepted(const QVariantMap& answer);
    void showTotal(const QVariant& amount);
    void showZeroPrice();
    void setClassLine(QLabel* label, const QString& caption, const QVariant& amount);
    void showEmptyOrder();
    void setSeeOrderTitle(int count);

    KXSaleOrder m_order;
    std::vector<KXFontBaseModelPtr> m_fonts;
    std::function<void(int)> m_backBlock;
    QVariantList m_fids;
    QVariantMap m_dataDic;
    QString m_infoString;
    quint64 m_priceRequest = 0;
    int m_deleteRow = 0;
    int m_bottomHeight = 100;
    QPointer<KXFontsSaleReselectedView> m_reselect;

    TableView* m_table;
    QWidget* m_bottom;
    KXBaseButton *m_allBox, *m_buyBtn, *m_backBtn, *m_seeDetailBtn, *m_seeOrderBtn;
    QWidget* m_discountDetail;
    QWidget* m_waitBg;
    QLabel *m_countPrice, *m_allDiscount, *m_heartPrice, *m_qualityPrice, *m_basePrice;
    QLabel *m_activityDiscount, *m_vipDiscount, *m_actiLabel, *m_vipLabel, *m_fontsNum;
    QTimer* m_countDown = nullptr;
};
