#pragma once
// The new-version prompt: a card over a dimmed view with the version, the
// release notes, "立即更新" and "稍后提醒". A page that offers it sets the
// version, then the content, and lays it over its own view (pinned edges);
// every action removes it.
//
// "立即更新": a package already on disk is used at once (an unpacked program
// is installed and relaunched; a downloaded package is handed to the desktop
// and the prompt's window closes); otherwise "updateappnoti" is posted with
// userInfo {"content", "version"}, on which the main window opens the update
// window.

#include "Widgets/Base/KXBaseView.h"

class KXBaseButton;
class KXOutlineButton;
class QLabel;
class QScrollArea;

inline const QString KXUpdateAppNotification = QStringLiteral("updateappnoti");

class KXUPDateAPPView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXUPDateAPPView(QWidget* parent = nullptr);

    QString version() const { return m_version; }
    void setVersion(const QString& version);
    QString content() const { return m_content; }
    // Shows "版本号：V" and the version set before, and the text.
    void setContent(const QString& content);

    QLabel* versionLabel() const { return m_versionLabel; }
    QLabel* textInfoView() const { return m_textInfoView; }
    QScrollArea* scroview() const { return m_scroview; }
    KXBaseView* centerBg() const { return m_centerBg; }
    KXOutlineButton* updateBtn() const { return m_updateBtn; }
    KXOutlineButton* nextRemind() const { return m_nextRemind; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }

    void setUPUI();
    void updateClick();
    void nextRemindClick();
    void closeBtnClick();

  private:
    void removeFromSuperview();

    QString m_version;
    QString m_content;
    KXBaseView* m_centerBg = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QScrollArea* m_scroview = nullptr;
    QLabel* m_textInfoView = nullptr;
    KXOutlineButton* m_updateBtn = nullptr;
    KXOutlineButton* m_nextRemind = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
};
