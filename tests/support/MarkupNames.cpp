/*
 * Makes four names that look like markup and detects whether the files behind two of them get
 * opened. A FileOpenings watch counts openings of the picture, and a writer thread blocked on the
 * FIFO counts its readers; takeFileRead() reads and clears both counts. drawnText() stands apart
 * and works on a label alone.
 */
#include "support/MarkupNames.h"

#include "support/FileOpenings.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

MarkupNames::MarkupNames() : m_dir(testHome() + "/markup-names-XXXXXX") {
    if (!m_dir.isValid()) return;
    const QString picture = m_dir.filePath("picture.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    m_fifo = m_dir.filePath("fifo");
    // Returning here leaves m_valid false and no thread started, which the destructor recognises
    // by joinable().
    if (!image.save(picture) || ::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) != 0) return;
    // The watch starts after the picture is saved, so the saving isn't counted.
    m_pictureOpenings = std::make_unique<FileOpenings>(picture);
    auto picturing = [](const QString& path) {
        return QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(path).toString());
    };
    m_names = {picturing(picture), picturing(m_fifo), QStringLiteral("<b>bold</b>"),
               QStringLiteral("<a href=\"https://example.com/\">link</a>")};
    m_writer = std::thread([this, path = QFile::encodeName(m_fifo)] {
        // Each open returns once a reader opened the FIFO; closing at once ends the reader's read.
        while (!m_closing) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            // Tested again after the open, so the reader the destructor opens isn't counted.
            if (!m_closing) ++m_fifoReads;
            ::close(fd);
        }
    });
    m_valid = m_pictureOpenings->watching();
}

MarkupNames::~MarkupNames() {
    if (!m_writer.joinable()) return;
    m_closing = true;
    // A reader of the test's own lets the writer's last open return.
    const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The reading end stays open until the thread has ended: a writer that tested m_closing just
    // before it was set still finds a reader.
    m_writer.join();
    if (fd >= 0) ::close(fd);
}

bool MarkupNames::takeFileRead() {
    // Both counts are taken before they are combined, so a FIFO hit can't leave a picture hit for
    // the next call.
    const bool fifo = m_fifoReads.exchange(0) > 0;
    const bool picture = m_pictureOpenings && m_pictureOpenings->take() > 0;
    return fifo || picture;
}

QString drawnText(const QLabel* label) {
    // With AutoText, "<b>bold</b>" gives "bold"; with PlainText the tags stay.
    const bool markup = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!markup) return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

}  // namespace testing_support
