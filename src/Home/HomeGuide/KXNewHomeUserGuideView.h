#pragma once
// The guide that introduces the main window to a new user: a dark veil over
// the opener's whole area with an animated picture and one button that closes
// it. Every opening makes a new guide; the guide remembers nothing.
//
// Hovering: Qt sends enter and leave only to the topmost widget under the
// pointer, so the confirming button shows its hover look and the views under
// the veil never see the pointer; the veil keeps clicks and the wheel.

#include "Widgets/Base/KXBaseView.h"

#include <QPointer>

class KXBaseButton;
class QLabel;

class KXNewHomeUserGuideView : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr const char* kGuideImage = "newUserGuide.gif";

    explicit KXNewHomeUserGuideView(QWidget* parent = nullptr);

    // A new guide laid over host's whole area.
    static KXNewHomeUserGuideView* showOver(QWidget* host);

    QLabel* imgV() const { return m_imgV; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }

    // Closes the guide; nothing is stored or told.
    void sureBtnClick();

  protected:
    bool event(QEvent* event) override;

  private:
    void setUpUI();
    void startPicture();

    QLabel* m_imgV = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
};
