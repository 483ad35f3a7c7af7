#pragma once
// The header of a collection's detail page: cover, name, owner, date, the
// counters line, the description and the follow button (checked = followed).
//
// A follow asked for while signed out is remembered: the login window opens,
// and the first sign-in that follows sends that follow once.

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

class KXBaseButton;
class KXHTTPBUSINESS;
class KXRoundedImageView;
class QLabel;

// The description: the whole text with 8 points between lines.
class KXLineSpacedLabel : public QWidget {
    Q_OBJECT
  public:
    static constexpr qreal kLineSpacing = 8;
    explicit KXLineSpacedLabel(QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor textColor() const { return m_colour; }
    void setTextColor(const QColor& colour);
    // The height of text laid out in font within width, rounded up.
    static int heightForText(const QString& text, const QFont& font, qreal width);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_text;
    QColor m_colour;
};

class KXHomeRecomDetailTopCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXHomeRecomDetailTopCellID";
    // The header without a description; the description adds its height.
    static constexpr int kBaseHeight = 372;
    static constexpr int kDescriptionWidth = 280;

    explicit KXHomeRecomDetailTopCell(QWidget* parent = nullptr);
    ~KXHomeRecomDetailTopCell() override;

    // The header's height for a collection record.
    static double heightForRecord(const QVariantMap& record);

    const QVariantMap& dataDic() const { return m_dataDic; }
    void setDataDic(const QVariantMap& record);
    // Any text hides the follow button (a page of the user's own lists); none shows it.
    void setFrom(const QString& from);

    void attentionBtnClick();
    void receiveNotification(const QVariantMap& userInfo);
    void attentionHttpRequest();
    // The follow a signed-out click asked for, waiting for a sign-in.
    std::optional<bool> pendingFollow() const { return m_pendingFollow; }

    KXRoundedImageView* contentImg() const { return m_contentImg; }
    KXRoundedImageView* avatarImg() const { return m_avatarImg; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* authorNameLabel() const { return m_authorNameLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* groupDetailLabel() const { return m_groupDetailLabel; }
    KXLineSpacedLabel* detailContentLabel() const { return m_detailContentLabel; }
    KXBaseButton* attentionBtn() const { return m_attentionBtn; }

  private:
    void setUpUI();
    void showFollowState();
    KXHTTPBUSINESS& REQUEST();

    QVariantMap m_dataDic;
    std::optional<bool> m_pendingFollow;
    bool m_observing = false;
    std::unique_ptr<KXHTTPBUSINESS> m_request;
    KXRoundedImageView* m_contentImg = nullptr;
    KXRoundedImageView* m_avatarImg = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_authorNameLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_groupDetailLabel = nullptr;
    KXLineSpacedLabel* m_detailContentLabel = nullptr;
    KXBaseButton* m_attentionBtn = nullptr;
};
