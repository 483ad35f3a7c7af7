#pragma once
// The window for making one of the user's collections public: a strip of
// collection cards and the fields of a publication (title, access, topic,
// summary, cover) with a publish button. It is only the frame: nothing in the
// program opens it yet, and its fields and button do nothing. Loading it
// fetches the collection list once. Main thread only.

#include "Widgets/Base/KXBaseView.h"

#include <QVariantList>
#include <QWidget>

class KXBaseButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTextEdit;

class KXPublishFavoriteItem : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 212;
    explicit KXPublishFavoriteItem(QWidget* parent = nullptr);
    QVariantMap info;  // kept, not shown
    QWidget* headBgView() const { return m_headBgView; }

  private:
    QWidget* m_headBgView = nullptr;
};

// The empty state of the strip.
class KXPublishNoCollectionView : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
};

class KXPublishFavoritesViewController : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr int kItemSpacing = 20;
    explicit KXPublishFavoritesViewController(QWidget* parent = nullptr);

    const QVariantList& groups() const { return m_groups; }
    QList<KXPublishFavoriteItem*> items() const { return m_items; }
    QWidget* headView() const { return m_headView; }
    KXBaseButton* leftScrollBtn() const { return m_leftScrollBtn; }
    KXBaseButton* publishBtn() const { return m_publishBtn; }
    QComboBox* authBtn() const { return m_authBtn; }

    void setUpData();

  private:
    void setUPUI();
    void reloadItems();

    QVariantList m_groups;
    QList<KXPublishFavoriteItem*> m_items;
    QWidget* m_headView = nullptr;
    QScrollArea* m_collectionView = nullptr;
    QHBoxLayout* m_strip = nullptr;
    KXBaseButton* m_leftScrollBtn = nullptr;
    KXBaseButton* m_rightScrollBtn = nullptr;
    QLineEdit* m_collectionTitleLabel = nullptr;
    QComboBox* m_authBtn = nullptr;
    QLineEdit* m_pwdLabel = nullptr;
    QComboBox* m_topicBtn = nullptr;
    QTextEdit* m_summaryTextView = nullptr;
    QLabel* m_uploadImageview = nullptr;
    KXBaseButton* m_publishBtn = nullptr;
};

class KXPublishFavoritesWindowsController : public QWidget {
    Q_OBJECT
  public:
    explicit KXPublishFavoritesWindowsController(QWidget* parent = nullptr);
    KXPublishFavoritesViewController* contentViewController() const { return m_content; }

  private:
    KXPublishFavoritesViewController* m_content = nullptr;
};
