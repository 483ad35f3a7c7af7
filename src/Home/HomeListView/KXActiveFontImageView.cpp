/*
 * Draws a switch from a painted track, a knob child and two overlay labels, and turns a state
 * number into which of them show. setActiveImageType picks the image names for the current list
 * type, then changes track, knob and overlays together. The list type only selects names and knob
 * geometry, so it has to be set before the state. Stored image names let a repeated state skip
 * loading its pictures again.
 */
#include "Home/HomeListView/KXActiveFontImageView.h"

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QMovie>
#include <QPainter>

namespace {

// The knob: a white circle (a square whose corner radius is half its width).
class KnobView : public QWidget {
  public:
    explicit KnobView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const qreal r = width() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

struct ImageSet {
    QString inactive, active, loading, succeeded;
};

ImageSet imageSet(quint64 listType) {
    KXThemeManager& t = KXThemeManager::themeManager();
    if (listType == 0)
        return {t.myfontListNonactivedBtnImg(), t.myfontListActivedBtnImg(), t.myfontListActivedLoadingImg(),
                t.myfontListActivedLoadSucceedImg()};
    return {t.fontLibraryListNonactivedBtnImg(), t.fontLibraryListActivedBtnImg(),
            t.fontLibraryListActivedLoadingImg(), t.fontLibraryListActivedLoadSucceedImg()};
}

const QString kSucceedStill = QStringLiteral("succeedActiveImageView");

}  // namespace

KXActiveFontImageView::KXActiveFontImageView(QWidget* parent) : QLabel(parent) {
    // Siblings stack in creation order, so both overlays lie above the knob and the loading look
    // above the success look.
    m_knob = new KnobView(this);
    m_succeed = new KXLabel(this);
    m_succeed->setScaledContents(true);
    m_succeed->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_succeed->hide();
    m_loading = new KXLabel(this);
    m_loading->setScaledContents(true);
    m_loading->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_loading->hide();
    setTrack(KXThemeManager::themeManager().myfontListNonactivedBtnImg());
    placeKnob(false);
    setOverlay(m_succeed, m_succeedName, kSucceedStill, false);
    // setOverlay ends by showing the label, so the still picture is loaded ahead and then hidden
    // again for the inactive look.
    m_succeed->hide();
}

KXActiveFontImageView* KXActiveFontImageView::initWithFrame(const QRect& frame, QWidget* parent) {
    auto* view = new KXActiveFontImageView(parent);
    view->setGeometry(frame);
    return view;
}

void KXActiveFontImageView::setListType(quint64 listType) {
    // Only the number changes here; the visible images follow at the next setActiveImageType.
    m_listType = listType == 0 ? 0 : 1;
}

void KXActiveFontImageView::setTrack(const QString& name) {
    // A track that came out null is tried again even under the same name.
    if (name == m_trackName && !m_track.isNull()) return;
    m_trackName = name;
    m_track = name.isEmpty() ? QPixmap() : KXImages::pixmap(name);
    update();
}

void KXActiveFontImageView::placeKnob(bool active) {
    m_knobActive = active;
    const int h = height();
    if (m_listType == 0) {
        // This set has one knob position, since its active state hides the knob. At height 12 the
        // side is 9, and 1.5 centres it before rounding.
        const qreal side = h - 3;
        m_knob->setGeometry(QRectF(3, 1.5, side, side).toRect());
    } else {
        const int side = std::max(0, h - 4);
        // At 14 by 10 the side is 6, so the knob sits at x 2 when inactive and at 14 - 6 - 2 = 6
        // when active.
        m_knob->setGeometry(active ? width() - side - 2 : 2, 2, side, side);
    }
}

void KXActiveFontImageView::stopOverlay(QLabel* overlay) {
    if (QMovie* movie = overlay->movie()) movie->stop();
}

void KXActiveFontImageView::hideOverlay(QLabel* overlay) {
    stopOverlay(overlay);
    overlay->hide();
}

void KXActiveFontImageView::showKnob(bool active) {
    placeKnob(active);
    m_knob->show();
    hideOverlay(m_succeed);
}

void KXActiveFontImageView::setOverlay(QLabel* overlay, QString& stored, const QString& name, bool animate) {
    overlay->setGeometry(rect());
    // The success overlay serves both a still and an animation, so a change of kind reloads it as
    // much as a change of name does.
    if (stored != name || (animate && !overlay->movie()) || (!animate && overlay->movie())) {
        stored = name;
        if (animate) {
            KXImages::showOn(overlay, name);
        } else {
            if (QMovie* old = overlay->movie()) {
                // QLabel does not own its movie, so it is detached first and deleted only if the
                // overlay is its parent.
                overlay->setMovie(nullptr);
                if (old->parent() == overlay) old->deleteLater();
            }
            overlay->setPixmap(name.isEmpty() ? QPixmap() : KXImages::pixmap(name, overlay->size()));
        }
    } else if (animate && overlay->movie()) {
        // The right movie is already loaded and hideOverlay may have stopped it, so it only needs
        // starting.
        overlay->movie()->start();
    }
    if (!animate) stopOverlay(overlay);
    overlay->show();
}

bool KXActiveFontImageView::succeedAnimating() const {
    return m_succeed->movie() && m_succeed->movie()->state() == QMovie::Running;
}

bool KXActiveFontImageView::loadingAnimating() const {
    return m_loading->movie() && m_loading->movie()->state() == QMovie::Running;
}

void KXActiveFontImageView::setActiveImageType(quint64 type) {
    // An unknown number returns before anything changes, animates() included.
    if (type > 3) return;
    const ImageSet set = imageSet(m_listType);
    m_animates = type == 2;
    switch (type) {
        case 0:
            setTrack(set.inactive);
            showKnob(false);
            hideOverlay(m_loading);
            break;
        case 1:
            setTrack(set.active);
            // Set 0 shows active as a still picture in place of the knob; set 1 moves the knob to
            // the right.
            if (m_listType == 0) {
                m_knob->hide();
                setOverlay(m_succeed, m_succeedName, kSucceedStill, false);
            } else {
                showKnob(true);
            }
            hideOverlay(m_loading);
            break;
        case 2:
            setTrack(set.inactive);
            m_knob->hide();
            hideOverlay(m_succeed);
            setOverlay(m_loading, m_loadingName, set.loading, true);
            break;
        case 3:
            setTrack(set.active);
            m_knob->hide();
            setOverlay(m_succeed, m_succeedName, set.succeeded, true);
            hideOverlay(m_loading);
            break;
    }
}

void KXActiveFontImageView::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    m_succeed->setGeometry(rect());
    m_loading->setGeometry(rect());
    // The knob returns to the side it last had, even while states 2 and 3 keep it hidden.
    placeKnob(m_knobActive);
}

void KXActiveFontImageView::paintEvent(QPaintEvent*) {
    // QLabel's own painting is not called, so text or a pixmap set on this label itself would not
    // appear.
    if (m_track.isNull() || width() < 1 || height() < 1) return;
    // Shrink to fit, never enlarge, centred.
    QSizeF size = m_track.deviceIndependentSize();
    // In a 24 by 12 toggle a 48 by 24 track shrinks to 24 by 12, while a 20 by 10 one keeps its
    // size and is drawn at 2, 1.
    if (size.width() > width() || size.height() > height())
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, m_track, QRectF(m_track.rect()));
}
