// Fonts of the machine previewed in their own face: drawn beside the main
// thread from the face's own file, cut with an ellipsis at the room given,
// nothing drawn for a face the machine lacks, and a view that shows a
// placeholder until its picture is in, then the face.

#include "Platform/FontServices/FontServices.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Fonts/FontPreviewView.h"
#include "Platform/UI/Fonts/FontPreviews.h"
#include "standin/StandinFaceNames.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <future>

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu");

class FontPreviewsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing_support::useTestFontconfig({kDejaVu}); }
    // draw() reads faces on the calling thread, never the main one.
    static FontPreview drawBeside(const FontPreviewRequest& request) {
        return std::async(std::launch::async, [request] { return FontPreviews::draw(request); }).get();
    }
    static FontPreviewRequest request(const QString& ps, const QString& text, int maxWidth = 0) {
        FontPreviewRequest r;
        r.postScriptName = ps;
        r.text = text;
        r.pixelSize = 24;
        r.colour = Qt::black;
        r.maxWidth = maxWidth;
        return r;
    }
    static QString fileOf(const QString& ps) {
        const auto face = FontServices::shared().fontWithPostScriptName(ps);
        return face ? face->path : QString();
    }
    // Pixels drawn (not transparent) in the image.
    static int inked(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    }
};

TEST_F(FontPreviewsTest, DrawsTheNamedFaceFromItsFileAndCutsWhatDoesNotFit) {
    ASSERT_FALSE(fileOf("DejaVuSans").isEmpty()) << "the machine lacks DejaVu Sans";
    const QString name = QStringLiteral("DejaVu Sans Extra Condensed Bold Oblique");
    struct Case {
        const char* what;
        QString ps;
        QString text;
        int maxWidth;
        bool drawn;
        bool elided;
    };
    for (const Case& c : {
             Case{"whole", "DejaVuSans", name, 0, true, false},
             Case{"room enough", "DejaVuSans", name, 2000, true, false},
             Case{"cut", "DejaVuSans", name, 120, true, true},
             Case{"not on this machine", "NowhereSans-Regular", name, 0, false, false},
             Case{"none of the text's characters in the face", "DejaVuSans", QStringLiteral("中文字体"), 0,
                  false, false},
             Case{"no text", "DejaVuSans", QString(), 0, false, false},
         }) {
        SCOPED_TRACE(c.what);
        const FontPreview p = drawBeside(request(c.ps, c.text, c.maxWidth));
        EXPECT_EQ(!p.image.isNull(), c.drawn);
        EXPECT_EQ(p.elided, c.elided);
        if (!c.drawn) continue;
        EXPECT_EQ(p.file, fileOf(c.ps));
        EXPECT_GT(inked(p.image), 0);
        if (c.maxWidth > 0) EXPECT_LE(p.image.deviceIndependentSize().width(), c.maxWidth);
        if (c.elided) EXPECT_GT(p.image.deviceIndependentSize().width(), c.maxWidth / 2);
    }
    // The face named, not one that stands in for it: two faces draw the same text apart.
    const FontPreview sans = drawBeside(request("DejaVuSans", name));
    const FontPreview serif = drawBeside(request("DejaVuSerif", name));
    ASSERT_FALSE(serif.image.isNull());
    EXPECT_EQ(serif.file, fileOf("DejaVuSerif"));
    EXPECT_NE(sans.image, serif.image);
}

// A view shows the text faintly in the interface font at once, then the face;
// a face the machine lacks shows the text in the interface font; a face
// added afterwards shows once the machine's fonts changed.
TEST_F(FontPreviewsTest, AViewShowsItsTextAtOnceAndItsFaceOnceDrawn) {
    QWidget window;
    window.resize(400, 120);
    auto* view = new FontPreviewView(&window);
    view->setGeometry(10, 10, 300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Texts and a font of their own at each run: nothing of them is drawn yet.
    static int run = 0;
    ++run;
    const QString text = QStringLiteral("A view of DejaVu Serif %1").arg(run);
    view->setPreview("DejaVuSerif", text, 20, Qt::black);
    EXPECT_EQ(view->text(), text);
    EXPECT_FALSE(view->showsFace()) << "drawn beside the main thread, not while the row is set";
    ASSERT_TRUE(waitUntil([&] { return view->showsFace(); }));
    EXPECT_EQ(view->preview()->file, fileOf("DejaVuSerif"));
    const QRect shown = view->shownRect();
    EXPECT_TRUE(view->rect().contains(shown));
    const QImage grabbed = view->grab().toImage();
    EXPECT_GT(inked(grabbed.copy(QRect(shown.topLeft() * grabbed.devicePixelRatio(),
                                       shown.size() * grabbed.devicePixelRatio()))),
              0);

    // A font that comes later: nothing of it at first, its face once it is installed.
    const QString later = QStringLiteral("VelvoLaterMono%1").arg(run);
    view->setPreview(later, text, 20, Qt::black);
    ASSERT_TRUE(waitUntil([&] { return view->preview() != nullptr; }));
    EXPECT_FALSE(view->showsFace());
    EXPECT_TRUE(view->shownImage().isNull());
    QFile source(kDejaVu + "/DejaVuSansMono.ttf");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray face =
        StandinFaceNames::renamedFace(source.readAll(), 0,
                                      {QStringLiteral("Velvo Later Mono"), QStringLiteral("Book"),
                                       QStringLiteral("Velvo Later Mono"), later});
    QFile copy(KXPaths::userFontsDir() + QStringLiteral("/later-mono-%1.ttf").arg(run));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(face) == face.size());
    copy.close();
    FontServices::shared().userFontFilesAdded({copy.fileName()});
    ASSERT_TRUE(waitUntil([&] { return view->showsFace(); }));
    EXPECT_EQ(view->preview()->file, copy.fileName());
    QFile::remove(copy.fileName());
}

}  // namespace
