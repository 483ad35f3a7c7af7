#pragma once
// A small banner for the top of a list of member fonts: an icon and a
// two-line notice that every font of the list carries a commercial
// authorisation, ending in a link to the member rights. A click anywhere on
// the notice opens the member-rights page for a member and calls openMember
// for everybody else. The owner places it and calls resetUIcolor. Main thread.

#include "Platform/Blocks.h"
#include "Widgets/Base/KXBaseTextField.h"

#include <QWidget>

class QLabel;

class KXMemberTopRightsView : public QWidget, public KXBaseTextFieldDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kNotice =
        "尊敬的会员用户，本列表中所有字体您均享有在指定范围内的商业授权服务。会员相关权益可点此查看";
    static constexpr const char* kLink = "会员相关权益可点此查看";

    explicit KXMemberTopRightsView(QWidget* parent = nullptr);

    void setOpenMember(VoidBlock block) { m_openMember = std::move(block); }
    void resetUIcolor();
    QLabel* noticeLabel() const { return m_noticeLabel; }
    bool linkUnderlined() const { return m_underlined; }

    // The notice's click (any part of it acts as the link) and hover reports.
    void KXBaseTextFieldMouseClick(KXBaseTextField* field) override;
    void KXBaseTextFieldMousEnter(KXBaseTextField* field) override { Q_UNUSED(field); }
    void KXBaseTextFieldMouseExited(KXBaseTextField* field) override;
    void noticeClicked();

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUPUI();
    void showNotice(bool underline, const QColor& linkColour);

    QLabel* m_noticeLabel = nullptr;
    VoidBlock m_openMember;
    QColor m_background;
    QColor m_linkColour{152, 95, 22};
    bool m_underlined = false;
};
