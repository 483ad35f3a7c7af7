#pragma once
// A one-time veil over the main window that points at the my-fonts entry of
// the navigation. Shown only in one build while "newMyfontSet" is unset; any
// click stores "1" there and removes the tip.

#include "Widgets/Base/KXBaseView.h"

class KXBaseButton;
class QLabel;

class KXMyFontsFirstTipView : public KXBaseView {
    Q_OBJECT
  public:
    static const QString kTipVersion;  // "0.9.9.16_beta"

    explicit KXMyFontsFirstTipView(QWidget* parent = nullptr);
    // Unset "newMyfontSet" and the tip's build.
    static bool shouldShow();

    void myfontCoverBtnClick();

    QLabel* imageView() const { return m_imageView; }
    QLabel* textLabel() const { return m_label; }
    KXBaseButton* okButton() const { return m_okBtn; }
    KXBaseButton* coverButton() const { return m_coverBtn; }
    KXBaseButton* entryButton() const { return m_entryBtn; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setupUI();

    KXBaseButton* m_coverBtn = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_label = nullptr;
    KXBaseButton* m_entryBtn = nullptr;
    KXBaseButton* m_okBtn = nullptr;
};
