#pragma once
// One row of the full list of published collections (250 points): cover, state
// picture and name on a white bordered card. A press reports the row.

#include <QVariantMap>
#include <QWidget>

class QLabel;

class KXPersonalPublicCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 250;
    explicit KXPersonalPublicCell(QWidget* parent = nullptr);
    void setData(const QVariantMap& record);
    QVariantMap data() const { return m_data; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QString statePictureName() const { return m_statePicture; }

  Q_SIGNALS:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantMap m_data;
    QLabel* m_imgView = nullptr;
    QLabel* m_statesImg = nullptr;
    QLabel* m_titleLabel = nullptr;
    QString m_statePicture;
};
