/*
 * Shows one showcase picture and moves its top-level window next to the main window once the
 * picture is there. setInfo() picks a URL and starts the load; on success the callback computes
 * the height, refreshWindowheightWithImageHeight() places and shows the window, and
 * layoutPicture() sizes the picture. The main window and the see-all callback should be set before
 * the picture arrives or is clicked, as they are read only then. Geometry is computed with y
 * growing upwards and converted by flipped() at the edges to Qt.
 */
#include "Home/FontDetail/KXCaseThumbnailViewController.h"

#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

namespace {

const QColor kSeeAllNormal(186, 186, 186);
const QColor kSeeAllHover(105, 105, 105);

// Collects the numbers in order and skips braces, commas and blanks: "{{-5, 12.5}, {3e2, 40}}"
// gives -5, 12.5, 300 and 40.
QList<double> numbersIn(const QString& text) {
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> out;
    for (auto it = number.globalMatch(text); it.hasNext();) out << it.next().captured().toDouble();
    return out;
}

// Zero when there is no screen; flipped() then merely mirrors about y = 0.
double mainScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

QRectF mainScreenFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->geometry()) : QRectF();
}

}  // namespace

KXCaseThumbnailViewController::KXCaseThumbnailViewController(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    m_bgview = new KXBaseView(this);
    m_bgview->setLayerBackgroundColor(Qt::white);
    m_bgview->setLayerCornerRadius(2);
    auto* shadow = new QGraphicsDropShadowEffect(m_bgview);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(15);
    m_bgview->setGraphicsEffect(shadow);
    Layout::pinEdges(m_bgview);

    m_seeAllBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("查看全部案例"), this, [this] { seeAllBtnClick(); });
    m_seeAllBtn->setParent(this);
    Layout::anchor(m_seeAllBtn).centerX().bottom(6).size(120, 20);

    m_closeBtn = new QPushButton(this);
    m_closeBtn->setFlat(true);
    m_closeBtn->setIcon(KXImages::icon(QStringLiteral("caseThumbnailClose")));
    m_closeBtn->setIconSize(QSize(16, 16));
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_closeBtn, &QPushButton::clicked, this, [this] { closeBtnClick(); });
    Layout::anchor(m_closeBtn).top(14).right(4).size(18, 18);

    // The view loaded: delegates, the see-all look, the close button hidden.
    m_bgview->setDelegate(this);
    m_seeAllBtn->setDelegate(this);
    styleSeeAll(kSeeAllNormal);
    m_closeBtn->hide();
}

KXCaseThumbnailViewController::~KXCaseThumbnailViewController() = default;

void KXCaseThumbnailViewController::styleSeeAll(const QColor& colour) {
    m_seeAllBtn->setNormalColor(colour);
    m_seeAllBtn->setTitleColor(colour, 10);
}

void KXCaseThumbnailViewController::setInfo(const QVariantMap& info) {
    m_info = info;
    QStringList urls;
    if (info.contains(QStringLiteral("show_img"))) {
        // The field holds JSON text. Anything that does not parse to a list counts as empty, and
        // entries that are not strings or are blank are dropped.
        const QVariant parsed =
            KXHomeListTableCellView::jsonstrToDicWithJStr(info.value(QStringLiteral("show_img")).toString());
        for (const QVariant& v : parsed.toList())
            if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) urls << v.toString();
    }
    // Heights are added up in refreshWindowheightWithImageHeight(), so they start again here;
    // otherwise pictures of 200 and then 150 would give a window for 350.
    m_imgCount = 0;
    m_windowHeight = 0;
    if (urls.isEmpty()) return;  // nothing is shown
    // bounded(n) yields 0 to n - 1, so each index is valid.
    m_chosenUrl = urls.size() >= 2 ? urls[QRandomGenerator::global()->bounded(urls.size())] : urls.first();

    // View and button are made for the first picture and reused by later ones.
    if (!m_pictureView) {
        m_pictureView = new KXLabel(this);
        m_pictureView->setScaledContents(true);
        m_pictureView->setGeometry(0, 0, kWidth, 100);
        // A new child is stacked on top of its siblings and would cover the close button.
        m_pictureView->stackUnder(m_closeBtn);
        // The whole picture means "see all".
        m_pictureButton = new QPushButton(m_pictureView);
        m_pictureButton->setFlat(true);
        m_pictureButton->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; }"));
        connect(m_pictureButton, &QPushButton::clicked, this, [this] { seeAllBtnClick(); });
        Layout::pinEdges(m_pictureButton);
    }
    m_pictureView->clear();
    // The height stays 0 until the new picture's shape is known.
    layoutPicture(0);
    m_pictureView->show();
    // As wide as the window, its height following its shape.
    KXShownPicture::load(
        m_pictureView, QUrl(m_chosenUrl), QSize(kWidth, ImageLoader::kMaxDecodedSide),
        KXShownPicture::Shape::Stretch, QPixmap(), [this](const QPixmap& image, ImageLoader::Result result) {
            // A failed load ends here, before the window is moved or shown. The width test also
            // protects the division below.
            if (result != ImageLoader::Result::Loaded || image.isNull() || image.width() <= 0) return;
            const double h = KXShownPicture::followingShape(kWidth, double(image.height()) / image.width());
            refreshWindowheightWithImageHeight(h);
            layoutPicture(int(std::lround(h)));
        });
}

void KXCaseThumbnailViewController::layoutPicture(int height) {
    Layout::anchor(m_pictureView).centerX().top(10).size(kWidth, height);
}

