#pragma once
// The prompt inviting a signed-in user without membership to join: a dimmed
// backdrop over the whole window with a white panel (title, join button, close
// button). The member gate shows it and supplies what joining does; the
// prompt only reports the join button and removes itself. Widgets beneath get
// no pointer events while it covers them. Main thread only.

#include "Platform/Blocks.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>

class QLabel;

// What a page that may show the prompt offers for joining. The prompt calls
// nobody: pages answer this when they want a join of their own.
class KXMemberJoinAlertViewDelegate {
  public:
    virtual ~KXMemberJoinAlertViewDelegate() = default;
    virtual void KXMemberJoinAlertViewJoinBtnClick() {}
};

class KXMemberJoinAlertView : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kTitle = "开通会员，即可使用全部会员商用字体";

    explicit KXMemberJoinAlertView(QWidget* parent = nullptr);

    VoidBlock joinBtnClickBlock;

    KXBaseButton* joinBtn() const { return m_joinBtn; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* bgView() const { return m_bgView; }

    // Runs the block once (when set), then removes the prompt.
    void joinBtnClick();
    // Removes the prompt; the block does not run.
    void closeBtnClick();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    void setupUI();
    void dismiss();

    KXBaseView* m_bgView = nullptr;
    QLabel* m_titleLabel = nullptr;
    KXBaseButton* m_joinBtn = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
};
