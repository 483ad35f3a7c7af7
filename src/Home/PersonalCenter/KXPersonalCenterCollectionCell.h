#pragma once
// The preview row of a published collection (210 points): the cover, the state
// picture, the name, the font count, the visits, and the reason of a
// collection that did not pass review. A press reports the row.

#include "Widgets/Base/KXBaseButton.h"

#include <QVariantMap>
#include <QWidget>

class QLabel;

class KXPersonalCenterCollectionCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 210;
    explicit KXPersonalCenterCollectionCell(QWidget* parent = nullptr);

    void setData(const QVariantMap& record);
    QVariantMap data() const { return m_data; }
    QLabel* leftsatesImg() const { return m_leftsatesImg; }
    QLabel* collectionGroupName() const { return m_collectionGroupName; }
    QLabel* fontCountLabel() const { return m_fontCountLabel; }
    KXBaseButton* watchButton() const { return m_watchButton; }
    QWidget* rejectView() const { return m_rejectView; }
    QLabel* rejectLabel() const { return m_rejectLabel; }
    QString statePictureName() const { return m_statePicture; }

  Q_SIGNALS:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantMap m_data;
    QLabel* m_bgImageView = nullptr;
    QLabel* m_leftsatesImg = nullptr;
    QLabel* m_collectionGroupName = nullptr;
    QLabel* m_fontCountLabel = nullptr;
    KXBaseButton* m_watchButton = nullptr;
    QWidget* m_rejectView = nullptr;
    QLabel* m_rejectLabel = nullptr;
    QString m_statePicture;
};
