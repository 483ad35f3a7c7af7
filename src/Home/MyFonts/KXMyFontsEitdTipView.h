#pragma once
// A one-time veil over the my-fonts page near its edit button: tag names and
// order can be changed. Shown only in one build while "newMyfontEditSet" is
// unset; any click stores "1" there and removes the tip.

#include "Widgets/Base/KXBaseView.h"

class KXBaseButton;
class QLabel;

class KXMyFontsEitdTipView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXMyFontsEitdTipView(QWidget* parent = nullptr);
    // Unset "newMyfontEditSet" and the tip's build.
    static bool shouldShow();
    // Adds a tip over page, as its topmost child, when shouldShow(); the tip or null.
    static KXMyFontsEitdTipView* showOver(QWidget* page);

    void myfontCoverBtnClick();

    QLabel* imageView() const { return m_imageView; }
    QLabel* textLabel() const { return m_label; }
    KXBaseButton* okButton() const { return m_okBtn; }
    KXBaseButton* coverButton() const { return m_coverBtn; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setupUI();

    KXBaseButton* m_coverBtn = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_label = nullptr;
    KXBaseButton* m_okBtn = nullptr;
};
