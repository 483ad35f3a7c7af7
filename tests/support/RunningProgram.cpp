/*
 * Runs two child processes for a test, an X server and the velvo program, and ends each in its
 * destructor. The server chooses its own display number and prints it, and grab() opens a new
 * connection to that display for each picture. The program's environment is set in the
 * constructor, so changes to it must come before start(); the waits then poll the process state
 * and the output gathered so far.
 */
#include "support/RunningProgram.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>

namespace testing_support {

Xvfb::Xvfb(const QString& screen) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
    // No reset when the last client leaves: a client that comes and goes before
    // the program connects would otherwise have the server start over under it.
    m_server.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"});
    QByteArray number;
    // The number may arrive in pieces, so it is gathered up to its newline: "99\n" gives the
    // display ":99". A server that exits ends the wait early.
    waitUntil(
        [&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        10000);
    if (number.trimmed().isEmpty()) return;
    display = ":" + QString::fromLatin1(number.trimmed());
}

Xvfb::~Xvfb() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(3000);
    }
}

QImage Xvfb::grab() const {
    if (display.isEmpty()) return {};
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even when it fails, and that too must be disconnected, so the
    // guard comes before the error check.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> guard(connection, xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection)) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen || screen->root_depth != 24) return {};
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr);
    if (!reply) return {};
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> replyGuard(reply, std::free);
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    // Four bytes a pixel without row padding: 1024 x 768 needs 3145728 bytes.
    if (xcb_get_image_data_length(reply) < width * height * 4) return {};
    // 24-bit depth comes as 32-bit pixels, the layout of Format_RGB32 on this machine.
    return QImage(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32).copy();
}

QString RunningVelvo::executable() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../velvo");
}

RunningVelvo::RunningVelvo(const QString& serviceBaseUrl, const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELVO_SERVICE_BASE_URL", serviceBaseUrl);
    env.insert("VELVO_ANNOUNCE_FIRST_WINDOW", "1");
    // Inserted last, so extra wins over the inherited variables and the two above.
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

RunningVelvo::~RunningVelvo() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}

void RunningVelvo::start(const QStringList& arguments) {
    process.start(program, arguments);
}

QByteArray RunningVelvo::readOutput() {
    // Each read drains the pipe, so the pieces are joined in output; a line split between two
    // reads is still found whole.
    output += process.readAllStandardOutput();
    return output;
}

bool RunningVelvo::waitForFirstWindow(int ms) {
    // The end of the process stops the wait too, so the text is checked once more: a program that
    // ended without printing it gives false.
    return waitUntil(
               [this] {
                   readOutput();
                   return output.contains("velvo: first window shown") ||
                          process.state() == QProcess::NotRunning;
               },
               ms) &&
           output.contains("velvo: first window shown");
}

bool RunningVelvo::waitForExit(int ms) {
    // Also true at once for a program that was never started.
    return waitUntil([this] { return process.state() == QProcess::NotRunning; }, ms);
}

}  // namespace testing_support
