#pragma once
// The row of five weight buttons (grades 1, 3, 5, 7 and 8) of the weight
// group. Button i carries the id of the group's tag i and its "tips" as the
// weight's name; the buttons the process-wide selection lists are on.

#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include "Home/Filter/KXFilterTagButton.h"

// A click on a weight: the group, the weight's id and its name (empty when none).
struct KXFilterWeightEvent {
    QString group;
    QString weightId;
    QString weightName;
};

class KXFilterFontWeighCellDelegate {
  public:
    virtual ~KXFilterFontWeighCellDelegate() = default;
    virtual void KXFilterFontWeighCellBtnClick(const KXFilterWeightEvent& event) = 0;
};

class KXFilterFontWeighCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXFilterFontWeighCell(QWidget* parent = nullptr);

    KXFilterTagButton* fontweightBtn1() const { return m_fontweightBtn1; }
    KXFilterTagButton* fontweightBtn3() const { return m_fontweightBtn3; }
    KXFilterTagButton* fontweightBtn5() const { return m_fontweightBtn5; }
    KXFilterTagButton* fontweightBtn7() const { return m_fontweightBtn7; }
    KXFilterTagButton* fontweightBtn8() const { return m_fontweightBtn8; }
    // The five buttons, grades 1, 3, 5, 7, 8 (filled by setDataA).
    QList<KXFilterTagButton*> buttonA() const { return m_buttonA; }

    QString classStr() const { return m_classStr; }
    void setClassStr(const QString& group) { m_classStr = group; }
    QString classKey() const { return m_classKey; }
    void setClassKey(const QString& kind) { m_classKey = kind; }
    KXFilterFontWeighCellDelegate* delegate() const { return m_delegate; }
    void setDelegate(KXFilterFontWeighCellDelegate* delegate) { m_delegate = delegate; }
    QVariantList dataA() const { return m_dataA; }
    // Keeps the weight tags and lays the buttons out.
    void setDataA(const QVariantList& tags);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void weightBtnClick(KXFilterTagButton* button);
    void place();

    QPointer<KXFilterTagButton> m_fontweightBtn1, m_fontweightBtn3, m_fontweightBtn5, m_fontweightBtn7,
        m_fontweightBtn8;
    QList<KXFilterTagButton*> m_buttonA;
    QList<KXFilterTagButton*> m_all;
    QVariantList m_dataA;
    QString m_classStr;
    QString m_classKey;
    KXFilterFontWeighCellDelegate* m_delegate = nullptr;
};

// A row of four buttons for one group; nothing of the program fills it.
class KXFilterViewCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXFilterViewCell(QWidget* parent = nullptr);
    QWidget* firstButton() const { return m_buttons.value(0); }
    QWidget* secButton() const { return m_buttons.value(1); }
    QWidget* threeButton() const { return m_buttons.value(2); }
    QWidget* fourButton() const { return m_buttons.value(3); }
    QString classStr() const { return m_classStr; }
    void setClassStr(const QString& group) { m_classStr = group; }
    QVariantList dataA() const { return m_dataA; }
    void setDataA(const QVariantList& tags) { m_dataA = tags; }

  private:
    QList<QWidget*> m_buttons;
    QString m_classStr;
    QVariantList m_dataA;
};
