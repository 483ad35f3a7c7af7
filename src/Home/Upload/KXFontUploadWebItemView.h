#pragma once
// A font in the cloud: a selectable button with the font's name (cut to 12
// characters). The selection is not the item's own: it lives in the user
// record's selectedCloudFontA (ids as text), shared with the upload window,
// so a rebuilt item shows the same selection. A click toggles it and posts
// "KXFontUploadWebItemViewClick".

#include <QVariantMap>
#include <QWidget>

class KXBaseButton;
class QLabel;

inline const QString KXFontUploadWebItemViewClick = QStringLiteral("KXFontUploadWebItemViewClick");

class KXFontUploadWebItemView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 32;

    explicit KXFontUploadWebItemView(QWidget* parent = nullptr);

    // A font {"fontid", "fontname"}; an empty one changes nothing.
    void setData(const QVariantMap& data);
    QVariantMap data() const { return m_data; }
    void buttonClick();
    void setbuttonSelectedState();

    KXBaseButton* button() const { return m_button; }
    QLabel* selectedImg() const { return m_selectedImg; }
    // The name as the button shows it.
    static QString shownTitle(const QString& fontname);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString idText() const;

    QVariantMap m_data;
    KXBaseButton* m_button;
    QLabel* m_selectedImg;
};

// The collection's item: the view above, filling it.
class KXFontUploadWebItem : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "CollectionViewItem";
    explicit KXFontUploadWebItem(QWidget* parent = nullptr);
    void setData(const QVariantMap& data);
    KXFontUploadWebItemView* itemView() const { return m_view; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    KXFontUploadWebItemView* m_view;
};
