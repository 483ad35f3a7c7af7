/*
 * Shows one upload row and carries its tick back to the model. setModel keeps the model and fills
 * the widgets from it; progress above 0 shows the line and the spinner, otherwise both are hidden.
 * layoutViews works from the current size and the kept model's progress, so it runs on resize and
 * for each model set with progress.
 */
#include "Home/Upload/KXFontUpLoadCell.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Loading/KXSpinningImageView.h"

#include <QLabel>
#include <numbers>

namespace {

constexpr int kInset = 5;
constexpr int kLineHeight = 2;

QWidget* colourView(QWidget* parent, const char* colour) {
    auto* view = new QWidget(parent);
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(colour)));
    return view;
}

}  // namespace

KXFontUpLoadCell::KXFontUpLoadCell(QWidget* parent) : QWidget(parent) {
    resize(200, kHeight);
    m_progressBg = colourView(this, "#EBEBEB");
    m_progressLine = colourView(this, "#FFE02B");
    m_progressLine->hide();

    m_checkBox = new KXBaseButton(this);
    m_checkBox->setCheckable(true);
    m_checkBox->setImage(KXImages::pixmap(QStringLiteral("addTagcheckBox"), QSize(12, 12)));
    m_checkBox->setAlternateImage(KXImages::pixmap(QStringLiteral("addTagcheckBoxSelect"), QSize(12, 12)));
    m_checkBox->setFixedSize(12, 12);
    connect(m_checkBox, &QAbstractButton::clicked, this, [this] { checkBtnClick(); });

    m_title = new KXLabel(this);
    QFont font = m_title->font();
    font = systemFontOfSize(13);
    m_title->setFont(font);
    m_title->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);

    m_spinner = new KXSpinningImageView(this);
    m_spinner->setFixedSize(15, 15);
    m_spinner->hide();
    // Places the children before any resize event arrives. It comes last because layoutViews
    // touches all of them.
    layoutViews();
}

void KXFontUpLoadCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void KXFontUpLoadCell::layoutViews() {
    const int w = width();
    const int bottom = height();
    m_progressBg->setGeometry(kInset, bottom - kLineHeight, std::max(0, w - 2 * kInset), kLineHeight);
    m_checkBox->move(kInset, bottom - 7 - 12);
    m_title->setGeometry(kInset + 12 + 8, bottom - 5 - 20, 300, 20);
    m_spinner->move(w - kInset - 15, bottom - 3 - 15);
    // No model is set yet during construction. The fill is a share of the track, capped at full: a
    // row 200 wide has a track of 190, so progress 0.5 draws 95 and 1.3 draws 190.
    if (m_model && m_model->progress > 0)
        m_progressLine->setGeometry(kInset, bottom - kLineHeight,
                                    int(m_progressBg->width() * std::min(1.0, m_model->progress)),
                                    kLineHeight);
}

void KXFontUpLoadCell::setModel(const KXFontUpLoadCellModelRef& model) {
    if (!model) return;
    m_model = model;
    m_title->setText(model->fontname);
    m_checkBox->setChecked(model->isSelected);
    // The cell does not watch the model, so new progress needs another setModel to show the
    // spinner or hide it. A progress of 1 still spins.
    if (model->progress > 0) {
        m_progressLine->show();
        layoutViews();
        starRotationAnimation();
    } else {
        // The line keeps its last width but a row shown afresh carries none.
        m_progressLine->hide();
        stopAllAnimations();
    }
}

void KXFontUpLoadCell::starRotationAnimation() {
    m_spinner->show();
    // Repeated setModel calls during one upload leave a running spin alone instead of restarting
    // it.
    if (m_spinner->isSpinning()) return;
    m_spinner->setImage(KXImages::pixmap(QStringLiteral("uploadingloop"), QSize(15, 15)));
    m_spinner->startSpin(std::numbers::pi, 400, 10000);
}

void KXFontUpLoadCell::stopAllAnimations() {
    m_spinner->stopSpin();
    m_spinner->hide();
    m_spinner->setImage(QPixmap());
}

void KXFontUpLoadCell::checkBtnClick() {
    if (!m_delegate || !m_model) return;
    // The box has already toggled when clicked arrives, so isChecked is the new state. It is
    // stored first so that the delegate can read it from the model.
    m_model->isSelected = m_checkBox->isChecked();
    m_delegate->KXFontUpLoadCellBtnClick(m_model->fontid);
}
