#pragma once
// The overlay that takes over the previous client's data (KXDataMover) over
// the main window: it copies the old fonts on a worker thread with the bar
// following the files done, then signs the old account in once and removes
// itself in every outcome. Files that could not be read are skipped and named
// in a short message.
//
// The main window calls, as its view comes on screen:
//   KXDataMoveView::moveData(contentView);   // at most once per machine
//
// A successful sign-in is announced on "homeNotificationCenter" with
// {"loginMessage": the answer's quorvel_data}, as the account login does.

#include "Widgets/Base/KXBaseView.h"

class KXUpdateProgressTrack;
class QLabel;

class KXDataMoveView : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr int kFullBar = 220;

    // Runs the check (KXDataMover::moveDataCheck) and, when it holds, lays a new
    // overlay over host (pinned edges) and returns it; otherwise null.
    static KXDataMoveView* moveData(QWidget* host);

    // Builds the look and starts the migration at once.
    explicit KXDataMoveView(QWidget* parent = nullptr);

    KXBaseView* centerBg() const { return m_centerBg; }
    KXUpdateProgressTrack* progressBg() const { return m_progressBg; }
    int progressWidth() const;

    void setUPUI();
    void setUPMover();

  Q_SIGNALS:
    // The fonts are copied; skipped lists the old files that could not be read.
    void fontsMoved(const QStringList& skipped);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void signIn(const QString& name, const QString& password);
    void removeFromSuperview();

    KXBaseView* m_centerBg = nullptr;
    QLabel* m_titleLabel = nullptr;
    KXUpdateProgressTrack* m_progressBg = nullptr;
};
