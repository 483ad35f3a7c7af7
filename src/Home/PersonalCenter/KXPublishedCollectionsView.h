#pragma once
// The published-collections area of the older account pages: without records
// an invitation ("还未发布收藏，赶紧去发布吧" with "发布" underlined, opening the
// user's collections page); with records their count, the first one as a
// preview row (which opens only a published collection) and a "more" control
// that lays the full list over the page.

#include <QVariantList>
#include <QWidget>

class KXBaseButton;
class KXPersonalCenterCollectionCell;
class QLabel;

class KXPublishedCollectionsView : public QWidget {
    Q_OBJECT
  public:
    static const QString invitationText;  // "还未发布收藏，赶紧去发布吧"

    // page: what the full list and the detail pages are laid over.
    KXPublishedCollectionsView(QWidget* page, QWidget* parent);

    void publishCollectionDataWithOriginData(const QVariantList& records);
    QVariantList collectionArray() const { return m_collectionArray; }

    QLabel* collectionNumLabel() const { return m_collectionNumLabel; }
    QWidget* collectionScorllView() const { return m_collectionScorllView; }
    KXPersonalCenterCollectionCell* previewCell() const { return m_preview; }
    KXBaseButton* moreBtn() const { return m_moreBtn; }
    QLabel* pushCollectionLabel() const { return m_pushCollectionLabel; }

    void moreBtnClick();
    void tableviewcellclick();
    // Opens the user's collections page ("my_collect" of the cached user record).
    static void pushCollectionClick();

  private:
    QWidget* m_page;
    QVariantList m_collectionArray;
    QLabel* m_collectionNumLabel = nullptr;
    QWidget* m_collectionScorllView = nullptr;
    KXPersonalCenterCollectionCell* m_preview = nullptr;
    KXBaseButton* m_moreBtn = nullptr;
    QLabel* m_pushCollectionLabel = nullptr;
};
