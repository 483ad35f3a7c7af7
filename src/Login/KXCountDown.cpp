/*
 * Runs a button's count-down as a step that books itself again: start packs the state into a
 * shared Run, and fire shows the title, lowers the count and schedules the next firing until it
 * reaches 0.
 */
#include "Login/KXCountDown.h"

#include "Login/KXLoginScheduler.h"

#include <QPointer>
#include <QWidget>
#include <memory>

QString KXCountDown::titleFor(const QString& finalTitle, int secondsLeft) {
    // Base 10, width 2, filled with '0': 5 gives "05", while 120 keeps its three digits.
    return QStringLiteral("%1(%2s)").arg(finalTitle).arg(secondsLeft, 2, 10, QChar('0'));
}

namespace {

struct Run {
    QPointer<QWidget> button;
    int left = 0;
    QString finalTitle;
    std::function<void(const QString&)> setTitle;
};

void fire(const std::shared_ptr<Run>& run) {
    if (!run->button) return;
    if (run->left > 0) {
        run->setTitle(KXCountDown::titleFor(run->finalTitle, run->left));
        run->button->setEnabled(false);
        --run->left;
        // The captured pointer keeps the Run alive between firings.
        KXLoginScheduler::current().after(run->button, 1000, [run] { fire(run); });
        return;
    }
    run->setTitle(run->finalTitle);
    run->button->setEnabled(true);
}

}  // namespace

void KXCountDown::start(QWidget* button, int seconds, const QString& finalTitle,
                        std::function<void(const QString&)> setTitle) {
    if (!button || !setTitle) return;
    auto run = std::make_shared<Run>(Run{button, seconds, finalTitle, std::move(setTitle)});
    fire(run);
}
