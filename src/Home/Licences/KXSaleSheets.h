#pragma once
// The small confirmation sheets of the purchase pages: removing fonts from the
// cart, removing a brand from the order, and going on with an order the
// service flagged. One card with a message, a cancel-like and a confirm-like
// button; each sheet says what its buttons do.

#include "Platform/Blocks.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

class KXBaseButton;
class QLabel;

class KXSaleConfirmSheet : public KXBaseView {
    Q_OBJECT
  public:
    QLabel* contentLabel() const { return m_content; }
    KXBaseButton* cancelBtn() const { return m_cancel; }
    KXBaseButton* sureBtn() const { return m_sure; }
    // The card (the whole sheet when it has no dimmed backdrop).
    KXBaseView* centerBgView() const { return m_card; }

  protected:
    // dimmed: a black 20 % backdrop over the whole sheet with the card centred.
    KXSaleConfirmSheet(QWidget* parent, bool dimmed, const QString& message, const QString& cancelTitle,
                       const QString& sureTitle);
    void resizeEvent(QResizeEvent* event) override;
    virtual void cancelPressed() = 0;
    virtual void surePressed() = 0;

  private:
    bool m_dimmed;
    KXBaseView* m_card;
    QLabel* m_content;
    KXBaseButton* m_cancel;
    KXBaseButton* m_sure;
};

class KXDeleteBuyCartsViewDelegate {
  public:
    virtual ~KXDeleteBuyCartsViewDelegate() = default;
    virtual void KXDeleteBuyCartsViewSureBtnClick() = 0;
};

// Over the cart list's parent: "确定将这%@款字体删除".
class KXDeleteBuyCartsView : public KXSaleConfirmSheet {
    Q_OBJECT
  public:
    explicit KXDeleteBuyCartsView(QWidget* parent = nullptr);
    void setDelegate(KXDeleteBuyCartsViewDelegate* d) { m_delegate = d; }
    void setNumStr(const QString& count);

  protected:
    void cancelPressed() override;
    void surePressed() override;

  private:
    KXWeakDelegate<KXDeleteBuyCartsViewDelegate> m_delegate;
};

class KXFontsSaleDeleteAuthViewDelegate {
  public:
    virtual ~KXFontsSaleDeleteAuthViewDelegate() = default;
    virtual void KXFontsSaleDeleteAuthViewSureBtnClick() = 0;
};

// Removing one brand from the order.
class KXFontsSaleDeleteAuthView : public KXSaleConfirmSheet {
    Q_OBJECT
  public:
    explicit KXFontsSaleDeleteAuthView(QWidget* parent = nullptr);
    void setDelegate(KXFontsSaleDeleteAuthViewDelegate* d) { m_delegate = d; }

  protected:
    void cancelPressed() override;
    void surePressed() override;

  private:
    KXWeakDelegate<KXFontsSaleDeleteAuthViewDelegate> m_delegate;
};

// An order the service flagged: rethink (0) or continue (1).
class KXFontsSaleCheckOrderView : public KXSaleConfirmSheet {
    Q_OBJECT
  public:
    explicit KXFontsSaleCheckOrderView(QWidget* parent = nullptr);
    void setBlock(std::function<void(int)> block) { m_block = std::move(block); }
    KXBaseButton* ReThinkBtn() const { return cancelBtn(); }
    KXBaseButton* continueBtn() const { return sureBtn(); }

  protected:
    void cancelPressed() override;
    void surePressed() override;

  private:
    std::function<void(int)> m_block;
};
