#pragma once
// The logout confirmation: cancel closes it; confirm signs the user out, asks
// the main window for the logout and removes the page it lies on.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

class KXQuitView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXQuitView(QWidget* parent = nullptr);
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }
    KXBaseView* centerView() const { return m_centerView; }
    void cancelClick();
    void sureClick();

  private:
    KXBaseButton* m_sureBtn = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
    KXBaseView* m_centerView = nullptr;
};
