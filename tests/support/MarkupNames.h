#pragma once
// Names that look like markup, as the service or a font file may carry them: a
// picture the test made, a FIFO that would hang whoever opened it to read, bold
// and a link. Shown as typed they are only text: the test asks whether anything
// opened the picture or the FIFO. A FIFO reader is let go at once, so a fault
// fails the test rather than hanging it.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>

class FileOpenings;
class QLabel;

namespace testing_support {

class MarkupNames {
  public:
    MarkupNames();
    ~MarkupNames();
    MarkupNames(const MarkupNames&) = delete;
    MarkupNames& operator=(const MarkupNames&) = delete;

    bool isValid() const { return m_valid; }
    // The picture's, the FIFO's, the bold and the link name.
    QStringList names() const { return m_names; }
    // Whether anything opened the picture or the FIFO since the last ask.
    bool takeFileRead();

  private:
    QTemporaryDir m_dir;
    QString m_fifo;
    QStringList m_names;
    std::unique_ptr<FileOpenings> m_pictureOpenings;
    std::atomic<int> m_fifoReads{0};
    std::atomic<bool> m_closing{false};
    std::thread m_writer;
    bool m_valid = false;
};

// The text a label draws: its text read as the label reads it (markup when it
// takes the text for markup).
QString drawnText(const QLabel* label);

}  // namespace testing_support
