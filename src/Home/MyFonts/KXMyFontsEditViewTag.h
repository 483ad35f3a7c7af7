#pragma once
// One tag of the tag management panel: a 140 x 24 bordered box with the tag's
// name, a rename and a delete button (both hidden for the default tag). The
// box follows the pointer while it is dragged and tells the panel after each
// move and at the release; the panel decides where it lands. Main thread only.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QPoint>
#include <QVariantMap>

class KXMyFontsEditViewTag;
class QLabel;

class KXMyFontsEditViewTagDelegate {
  public:
    virtual ~KXMyFontsEditViewTagDelegate() = default;
    // The item has just moved with the pointer (point: the pointer in the panel's coordinates).
    virtual void tagButtonDragged(const QPoint& point, KXMyFontsEditViewTag* tagButton) = 0;
    // The mouse button went up over the item.
    virtual void tagEndDragged() = 0;
    virtual void tagButtonDelete(KXMyFontsEditViewTag* tagButton) = 0;
    virtual void editTagButtonClick(KXMyFontsEditViewTag* tagButton) = 0;
};

class KXMyFontsEditViewTag : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr int kWidth = 140;
    static constexpr int kHeight = 24;

    explicit KXMyFontsEditViewTag(QWidget* parent = nullptr);

    QVariantMap info() const { return m_info; }
    // Shows the record: name as text and tool tip, its id as identifier; the default tag gets no buttons.
    void setInfo(const QVariantMap& info);
    QString identifier() const { return m_identifier; }

    KXMyFontsEditViewTagDelegate* tagDelegate() const { return m_tagDelegate.get(); }
    void setTagDelegate(KXMyFontsEditViewTagDelegate* delegate) { m_tagDelegate = delegate; }

    QLabel* tagLabel() const { return m_tagLabel; }
    KXBaseButton* editBtn() const { return m_editBtn; }
    KXBaseButton* deleteBtn() const { return m_deleteBtn; }
    QColor borderColor() const { return m_borderColour; }

    void editBtnClick();
    void deleteBtnClick();
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setUPUI();
    void layoutParts();
    // The pointer of an event in the coordinates of the item's parent (the panel).
    QPoint pointInPanel(const QMouseEvent* event) const;

    QVariantMap m_info;
    QString m_identifier;
    QPoint m_lastDragLocation;
    bool m_pressed = false;
    QColor m_borderColour;
    QLabel* m_tagLabel = nullptr;
    KXBaseButton* m_editBtn = nullptr;
    KXBaseButton* m_deleteBtn = nullptr;
    KXWeakDelegate<KXMyFontsEditViewTagDelegate> m_tagDelegate;
};
