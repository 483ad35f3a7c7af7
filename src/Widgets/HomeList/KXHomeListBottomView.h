#pragma once
// The bar under a font list that sets how the list previews fonts: a box for the
// user's own preview text with a button that opens the preset picker, a size
// button that turns into a slider while the pointer is over it, and the
// day/night switch. It only collects input and reports each change to its owner.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/HomeList/KXHomePreImageView.h"
#include "Widgets/HomeList/KXImageSliderView.h"

class QLabel;
class THSearchField;

class KXHomeListBottomViewDelegate {
  public:
    virtual ~KXHomeListBottomViewDelegate() = default;
    virtual void homeListBottomViewSliderValueChange(float value) {}
    // The look has just been switched.
    virtual void homeListBottomViewThemeBtnClick() {}
    // The new preview text; empty means the fonts' own images.
    virtual void homeListBttomViewChangeStr(const QString& text) {}
};

class KXHomeListBottomView : public KXBaseView,
                             public KXImageSliderViewDelegate,
                             public KXBaseButtonDelegate,
                             public KXHomePreImageViewDelegate,
                             public KXBaseviewDelegate {
    Q_OBJECT
  public:
    static constexpr int kMaxPreviewUnits = 12;  // UTF-16 units of a preview text

    explicit KXHomeListBottomView(QWidget* parent = nullptr);

    // Applies the theme and the state of the day/night switch.
    void refreshHomeListBottomViewUI();

    KXHomeListBottomViewDelegate* delegate() const { return m_barDelegate.get(); }
    void setDelegate(KXHomeListBottomViewDelegate* delegate) { m_barDelegate = delegate; }

    // The preview text last confirmed; empty stands for the default preview.
    QString customStr() const { return m_customStr; }
    void setCustomStr(const QString& text) { m_customStr = text; }

    KXBaseButton* themeChangeBtn() const { return m_themeChangeBtn; }
    KXBaseView* customStrBgView() const { return m_customStrBgView; }
    THSearchField* customStrTF() const { return m_customStrTF; }
    KXBaseButton* preImgBtn() const { return m_preImgBtn; }
    QWidget* bottomTopLine() const { return m_bottomTopLine; }
    KXBaseButton* fontsizeBtn() const { return m_fontsizeBtn; }
    KXBaseView* fontSizeBgView() const { return m_fontSizeBgView; }
    KXImageSliderView* imgSizeSlider() const { return m_imgSizeSlider; }
    QLabel* leftSliderImg() const { return m_leftSliderImg; }
    QLabel* rightSliderImg() const { return m_rightSliderImg; }
    // The name of the image the switch shows now.
    QString themeImageName() const { return m_themeImageName; }

    // Actions and reports.
    void themeBtnClick();
    void preImgBtnClick();
    void sliderValueChange(float value) override;
    void textLabelClickWithText(const QString& text) override;
    void controlTextDidChange();
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void KXBaseviewmouseExited(QEvent* event, KXBaseView* obj) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layoutTextBox(int rightInset);
    void reportText(const QString& text);
    // A key press in the field that is an editing command; true when it is consumed.
    bool doCommand(QKeyEvent* event);

    KXWeakDelegate<KXHomeListBottomViewDelegate> m_barDelegate;
    KXBaseButton* m_themeChangeBtn;
    KXBaseView* m_customStrBgView;
    THSearchField* m_customStrTF;
    KXBaseButton* m_preImgBtn;
    QWidget* m_bottomTopLine;
    KXBaseButton* m_fontsizeBtn;
    KXBaseView* m_fontSizeBgView;
    KXImageSliderView* m_imgSizeSlider;
    QLabel* m_leftSliderImg;
    QLabel* m_rightSliderImg;
    QString m_customStr;
    QString m_themeImageName;
};
