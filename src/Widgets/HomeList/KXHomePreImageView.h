#pragma once
// The picker of preset preview texts, laid over a whole list by its opener: a
// white panel near the bottom-left corner lists the texts; a click on one
// reports it, a click anywhere else reports the empty text (the fonts' own
// images). Either way the picker then removes itself.

#include <QList>
#include <QPoint>
#include <QStringList>

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

class KXHomePreImageViewDelegate {
  public:
    virtual ~KXHomePreImageViewDelegate() = default;
    virtual void textLabelClickWithText(const QString& text) = 0;
};

class KXHomePreImageView : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXHomePreImageView(QWidget* parent = nullptr);

    // The text in force; its entry is marked (none counts as empty).
    QString customStr() const { return m_customStr; }
    void setCustomStr(const QString& text) { m_customStr = text; }
    QStringList contentArray() const { return m_contentArray; }
    // Stores the texts and builds one entry per text.
    void setContentArray(const QStringList& texts);
    void setContentArray(const QVariantList& texts);

    KXHomePreImageViewDelegate* delegate() const { return m_pickerDelegate.get(); }
    void setDelegate(KXHomePreImageViewDelegate* delegate) { m_pickerDelegate = delegate; }

    // Where the panel stands: its left edge and its bottom's distance from the
    // picker's bottom edge ((20, 40) until set).
    QPoint touchPoint() const { return m_touchPoint; }
    void setTouchPoint(const QPoint& point);

    KXBaseView* bgview() const { return m_bgview; }
    QWidget* lineView2() const { return m_lineView2; }
    QList<KXBaseButton*> entries() const { return m_entries; }

    static QColor normalTitleColor() { return QColor::fromRgbF(0.6f, 0.6f, 0.6f); }
    static QColor markedTitleColor() { return QColor::fromRgbF(0.2f, 0.2f, 0.2f); }

    void KXBaseButtondMouseClick(KXBaseButton* button);
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void finish(const QString& text);

    QString m_customStr;
    QStringList m_contentArray;
    QPoint m_touchPoint{20, 40};
    KXBaseView* m_bgview;
    QWidget* m_lineView2;
    QList<KXBaseButton*> m_entries;
    KXWeakDelegate<KXHomePreImageViewDelegate> m_pickerDelegate;
};
