#pragma once
// The questionnaire dialog: the picture whose address the defaults key
// "questionnaire" holds, with a button that closes it, over a light veil.
// The main window's questionnaire button opens a new one on every press; the
// helpers below are the button's rules (hidden while there is no
// questionnaire, a dot until the current one was opened).

#include "Widgets/Base/KXBaseView.h"

class KXBaseButton;
class KXRoundedImageView;

class KXHomeAlertView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXHomeAlertView(QWidget* parent = nullptr);

    // A new dialog laid over host's whole area.
    static KXHomeAlertView* showOver(QWidget* host);
    // The questionnaire button shows only while "questionnaire" is not empty.
    static bool questionnaireOffered();
    // Its dot shows while "questionnaire" differs from "questionnaireIcon".
    static bool questionnaireIsNew();
    // A press: remembers the current questionnaire as seen (and writes the
    // defaults out) when it was new; answers whether it was.
    static bool markQuestionnaireSeen();

    KXRoundedImageView* bgImgView() const { return m_bgImgView; }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }

    void cancelBtnClick();

  private:
    void setUpUI();

    KXRoundedImageView* m_bgImgView = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
};
