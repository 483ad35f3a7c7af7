#pragma once
// The card of one collection (a collection record as the service sends it):
// cover picture, name, owner with avatar, and the view and follower counters.
// Used by every list of collections. The card is drawn inside its row with
// the row's lower 15 points left free, the space between cards.

#include <QVariantMap>
#include <QWidget>

class KXBaseButton;
class KXRoundedImageView;
class QLabel;

class KXHomeRecommendCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXHomeRecommendCellID";
    static constexpr int kCardHeight = 280;
    static constexpr int kRowSpacing = 15;

    explicit KXHomeRecommendCell(QWidget* parent = nullptr);

    const QVariantMap& dataDic() const { return m_dataDic; }
    void setDataDic(const QVariantMap& record);

    // "9999+" above 9999 views, "99+" above 99 followers; else the value as text.
    static QString visitsText(const QVariant& visits);
    static QString followText(const QVariant& followNum);

    KXRoundedImageView* topImgView() const { return m_topImgView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    KXRoundedImageView* avatarImgView() const { return m_avatarImgView; }
    QLabel* authorNameLabel() const { return m_authorNameLabel; }
    KXBaseButton* wantedBtn() const { return m_wantedBtn; }
    KXBaseButton* collectionBtn() const { return m_collectionBtn; }
    QRect cardRect() const;

    // The follower counter's action: nothing.
    void collectionBtnClick() {}

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantMap m_dataDic;
    KXRoundedImageView* m_topImgView = nullptr;
    QLabel* m_titleLabel = nullptr;
    KXRoundedImageView* m_avatarImgView = nullptr;
    QLabel* m_authorNameLabel = nullptr;
    KXBaseButton* m_wantedBtn = nullptr;
    KXBaseButton* m_collectionBtn = nullptr;
};
