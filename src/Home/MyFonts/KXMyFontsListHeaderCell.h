#pragma once
// The row that opens a section of the my-fonts list: the section's title, a
// fold control ("收起" / "展开" with an arrow) and a tag icon that becomes an
// edit button under the pointer. It shows the record it is given and reports
// fold toggles (a copy of the record with "isUnfold") and edit requests (the
// record itself). The recently used, local and default sections cannot be
// edited; they are known by their title. Main thread only.

#include "Widgets/Base/KXBaseTextField.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QVariantMap>

class KXBaseButton;
class QLabel;
class QMouseEvent;

class KXMyFontsListHeaderCellDelegate {
  public:
    virtual ~KXMyFontsListHeaderCellDelegate() = default;
    virtual void KXMyFontsListHeaderCellUnfoldClick(const QVariantMap& info) = 0;
    virtual void KXMyFontsListHeaderCellEditTag(const QVariantMap& info) = 0;
    // The row sends no right click: it gets the row's default handling.
    virtual void KXMyFontsListHeaderCellRightMouseClick(const QVariantMap& info, QMouseEvent* event) {
        Q_UNUSED(info);
        Q_UNUSED(event);
    }
};

class KXMyFontsListHeaderCell : public KXBaseView, public KXBaseTextFieldDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXMyFontsListHeaderCellID";

    explicit KXMyFontsListHeaderCell(QWidget* parent = nullptr);

    KXMyFontsListHeaderCellDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXMyFontsListHeaderCellDelegate* delegate) { m_delegate = delegate; }
    const QVariantMap& infoDic() const { return m_infoDic; }
    void setInfoDic(const QVariantMap& info);
    // True while the section is folded.
    bool isUnfold() const { return m_isUnfold; }
    void setIsUnfold(bool folded);
    // The section's tag cannot be edited: recently used, local fonts, the default tag.
    static bool isFixedTitle(const QString& title);

    void arrowBtnClick();
    void editBtnClick();
    void mouseEntered();
    void mouseExited();

    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseButton* iconButton() const { return m_iconButton; }
    QLabel* arrowImageView() const { return m_arrowImageView; }
    KXBaseTextField* expandLabel() const { return m_expandLabel; }
    QString arrowImageName() const { return m_arrowImageName; }
    // The icon shows its edit look.
    bool iconIsOn() const { return m_iconOn; }

    // KXBaseTextFieldDelegate
    void KXBaseTextFieldMouseClick(KXBaseTextField* field) override;
    void KXBaseTextFieldMousEnter(KXBaseTextField* field) override;
    void KXBaseTextFieldMouseExited(KXBaseTextField* field) override;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setUPUI();
    void setIconOn(bool on);

    KXWeakDelegate<KXMyFontsListHeaderCellDelegate> m_delegate;
    QVariantMap m_infoDic;
    bool m_isUnfold = false;
    bool m_iconOn = false;
    QString m_arrowImageName;
    QLabel* m_titleLabel = nullptr;
    KXBaseView* m_topLineView = nullptr;
    KXBaseView* m_bottomLineView = nullptr;
    KXBaseButton* m_iconButton = nullptr;
    QLabel* m_arrowImageView = nullptr;
    KXBaseTextField* m_expandLabel = nullptr;
};