// R is the main window, P the mouse, x the height of the picture just added, W the main window's
// current frame and S the screen. Example: S is 1440 wide, R is (300, 100, 1000, 700), P.y is 500
// and both heights are 200. X starts at 1300, but 1300 + 300 passes 1440, so X becomes 1120 and
// the main window goes to x = 120. Y is max(100, 300) = 300, and the frame is (1120, 300, 300,
// 240).
KXCaseThumbnailViewController::Placement KXCaseThumbnailViewController::placement(
    const QRectF& R, const QPointF& P, double windowHeight, double x, const QRectF& W, const QRectF& S) {
    Placement out;
    double X = R.x() + R.width();
    const double screenRight = S.x() + S.width();
    if (X + kWidth > screenRight) {
        // No room on the right: the main window steps left, the thumbnail keeps 20 from the edge.
        X = screenRight - kWidth - 20;
        out.mainWindowFrame = QRectF(X - R.width(), W.y(), R.width(), R.height());
    }
    double Y = std::max(R.y(), P.y() - windowHeight);
    // Keeps the picture's height below the main window's top edge: with that edge at 800, a
    // picture of 200 and Y = 850, Y drops to 600.
    if (Y + x > R.y() + R.height()) Y = R.y() + R.height() - x;
    // The extra 40 holds the 10 above the picture and the see-all button below it, which is 20
    // high and 6 from the bottom.
    out.frame = QRectF(X, Y, kWidth, windowHeight + 40);
    return out;
}

void KXCaseThumbnailViewController::refreshWindowheightWithImageHeight(double x) {
    m_imgCount += 1;
    m_windowHeight += x;
    const double screenHeight = mainScreenHeight();
    const QRectF R = rectFromString(m_info.value(QStringLiteral("mainWindowFrame")).toString());
    const QPointF P = pointFromString(m_info.value(QStringLiteral("mousepoint")).toString());
    const QRectF W =
        m_mainKeyWindow ? flipped(QRectF(m_mainKeyWindow->frameGeometry()), screenHeight) : QRectF();
    const QRectF S = flipped(mainScreenFrame(), screenHeight);
    const Placement p = placement(R, P, m_windowHeight, x, W, S);
    // Without a main window the thumbnail is still placed from the frame stored in the
    // information; only the move is skipped.
    if (p.mainWindowFrame && m_mainKeyWindow)
        m_mainKeyWindow->setGeometry(flipped(*p.mainWindowFrame, screenHeight).toRect());
    QWidget* w = window();
    w->setGeometry(flipped(p.frame, screenHeight).toRect());
    // Showing comes after setGeometry(), so the window appears at its final place. If it is
    // already visible it is only moved.
    if (!w->isVisible()) {
        w->show();
        w->raise();
    }
}

// The callback runs before the window hides. closeBtnClick() hides without calling it, which lets
// the owner tell "see all" from a plain close.
void KXCaseThumbnailViewController::seeAllBtnClick() {
    if (m_isClose) m_isClose(true);
    window()->hide();
}

void KXCaseThumbnailViewController::closeBtnClick() {
    window()->hide();
}

void KXCaseThumbnailViewController::KXBaseviewmouseEntered(QEvent*, KXBaseView*) {
    m_closeBtn->show();
    m_closeBtn->raise();
}

void KXCaseThumbnailViewController::KXBaseviewmouseExited(QEvent*, KXBaseView*) {
    m_closeBtn->hide();
}

void KXCaseThumbnailViewController::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_seeAllBtn) styleSeeAll(kSeeAllHover);
}

void KXCaseThumbnailViewController::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_seeAllBtn) styleSeeAll(kSeeAllNormal);
}

// Needs at least four numbers, in the order x, y, width, height; further ones are ignored.
QRectF KXCaseThumbnailViewController::rectFromString(const QString& text) {
    const QList<double> n = numbersIn(text);
    return n.size() >= 4 ? QRectF(n[0], n[1], n[2], n[3]) : QRectF();
}

QPointF KXCaseThumbnailViewController::pointFromString(const QString& text) {
    const QList<double> n = numbersIn(text);
    return n.size() >= 2 ? QPointF(n[0], n[1]) : QPointF();
}

QString KXCaseThumbnailViewController::stringFromRect(const QRectF& r) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString KXCaseThumbnailViewController::stringFromPoint(const QPointF& p) {
    return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y());
}

// On a screen 900 high, y = 100 with height 200 becomes 600, and 600 becomes 100 again. The height
// is part of the sum because the reference corner moves from top to bottom.
QRectF KXCaseThumbnailViewController::flipped(const QRectF& r, double screenHeight) {
    // The same formula goes both ways.
    return QRectF(r.x(), screenHeight - r.y() - r.height(), r.width(), r.height());
}

// A null window is accepted and gives an empty frame, so on a screen 900 high its text is "{{0,
// 900}, {0, 0}}". The mouse is a point without height, hence the plain h - y.
QVariantMap KXCaseThumbnailViewController::infoFor(const QWidget* mainWindow, const QString& showImg) {
    const double h = mainScreenHeight();
    const QRectF frame = mainWindow ? QRectF(mainWindow->frameGeometry()) : QRectF();
    const QPoint mouse = QCursor::pos();
    return {{QStringLiteral("show_img"), showImg},
            {QStringLiteral("mainWindowFrame"), stringFromRect(flipped(frame, h))},
            {QStringLiteral("mousepoint"), stringFromPoint(QPointF(mouse.x(), h - mouse.y()))}};
}
