#pragma once
// The tag management panel: the user's tags (all but the default one) as
// boxes in wrapping rows, to be put in a new order by dragging one onto
// another, renamed or deleted. Renames and deletions go to the service at
// once; the order goes with OK. Whenever the panel closes it tells its
// delegate (the my-fonts page) and removes itself.
//
// Service answers are bound to the panel: once it is gone they are dropped.
// Main thread only.

#include "Home/MyFonts/KXMyFontsEditViewTag.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

class QLabel;

class KXMyFontsEditViewDelegate {
  public:
    virtual ~KXMyFontsEditViewDelegate() = default;
    // The panel is closing.
    virtual void KXMyFontsEditViewPushNewTagsOrder() = 0;
};

class KXMyFontsEditView : public KXBaseView,
                          public KXMyFontsEditViewTagDelegate,
                          public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    // Where the rows of boxes start, and the gaps between boxes.
    static constexpr int kFirstRowTop = 50;
    static constexpr int kLeftInset = 10;
    static constexpr int kColumnGap = 10;
    static constexpr int kRowGap = 8;
    static inline const QColor kHintGrey{153, 153, 153};
    static inline const QColor kCancelBg{231, 231, 231};
    static inline const QColor kCancelBgOut{237, 237, 237};
    static inline const QColor kSureTitle{68, 68, 68};
    static inline const QColor kSureBg{255, 216, 32};
    static inline const QColor kSureBgOut{255, 224, 43};

    // Builds the panel and asks for the tags.
    explicit KXMyFontsEditView(QWidget* parent = nullptr);

    KXMyFontsEditViewDelegate* editDelegate() const { return m_delegate.get(); }
    void setEditDelegate(KXMyFontsEditViewDelegate* delegate) { m_delegate = delegate; }

    // The boxes in their current order: the order OK sends.
    const QList<QPointer<KXMyFontsEditViewTag>>& tagButtonArray() const { return m_tagButtonArray; }
    QStringList tagIds() const;
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* hintLabel() const { return m_hintLabel; }

    void getMyTags();
    // The records to show: the tag list minus the default tag (the first record when none is marked).
    static QVariantList editableTags(const QVariantList& tags);
    void setUPTagAndlistData(const QVariantList& tags);
    // Puts every box into its slot for a panel this wide.
    void layoutTags(int width);
    // The frames of n boxes in a panel this wide.
    static QList<QRect> tagFrames(int count, int width);

    void canclebtnClick();
    void surebtnClick();
    void netEditTagBtnClickWithTagName(const QString& name, const QString& tagId, KXMyFontsEditViewTag* tag);
    void pushNewTagsOrderToUpperView();

    // KXMyFontsEditViewTagDelegate
    void tagButtonDragged(const QPoint& point, KXMyFontsEditViewTag* tagButton) override;
    void tagEndDragged() override;
    void tagButtonDelete(KXMyFontsEditViewTag* tagButton) override;
    void editTagButtonClick(KXMyFontsEditViewTag* tagButton) override;
    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setUPUI();
    void layoutButtons();
    QWidget* sheetHost();
    // Removes a box from the order and from the panel.
    void removeTag(KXMyFontsEditViewTag* tag);

    KXWeakDelegate<KXMyFontsEditViewDelegate> m_delegate;
    QList<QPointer<KXMyFontsEditViewTag>> m_tagButtonArray;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
    bool m_closing = false;
};
