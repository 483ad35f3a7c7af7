#pragma once
// The offer detail of one brand (picture, scope, prices, the sale
// announcement, purchase notes, buy and see-order buttons), the second-level
// list of one kind's brands that opens it, and the rows of that list.

#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"

#include <QVariantList>
#include <QVariantMap>

class KXBaseButton;
class QLabel;
class QScrollArea;

namespace KXSaleChain {
// Marks a page of the purchase chain (cart list, chooser, order, detail...).
void markPage(QWidget* page);
// After "see my orders": the chain's pages still in the window close; the
// main window has replaced a cart it held by the personal centre already.
void closeChainOf(QWidget* page);
}  // namespace KXSaleChain

class KXFontSaleBuyView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXFontSaleBuyView(QWidget* parent = nullptr);

    void setDataDic(const QVariantMap& brand);
    QVariantMap dataDic() const { return m_brand; }
    void setFids(const QVariantList& fids) { m_fids = fids; }
    QVariantList fids() const { return m_fids; }

    QLabel* titileLabel() const { return m_title; }
    QLabel* contentLabel() const { return m_content; }
    QLabel* basePriceLabel() const { return m_basePrice; }
    QLabel* qualityPriceLabel() const { return m_qualityPrice; }
    QLabel* priceLabel() const { return m_price; }
    QLabel* oriPriceLabel() const { return m_oriPrice; }
    QLabel* adLabel() const { return m_ad; }
    QLabel* notesLabel() const { return m_notes; }
    QLabel* centerImgV() const { return m_picture; }
    QLabel* iconView() const { return m_iconView; }
    QLabel* iconView2() const { return m_iconView2; }
    KXBaseButton* buyBtn() const { return m_buyBtn; }
    KXBaseButton* seeOrderBtn() const { return m_seeOrderBtn; }

    void backBtnClick();
    void buyBtnClick();
    void seeOrderBtnClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void setUPData();

    QVariantMap m_brand;
    QVariantList m_fids;
    QScrollArea* m_scroll;
    QWidget* m_content_;
    QLabel *m_picture, *m_title, *m_content, *m_basePrice, *m_qualityPrice, *m_price, *m_oriPrice, *m_ad,
        *m_notes;
    QLabel* m_topHotName;
    QLabel *m_iconView, *m_iconView2;  // the class captions of the two prices
    KXBaseButton *m_backBtn, *m_buyBtn, *m_seeOrderBtn;
};

// A row of the second-level list: a brand with its scope and starting price.
class KXFontsSaleAuthorizeSecCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXFontsSaleAuthorizeSecCell(QWidget* parent = nullptr);
    void setDataDic(const QVariantMap& brand);
    QLabel* titleLabel() const { return m_title; }
    QLabel* contentLabel() const { return m_content; }
    QLabel* priceLabel() const { return m_price; }
    QLabel* oriPriceLabel() const { return m_oriPrice; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel *m_title, *m_content, *m_price, *m_oriPrice;
};

// A row of an authorisation kind: icon and name on a light panel.
class KXKXFontsSaleAuthorizeCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXKXFontsSaleAuthorizeCell(QWidget* parent = nullptr);
    void setDataDic(const QVariantMap& kind);
    QLabel* titleLabel() const { return m_title; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel *m_icon, *m_title;
};

// The brands of one kind, fetched by the kind's id; a click opens the detail.
class KXFontsSaleAuthorSecView : public KXBaseView, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
  public:
    explicit KXFontsSaleAuthorSecView(QWidget* parent = nullptr);

    void setFids(const QVariantList& fids) { m_fids = fids; }
    void setAuthid(const QString& authid);
    QString authid() const { return m_authid; }
    const QVariantList& dataA() const { return m_dataA; }
    TableView* listTableview() const { return m_table; }

    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;
    void backBtnClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString m_authid;
    QVariantList m_fids;
    QVariantList m_dataA;
    TableView* m_table;
    KXBaseButton* m_backBtn;
};
