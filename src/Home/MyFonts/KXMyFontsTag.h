#pragma once
// One chip of the my-fonts tag bar: a 92 x 24 layer with a title, an optional
// 12 x 12 icon and a selected mark in its top right corner. A click toggles
// the state (0 off, anything else on) and then calls the action with the
// chip. The create-tag chip ("创建标签") toggles its stored state too, but its
// look never follows the state. Main thread only.

#include "Widgets/Base/KXBaseView.h"

#include <functional>

class QLabel;

class KXMyFontsTag : public KXBaseView {
    Q_OBJECT
  public:
    static const QString kCreateTitle;  // "创建标签"

    using Action = std::function<void(KXMyFontsTag*)>;
    KXMyFontsTag(const QString& title, Action action, QWidget* parent = nullptr);
    KXMyFontsTag(const QString& title, const QString& imageStr, Action action, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // Ignored by a chip made without a title.
    void setTitle(const QString& title);
    int state() const { return m_state; }
    void setState(int state);
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }

    QString imageStr() const { return m_imageStr; }
    // Keeps the layout without an icon when no image has the name.
    void setImageStr(const QString& name);
    QString alternateImageStr() const { return m_alternateImageStr; }
    void setAlternateImageStr(const QString& name) { m_alternateImageStr = name; }

    QColor backgroundNormalColor() const { return m_backgroundNormal; }
    void setBackgroundNormalColor(const QColor& colour);
    void setBackgroundHighlightColor(const QColor& colour) { m_backgroundHighlight = colour; }
    QColor borderNormalColor() const {
        return m_borderNormal.isValid() ? m_borderNormal : QColor(Qt::transparent);
    }
    void setBorderNormalColor(const QColor& colour) { m_borderNormal = colour; }
    void setBorderHighlightColor(const QColor& colour) { m_borderHighlight = colour; }
    QColor titleNormalColor() const { return m_titleNormal; }
    void setTitleNormalColor(const QColor& colour);
    void setTitleAlternateColor(const QColor& colour) { m_titleAlternate = colour; }
    QColor hoverBgColor() const { return m_hoverBg; }
    void setHoverBgColor(const QColor& colour) { m_hoverBg = colour; }
    void setCornerRadius(double radius);
    void setBorderWidth(double width);
    // The border colour painted now.
    QColor borderColor() const { return m_borderColour; }

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* imageView() const { return m_imageView; }                  // null until an icon is set
    QLabel* selectedImageView() const { return m_selectedImageView; }  // null until first shown
    bool isCreateChip() const { return m_title == kCreateTitle; }

    void initUI();
    // What a click does: toggles the state, then calls the action.
    void click();
    void mouseEntered();
    void mouseExited();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setTextColour(const QColor& colour);

    QString m_title;
    int m_state = 0;
    Action m_action;
    QString m_identifier;
    QString m_imageStr, m_alternateImageStr;
    QColor m_backgroundNormal, m_backgroundHighlight, m_borderNormal, m_borderHighlight;
    QColor m_titleNormal, m_titleAlternate, m_hoverBg, m_borderColour;
    double m_borderWidth = 0;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_selectedImageView = nullptr;
};
