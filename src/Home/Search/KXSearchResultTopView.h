#pragma once
// The switch above the search results: a fonts button, a collections button
// and the count line. The fonts side is chosen when it is made.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QWidget>

class QLabel;

class KXSearchResultTopViewDelegate {
  public:
    virtual ~KXSearchResultTopViewDelegate() = default;
    // true: the fonts button was chosen; false: the collections button.
    virtual void KXSearchResultTopViewFontsBtnClick(bool fonts) = 0;
};

class KXSearchResultTopView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kFontsIdentifier = "FontsTopicBtnClick";
    static constexpr const char* kCollectionsIdentifier = "CollectionsTopicBtnClick";
    static constexpr int kHeight = 61;

    explicit KXSearchResultTopView(QWidget* parent = nullptr);

    KXSearchResultTopViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXSearchResultTopViewDelegate* delegate) { m_delegate = delegate; }

    qint64 showNum() const { return m_showNum; }
    void setShowNum(qint64 n);
    // The action of both buttons.
    void topicBtnClick(KXBaseButton* button);

    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseButton* fontsBtn() const { return m_fontsBtn; }
    KXBaseButton* colleBtn() const { return m_colleBtn; }
    KXBaseButton* seletedBth() const { return m_seletedBth; }
    bool isFontsSide() const { return m_seletedBth == m_fontsBtn; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void styleButton(KXBaseButton* button, bool chosen);

    KXWeakDelegate<KXSearchResultTopViewDelegate> m_delegate;
    qint64 m_showNum = 0;
    QLabel* m_titleLabel;
    KXBaseButton* m_fontsBtn;
    KXBaseButton* m_colleBtn;
    KXBaseButton* m_seletedBth;
};
