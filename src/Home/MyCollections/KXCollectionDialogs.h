#pragma once
// The dialogs of one's own collections, each laid by its opener over a page
// (pinned to all four edges) and removing itself when done: create or rename
// a collection, delete or unfollow one, and share one. They report through
// GroupBlock and the HUD. Main thread only.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QVariantMap>
#include <functional>

class QLabel;
class QLineEdit;

// The dimmed overlay with its white box in the middle.
class KXCollectionDialog : public KXBaseView {
    Q_OBJECT
  public:
    using Block = std::function<void(const QVariantMap& result)>;

    QWidget* centerBgView() const { return m_centerBgView; }
    // Takes the dialog out of its page.
    void removeDialog();

  protected:
    KXCollectionDialog(QWidget* parent, QSize boxSize, const QColor& shadow, QPoint shadowOffset,
                       double blur);
    static KXBaseButton* makeButton(QWidget* parent, const QString& name, const QString& title);
    // The HUD over the dialog's window (the application's front window).
    void hud(int type, const QString& message);

    QWidget* m_centerBgView = nullptr;
};

// Names a new collection (groupid empty or not above 0) or renames one.
class KXFontGroupCreate : public KXCollectionDialog, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXFontGroupCreate(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // The current name: fills the field and heads the dialog "分组重命名".
    void setTitle(const QString& title);
    QString groupid() const { return m_groupid; }
    void setGroupid(const QString& groupid) { m_groupid = groupid; }
    // After a success: {"id", "tag_name"} for a creation, {"tag_name"} for a rename.
    Block GroupBlock;

    QLabel* titleLabel() const { return m_titleLabel; }
    QLineEdit* showTF() const { return m_showTF; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }

    void sureClick() { creatGroup(); }
    void cancelClick() { removeDialog(); }
    // Every edit of the name: a longer name is cut to the limit with a warning.
    void controlTextDidChange();
    // Return in the field: true when it was consumed.
    bool insertNewline();
    void creatGroup();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString m_title;
    QString m_groupid;
    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_showTF = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
};

// Deletes one of the user's collections (groupID), or unfollows one when
// info {"title", "content", "id"} is given (info wins).
class KXDeleteGroupView : public KXCollectionDialog {
    Q_OBJECT
  public:
    explicit KXDeleteGroupView(QWidget* parent = nullptr);

    QString groupID() const { return m_groupID; }
    void setGroupID(const QString& id) { m_groupID = id; }
    QVariantMap info() const { return m_info; }
    void setInfo(const QVariantMap& info);
    bool unfollows() const { return !m_info.isEmpty(); }
    // After a successful delete, with an empty dictionary.
    Block GroupBlock;

    QLabel* showLabel() const { return m_showLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }

    void cancelBtnClick() { removeDialog(); }
    void sureBtnClick();

  private:
    QString m_groupID;
    QVariantMap m_info;
    bool m_sending = false;
    QLabel* m_showLabel = nullptr;
    QLabel* m_contentLabel = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
};

// Opens the service's share page of a collection for one target; stays open.
class KXShareCollectionGroupView : public KXCollectionDialog {
    Q_OBJECT
  public:
    explicit KXShareCollectionGroupView(QWidget* parent = nullptr);

    QString groupID() const { return m_groupID; }
    void setGroupID(const QString& id) { m_groupID = id; }

    // The share buttons; each carries its target as objectName ("direct").
    QList<KXBaseButton*> shareButtons() const { return m_shareButtons; }
    void shareBtnClick(KXBaseButton* button);
    void closeBtnClick() { removeDialog(); }

  private:
    QString m_groupID;
    QList<KXBaseButton*> m_shareButtons;
};
