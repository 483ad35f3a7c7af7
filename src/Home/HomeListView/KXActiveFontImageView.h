#pragma once
// The activation toggle of a font row: a switch-like track with a white knob
// and two overlays (the active or succeeded look, the loading look), driven by
// one state number: 0 inactive, 1 active, 2 loading, 3 succeeded (owners show
// 1 again 0.3 s later). Image set 0 is the catalogue row's (24 x 12), set 1 the
// my-fonts row's (14 x 10). The toggle keeps no state number of its own: only
// the images and flags the last state left. Main thread only.

#include <QLabel>
#include <QPixmap>

class KXActiveFontImageView : public QLabel {
    Q_OBJECT
  public:
    explicit KXActiveFontImageView(QWidget* parent = nullptr);
    static KXActiveFontImageView* initWithFrame(const QRect& frame, QWidget* parent = nullptr);

    // 0 or 1; any other value acts as 1.
    void setListType(quint64 listType);
    quint64 listType() const { return m_listType; }
    // 0 inactive, 1 active, 2 loading, 3 succeeded; other values are ignored.
    void setActiveImageType(quint64 type);

    // True in the loading state only; owners read it to tell "loading".
    bool animates() const { return m_animates; }
    // The track image's name.
    QString trackImageName() const { return m_trackName; }

    QWidget* roundRectView() const { return m_knob; }
    QLabel* succeedImageView() const { return m_succeed; }
    QLabel* loadingImageView() const { return m_loading; }
    // The overlay image names last set ("" for none).
    QString succeedImageName() const { return m_succeedName; }
    QString loadingImageName() const { return m_loadingName; }
    bool succeedAnimating() const;
    bool loadingAnimating() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setTrack(const QString& name);
    void placeKnob(bool active);
    void setOverlay(QLabel* overlay, QString& stored, const QString& name, bool animate);
    void stopOverlay(QLabel* overlay);
    void hideOverlay(QLabel* overlay);
    // The plain switch: the knob at its side, no success picture over it.
    void showKnob(bool active);

    quint64 m_listType = 0;
    bool m_knobActive = false;
    bool m_animates = false;
    QString m_trackName;
    QPixmap m_track;
    QWidget* m_knob;
    QLabel* m_succeed;
    QLabel* m_loading;
    QString m_succeedName;
    QString m_loadingName;
};
