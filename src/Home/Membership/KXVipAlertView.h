#pragma once
// The membership card: a picture card over a dimmed cover naming the kind of
// membership, with the membership's rules as a short text. Three designs by the
// user type passed: enterprise and advertising accounts (16, 32, 64), personal
// and trial members (4, 8), teams (128, 256); any other type leaves the card
// unfilled. The close control removes it. Main thread only.

#include "Widgets/Base/KXBaseView.h"

#include <QColor>

class KXBaseButton;
class QLabel;

class KXVipAlertView : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr int kCardWidth = 300;
    static constexpr int kCardHeight = 400;
    // The distances the card has before a design sets its own.
    static constexpr int kTitleTop = 110;
    static constexpr int kInfoTop = 185;

    explicit KXVipAlertView(QWidget* parent = nullptr);

    // Fills the card for type (one user type bit value) with the rule text info.
    void showViewWithUserType(quint32 type, const QString& info);
    void cancelBtnClick();

    // The service sends "\r\n\r\n" escaped; the card shows real line breaks there.
    static QString unescapedRuleText(const QString& info);

    QWidget* card() const { return m_card; }
    QLabel* bgImge() const { return m_bgImge; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subTitleLabel() const { return m_subTitleLabel; }
    QLabel* infoText() const { return m_infoText; }
    QLabel* psLabel() const { return m_psLabel; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }
    int titleLabelTop() const { return m_titleLabelTop; }
    int infoTextTop() const { return m_infoTextTop; }
    QString bgImageName() const { return m_bgImageName; }
    // The rule text as shown (plain), whether it is styled, and its colour.
    QString infoPlainText() const { return m_infoPlain; }
    bool infoIsAttributed() const { return m_infoAttributed; }
    QColor infoColor() const { return m_infoColor; }
    QColor titleColor() const { return m_titleColor; }
    QColor psColor() const { return m_psColor; }

  private:
    void setUPUI();
    void setBackground(const QString& name);
    void setInfo(const QString& text, const QColor& colour);
    void setTitleTop(int top);
    void setInfoTop(int top);
    static void setColor(QLabel* label, const QColor& colour);

    KXBaseView* m_card = nullptr;
    QLabel* m_bgImge = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subTitleLabel = nullptr;
    QLabel* m_infoText = nullptr;
    QLabel* m_psLabel = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
    int m_titleLabelTop = kTitleTop;
    int m_infoTextTop = kInfoTop;
    QString m_bgImageName;
    QString m_infoPlain;
    bool m_infoAttributed = false;
    QColor m_infoColor{120, 120, 120};
    QColor m_titleColor{255, 214, 188};
    QColor m_psColor{255, 214, 188};
};
