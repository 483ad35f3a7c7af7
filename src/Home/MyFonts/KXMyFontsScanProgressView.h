#pragma once
// A thin bar on the line under My fonts' tag bar that fills as the launch
// scan of this machine's fonts goes on (thousands of new fonts take a while);
// hidden while no scan runs. It tells its page when a scan has ended: the
// local section then has new rows.
//
// Threads: main thread only.

#include <QWidget>

class KXMyFontsScanProgressView : public QWidget {
    Q_OBJECT
  public:
    explicit KXMyFontsScanProgressView(QWidget* parent = nullptr);
    ~KXMyFontsScanProgressView() override;

    // 0 to 1 while a scan runs.
    double fraction() const { return m_fraction; }

  Q_SIGNALS:
    void scanEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showProgress();

    bool m_running = false;
    double m_fraction = 0;
};
