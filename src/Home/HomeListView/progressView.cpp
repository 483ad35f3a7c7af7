/*
 * Records the percent first and then widens the bar, skipping the second step while bar or parent
 * is missing.
 */
#include "Home/HomeListView/progressView.h"

progressView::progressView(QWidget* parent) : QWidget(parent) {
    setupUI();
}

void progressView::setPercent(float percent) {
    m_percent = percent;
    if (!m_progressLayer || !parentWidget()) return;
    const QRect bar = m_progressLayer->geometry();
    m_progressLayer->setGeometry(bar.x(), bar.y(), parentWidget()->width(), bar.height());
}
