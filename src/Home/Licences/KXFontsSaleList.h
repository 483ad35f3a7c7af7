#pragma once
// The cart list: the fonts in the user's purchase cart with a box each, select
// all with the count of chosen fonts, buy (opens the kind chooser for the
// chosen fonts) and a manage mode in which the same button removes them from
// the cart after a confirmation.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Home/Licences/KXSaleSheets.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>

class KXBaseButton;
class KXFontsSaleAuthorizeView;
class QLabel;

class KXFontSaleListCellDelegate {
  public:
    virtual ~KXFontSaleListCellDelegate() = default;
    virtual void KXFontSaleListCellClick(const QVariantMap& info) = 0;
};

class KXFontSaleListCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXFontSaleListCell(QWidget* parent = nullptr);
    void setDelegate(KXFontSaleListCellDelegate* d) { m_delegate = d; }
    void setDataDic(const KXFontBaseModelPtr& font);
    KXFontBaseModelPtr dataDic() const { return m_font; }
    void setState(int state);
    int state() const { return m_state; }

    KXBaseButton* checkBtn() const { return m_check; }
    QLabel* titlelabel() const { return m_title; }
    QLabel* tagIMG() const { return m_tag; }

    void checkBtnClick();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KXFontBaseModelPtr m_font;
    int m_state = 0;
    KXWeakDelegate<KXFontSaleListCellDelegate> m_delegate;
    KXBaseButton* m_check;
    QLabel* m_title;
    QLabel* m_img;
    QLabel* m_tag;
};

class KXFontsSaleList : public KXBaseView,
                        public TableViewDataSource,
                        public KXFontSaleListCellDelegate,
                        public KXDeleteBuyCartsViewDelegate {
    Q_OBJECT
  public:
    // Created in its empty state: nothing loads the cart.
    explicit KXFontsSaleList(QWidget* parent = nullptr);

    // The cart's fonts, one row each; shows the table and the bar.
    void setDataA(std::vector<KXFontBaseModelPtr> fonts);
    const std::vector<KXFontBaseModelPtr>& dataA() const { return m_dataA; }
    const QList<int>& selectedArray() const { return m_selected; }
    void setBackBlock(std::function<void(int)> block) { m_backBlock = std::move(block); }

    TableView* listTableview() const { return m_table; }
    QWidget* bottomView() const { return m_bottom; }
    QLabel* fontsNumLabel() const { return m_count; }
    KXBaseButton* allSelectedbtn() const { return m_allBox; }
    KXBaseButton* buyBtn() const { return m_buyBtn; }
    KXBaseButton* manaBtn() const { return m_manaBtn; }
    KXFontsSaleAuthorizeView* chooser() const { return m_chooser; }

    void setUPData();
    void allSeleBtn();
    void manaBtnClick();
    void buyBtnClick();
    void backBtnClick();

    void KXFontSaleListCellClick(const QVariantMap& info) override;
    void KXDeleteBuyCartsViewSureBtnClick() override;

    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showCount();
    void styleBuyButton(bool manage);

    std::vector<KXFontBaseModelPtr> m_dataA;
    QList<int> m_selected;
    std::function<void(int)> m_backBlock;
    QPointer<KXFontsSaleAuthorizeView> m_chooser;
    TableView* m_table;
    QWidget* m_bottom;
    QLabel* m_count;
    KXBaseButton *m_allBox, *m_buyBtn, *m_manaBtn, *m_backBtn;
};
