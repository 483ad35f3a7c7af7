#pragma once
// The row of one authorisation kind with a toggle per brand, the price pop-up
// of one brand, and the hover rule that shows the pop-up while the pointer
// rests on a brand button (the kind chooser and the re-selection sheet share it).

#include "Home/Licences/KXSaleAuthData.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

class KXFilterTagButton;
class QLabel;
class TableView;

class KXFontSaleAuthorizeCellDelegate {
  public:
    virtual ~KXFontSaleAuthorizeCellDelegate() = default;
    virtual void KXFontSaleAuthorizeCellButtonClick(const QVariantMap& brand) { Q_UNUSED(brand); }
    virtual void KXFontSaleAuthorizeCellButtonMouseEntered(KXBaseButton* button) { Q_UNUSED(button); }
    virtual void KXFontSaleAuthorizeCellButtonMouseExited(KXBaseButton* button) { Q_UNUSED(button); }
};

class KXFontSaleAuthorizeCell : public QWidget, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXFontSaleAuthorizeCell(QWidget* parent = nullptr);

    void setDelegate(KXFontSaleAuthorizeCellDelegate* delegate) { m_delegate = delegate; }
    // Rebuilds the row: icon, title and a button per brand, on when the shared
    // selected list holds a brand with the same id.
    void setDataDic(const QVariantMap& kind);
    QVariantMap dataDic() const { return m_kind; }

    QLabel* iconView() const { return m_icon; }
    QLabel* titleLabel() const { return m_title; }
    const QList<KXFilterTagButton*>& brandButtons() const { return m_buttons; }
    // The brand id a button stands for.
    static QString brandIdOf(const QAbstractButton* button);

    void btnClick(KXFilterTagButton* button);
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantMap m_kind;
    KXWeakDelegate<KXFontSaleAuthorizeCellDelegate> m_delegate;
    QLabel* m_icon;
    QLabel* m_title;
    QList<KXFilterTagButton*> m_buttons;
};

class KXFontsSaleAlertView : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXFontsSaleAlertView(QWidget* parent = nullptr);

    void setInfo(const QVariantMap& brand);
    QVariantMap info() const { return m_info; }
    // True while the pointer is inside the pop-up.
    bool isShow() const { return m_isShow; }
    void setIsShow(bool show) { m_isShow = show; }
    // Where the detail button lays the offer detail (the page of the table).
    void setDetailHost(QWidget* host) { m_detailHost = host; }

    QLabel* contextLabel() const { return m_contextLabel; }
    QLabel* normalLabel() const { return m_normalLabel; }
    QLabel* qualityLabel() const { return m_qualityLabel; }
    QLabel* normalCaption() const { return m_normalCaption; }
    QLabel* qualityCaption() const { return m_qualityCaption; }
    QLabel* priceLabel() const { return m_priceLabel; }
    QLabel* origLabel() const { return m_origLabel; }
    KXBaseButton* detailBtn() const { return m_detailBtn; }

    void detailBtnClick();
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QVariantMap m_info;
    bool m_isShow = true;
    QPointer<QWidget> m_detailHost;
    QLabel* m_contextLabel;
    QLabel* m_normalLabel;
    QLabel* m_qualityLabel;
    QLabel *m_normalCaption, *m_qualityCaption;
    QLabel* m_priceLabel;
    QLabel* m_origLabel;
    QWidget* m_hotBgView;
    KXBaseButton* m_detailBtn;
};

// Shows a brand's pop-up under or over its button while the pointer rests on
// it; the pop-up goes half a second after the pointer left a button unless it
// entered another button or the pop-up itself. The flag is shared by every
// page of one kind (chooser pages share one, re-selection sheets another).
class KXSaleBrandHover : public QObject {
    Q_OBJECT
  public:
    struct Style {
        int height;       // 147 on the chooser, 171 on the sheet
        int aboveOffset;  // top = button bottom + this when the button is high up
        bool* hovering;   // the flag of this kind of page
    };
    static Style chooserStyle();
    static Style sheetStyle();

    // page: the coordinate space of the placement rule; table: holds the pop-up while shown.
    KXSaleBrandHover(QWidget* page, TableView* table, Style style);

    void setIndex(KXBrandIndex index) { m_index = std::move(index); }
    const KXBrandIndex& index() const { return m_index; }
    KXFontsSaleAlertView* alertView();  // made hidden on first use

    // Where the pop-up of a button goes (in the table), or nothing for a
    // button too high on the page.
    static std::optional<QRect> popupRect(const QRect& buttonInPage, const QRect& buttonInTable,
                                          const Style& style);

    void buttonEntered(KXBaseButton* button);
    void buttonExited(KXBaseButton* button);

  private:
    QWidget* m_page;
    TableView* m_table;
    Style m_style;
    KXBrandIndex m_index;
    KXFontsSaleAlertView* m_alert = nullptr;
};
