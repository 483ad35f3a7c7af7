#pragma once
// The row of the upload queue: a tick box, the font's name, a thin progress
// line along the bottom and a spinner while the font uploads. Rows are reused
// for other models; each setModel shows the title and tick box again and
// starts or stops the spinner by the model's progress.

#include "Home/Upload/KXFontUpLoadCellModel.h"

#include <QPointer>
#include <QWidget>

class KXBaseButton;
class KXSpinningImageView;
class QLabel;

class KXFontUpLoadCellDelegate {
  public:
    virtual ~KXFontUpLoadCellDelegate() = default;
    virtual void KXFontUpLoadCellBtnClick(int fontid) = 0;
};

class KXFontUpLoadCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "uploadcellID";
    static constexpr int kHeight = 50;

    explicit KXFontUpLoadCell(QWidget* parent = nullptr);

    // A null model changes nothing.
    void setModel(const KXFontUpLoadCellModelRef& model);
    KXFontUpLoadCellModelRef model() const { return m_model; }
    void setDelegate(KXFontUpLoadCellDelegate* delegate) { m_delegate = delegate; }

    void starRotationAnimation();
    void stopAllAnimations();
    void checkBtnClick();

    KXBaseButton* checkBox() const { return m_checkBox; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* progressBackground() const { return m_progressBg; }
    QWidget* progressLine() const { return m_progressLine; }
    KXSpinningImageView* spinner() const { return m_spinner; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutViews();

    KXFontUpLoadCellModelRef m_model;
    KXFontUpLoadCellDelegate* m_delegate = nullptr;
    KXBaseButton* m_checkBox;
    QLabel* m_title;
    QWidget* m_progressBg;
    QWidget* m_progressLine;
    KXSpinningImageView* m_spinner;
};
