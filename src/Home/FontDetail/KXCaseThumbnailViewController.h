#pragma once
// The content of the floating case-thumbnail window: one showcase picture of a
// font (picked at random from the catalogue's "show_img" list) with a close
// button and a see-all button. When the picture arrives the window takes its
// height and is placed beside the main window at the height of the mouse.
//
// The information comes in the platform's screen coordinates: origin at the
// bottom left of the main screen, y growing upwards ("{{x, y}, {w, h}}" for
// the main window's frame, "{x, y}" for the mouse). placement() works in those
// coordinates; the window converts once when it moves. Main thread only.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

class KXCaseThumbnailViewController : public QWidget, public KXBaseviewDelegate, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr int kWidth = 300;

    explicit KXCaseThumbnailViewController(QWidget* parent = nullptr);
    ~KXCaseThumbnailViewController() override;

    QVariantMap info() const { return m_info; }
    // Picks and loads a picture; when it arrives the window is sized and placed.
    void setInfo(const QVariantMap& info);
    void setIsClose(std::function<void(bool)> block) { m_isClose = std::move(block); }
    void setMainKeyWindow(QWidget* window) { m_mainKeyWindow = window; }
    QWidget* mainKeyWindow() const { return m_mainKeyWindow.data(); }
    double windowHeight() const { return m_windowHeight; }
    int imgCount() const { return m_imgCount; }
    QString chosenUrl() const { return m_chosenUrl; }

    // Adds one picture's height and places the window.
    void refreshWindowheightWithImageHeight(double height);
    void seeAllBtnClick();
    void closeBtnClick();

    KXBaseView* bgview() const { return m_bgview; }
    QPushButton* closeBtn() const { return m_closeBtn; }
    KXBaseButton* seeAllBtn() const { return m_seeAllBtn; }
    QLabel* pictureView() const { return m_pictureView; }

    // The information for a main window and a catalogue "show_img" text, with
    // the mouse where it is now.
    static QVariantMap infoFor(const QWidget* mainWindow, const QString& showImg);

    // Where the thumbnail goes, and where the main window moves to make room
    // (none: it stays), in bottom-left screen coordinates.
    struct Placement {
        QRectF frame;
        std::optional<QRectF> mainWindowFrame;
    };
    static Placement placement(const QRectF& mainFrame, const QPointF& mouse, double windowHeight,
                               double imageHeight, const QRectF& keyWindowFrame, const QRectF& screenFrame);
    // The platform's text forms of a rectangle and a point; zero when unreadable.
    static QRectF rectFromString(const QString& text);
    static QPointF pointFromString(const QString& text);
    static QString stringFromRect(const QRectF& rect);
    static QString stringFromPoint(const QPointF& point);
    // Between Qt's top-left screen coordinates and bottom-left ones over a main screen of this height.
    static QRectF flipped(const QRectF& rect, double screenHeight);

    // KXBaseviewDelegate
    void KXBaseviewmouseEntered(QEvent* event, KXBaseView* obj) override;
    void KXBaseviewmouseExited(QEvent* event, KXBaseView* obj) override;
    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    void styleSeeAll(const QColor& colour);
    void layoutPicture(int height);

    QVariantMap m_info;
    std::function<void(bool)> m_isClose;
    QPointer<QWidget> m_mainKeyWindow;
    double m_windowHeight = 0;
    int m_imgCount = 0;
    QString m_chosenUrl;

    KXBaseView* m_bgview = nullptr;
    QPushButton* m_closeBtn = nullptr;
    KXBaseButton* m_seeAllBtn = nullptr;
    QLabel* m_pictureView = nullptr;
    QPushButton* m_pictureButton = nullptr;
};
