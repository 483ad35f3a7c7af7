#pragma once
// The applications a click on a font row sets the font in, running for real
// on a private X server with a window manager: one LibreOffice and one
// Inkscape for the whole test program. The test reaches each through its own
// interface (a UNO acceptor of the test's own, Inkscape's actions on a session
// bus of the test program's own) to prepare a selection and read back what the
// application now uses.

#include "support/RunningProgram.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace testing_support {

// An X server with openbox, named by DISPLAY for the whole test program.
class DesktopSession {
  public:
    DesktopSession();
    ~DesktopSession();
    bool ready() const { return !m_xvfb.display.isEmpty(); }
    QString display() const { return m_xvfb.display; }

  private:
    Xvfb m_xvfb{"1280x800x24"};
    QProcess m_windowManager;
};

// A LibreOffice with a profile of its own under the test HOME. The fonts in
// fontDir are the ones it knows from its start.
class RunningOffice {
  public:
    RunningOffice(const QString& display, const QString& fontDir);
    ~RunningOffice();
    bool ready() const { return m_ready; }
    qint64 pid() const { return m_office.processId(); }
    // The test's own acceptor, open for the office's whole life.
    QString testPipe() const { return m_pipe; }

    // Asks the office through the test's acceptor (see the probe script for
    // the commands); an answer without "ok" on failure.
    QJsonObject probe(const QJsonObject& command, int timeoutMs = 30000) const;
    // Opens a new document of kind ("writer", "impress", "calc", "draw") with
    // text selected in it, in front, and closes the others.
    bool prepare(const QString& kind, const QString& text);
    // The fonts of the selection: {"names": [[western, asian, complex], …], "weights": […], "postures": […]}.
    QJsonObject selectionFonts() const;
    // The front document exported as PDF to path.
    bool exportPdf(const QString& path) const;

    void stop();    // SIGSTOP
    void resume();  // SIGCONT

  private:
    QProcess m_office;
    QString m_profile;
    QString m_pipe;
    bool m_ready = false;
};

// An Inkscape with a drawing holding one text (id "text1") selected.
class RunningInkscape {
  public:
    RunningInkscape(const QString& display, const QString& busAddress);
    ~RunningInkscape();
    bool ready() const { return m_ready; }
    // Selects the text again (a click elsewhere may have cleared it).
    bool selectText() const;
    // The style of the text in a plain SVG exported now.
    QString exportedTextStyle() const;

  private:
    bool activate(const QString& action, const QStringList& parameters) const;
    QProcess m_inkscape;
    QString m_busAddress;
    QString m_home;
    bool m_ready = false;
};

// The value of a CSS property in a style attribute, with quotes and escapes
// resolved ("font-family:'A\2c B'" gives "A,B").
QString cssPropertyValue(const QString& style, const QString& property);
// The names of the fonts a PDF embeds (pdffonts), subset prefixes removed.
QStringList pdfFontNames(const QString& pdf);
// Makes a copy of a font (its first face; only printable ASCII and the Chinese
// the tests type) whose family, style and PostScript name are the given ones (fontTools).
bool renamedFont(const QString& source, const QString& target, const QString& family, const QString& style,
                 int weightClass = 400);

}  // namespace testing_support
