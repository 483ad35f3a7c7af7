/*
 * Runs real office and drawing programs on a private desktop, so that tests can set up a selection
 * and read back the fonts in use. The classes start their processes in the constructor and end
 * them in the destructor; a failed start leaves the office or drawing object not ready.
 * DesktopSession comes first, since the others need its display. The office is driven by a Python
 * script started anew for each command, the drawing program by D-Bus calls through gdbus.
 * RunningOffice::prepare has to run before the selection is read or exported, as both act on the
 * front document.
 */
#include "DesktopApplications/RunningApplications.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>

namespace testing_support {

namespace {

// Both embedded scripts run in this interpreter with -I, which ignores PYTHONPATH and the user's
// own packages, so uno and fontTools must be installed for it system-wide.
const QString kPython = QStringLiteral("/usr/bin/python3");

// The test's side of the office: prepares a selection, reads it back, exports.
// The command comes as JSON on standard input.
const char* const kProbe = R"PY(
import json, os, sys, time, uno
from com.sun.star.beans import PropertyValue
command = json.loads(sys.stdin.buffer.read().decode("utf-8"))
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
deadline = time.monotonic() + 60
while True:
    try:
        ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % command["pipe"])
        break
    except Exception:
        if time.monotonic() > deadline:
            raise
        time.sleep(0.2)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

def out(**fields):
    sys.stdout.buffer.write(json.dumps(fields, ensure_ascii=True).encode("ascii"))

def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p

# What the test selected, read on its own terms: a cell range is itself the
# target; text ranges and shapes come as the members of a collection.
def chars(selection):
    try:
        if selection.getPropertySetInfo().hasPropertyByName("CharFontName"):
            return [selection]
    except Exception:
        pass
    return [selection.getByIndex(i) for i in range(selection.getCount())]

do = command["do"]
if do == "ready":
    out(ok=True)
elif do == "prepare":
    kind, text = command["kind"], command["text"]
    earlier = []
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        earlier.append(components.nextElement())
    doc = desktop.loadComponentFromURL("private:factory/s" + kind, "_blank", 0, ())
    # One document open at a time: the office stays as quick as a user's.
    for old in earlier:
        try:
            old.setModified(False)
            old.close(True)
        except Exception:
            pass
    controller = doc.getCurrentController()
    if kind == "writer":
        doc.getText().setString(text)
        cursor = doc.getText().createTextCursor()
        cursor.gotoStart(False)
        cursor.gotoEnd(True)
        controller.select(cursor)
    elif kind == "calc":
        sheet = doc.getSheets().getByIndex(0)
        for name in ("A1", "B1", "A2", "B2"):
            sheet.getCellRangeByName(name).setString(text)
        controller.select(sheet.getCellRangeByName("A1:B2"))
    else:
        page = doc.getDrawPages().getByIndex(0)
        while page.getCount():
            page.remove(page.getByIndex(0))
        shape = doc.createInstance("com.sun.star.drawing.TextShape")
        page.add(shape)
        shape.setPosition(uno.createUnoStruct("com.sun.star.awt.Point", 1000, 1000))
        shape.setSize(uno.createUnoStruct("com.sun.star.awt.Size", 12000, 3000))
        shape.setString(text)
        controller.select(shape)
    out(ok=True, title=controller.getFrame().getTitle())
elif do == "read":
    doc = desktop.getCurrentComponent()
    targets = chars(doc.getCurrentController().getSelection())
    out(ok=bool(targets),
        names=[[t.CharFontName, t.CharFontNameAsian, t.CharFontNameComplex] for t in targets],
        weights=[t.CharWeight for t in targets],
        postures=[t.CharPosture.value for t in targets])
elif do == "pdf":
    doc = desktop.getCurrentComponent()
    kind = command["kind"]
    doc.storeToURL(uno.systemPathToFileUrl(command["path"]), (prop("FilterName", kind + "_pdf_Export"),))
    out(ok=True)
elif do == "quit":
    # The documents go unsaved first: a changed one would ask before the office quits.
    documents = desktop.getComponents().createEnumeration()
    while documents.hasMoreElements():
        doc = documents.nextElement()
        try:
            doc.setModified(False)
            doc.close(True)
        except Exception:
            pass
    try:
        quitting = desktop.terminate()
    except Exception:  # the bridge goes with the office
        quitting = True
    out(ok=bool(quitting))
# As the driver's script: the interpreter's own end can crash in the UNO bridge
# on a busy machine, before the answer is out.
sys.stdout.flush()
os._exit(0)
)PY";

// True only for a normal exit with code 0; a program that can't be started, crashes or overruns
// the timeout gives false. After kill() the second wait collects the process before the QProcess
// goes out of scope.
bool runQuietly(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The exit code isn't looked at: what was printed is returned even when the program reports an
// error. A failed start or a timeout gives an empty string.
QString runForOutput(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

DesktopSession::DesktopSession() {
    if (m_xvfb.display.isEmpty()) return;
    // Set before systemEnvironment() is read below, so that the window manager's copy of the
    // environment already names the new display.
    qputenv("DISPLAY", m_xvfb.display.toLocal8Bit());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start("openbox", {"--sm-disable"});
    m_windowManager.waitForStarted(10000);
}

// The window manager goes first, while m_xvfb, a member destroyed only after this body, still
// exists. It gets three seconds to end by itself before it is killed.
DesktopSession::~DesktopSession() {
    m_windowManager.terminate();
    if (!m_windowManager.waitForFinished(3000)) m_windowManager.kill();
    m_windowManager.waitForFinished();
}

// An early return leaves m_ready false, so callers must check ready() before using the object. The
// steps depend on each other: the font configuration has to be complete on disk before the office
// starts, and the pipe name has to be the same in the --accept option and in later probes.
RunningOffice::RunningOffice(const QString& display, const QString& fontDir) {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty() || !QFile::exists(kPython)) return;
    m_profile = testHome() + "/office-profile";
    // The process id keeps test programs running side by side from sharing a pipe.
    m_pipe = QStringLiteral("velvo-test-%1").arg(QCoreApplication::applicationPid());
    // The office's fonts: the system's and fontDir, which it reads at its start.
    const QString conf = testHome() + "/office-fonts.conf";
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly)) return;
    // The two-argument arg() fills both places in one pass, so a percent sign followed by a digit
    // in fontDir isn't taken for a place marker.
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
                              "<dir>%1</dir><cachedir>%2/office-fontconfig-cache</cachedir></fontconfig>\n")
                   .arg(fontDir, testHome())
                   .toUtf8());
    file.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("FONTCONFIG_FILE", conf);
    // Chooses the plain X11 backend, whatever desktop integration is installed.
    env.insert("SAL_USE_VCLPLUGIN", "gen");
    m_office.setProcessEnvironment(env);
    m_office.setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, errors land in this file too. No pipe is left that could fill up
    // and block the office while the test isn't reading.
    m_office.setStandardOutputFile(testHome() + "/office.log");
    m_office.start(soffice,
                   {"-env:UserInstallation=" + QUrl::fromLocalFile(m_profile).toString(), "--norestore",
                    "--nologo", "--nodefault", "--accept=pipe,name=" + m_pipe + ";urp;"});
    if (!m_office.waitForStarted(20000)) return;
    // A started process isn't yet listening. The script retries the pipe for up to 60 seconds, and
    // the 120 seconds here let it give up by itself and report why before it is killed.
    m_ready = probe(QJsonObject{{"do", "ready"}}, 120000).value("ok").toBool();
}

RunningOffice::~RunningOffice() {
    if (m_office.state() == QProcess::NotRunning) return;
    // An office held by stop() could not answer the quit command; for a running one SIGCONT
    // changes nothing.
    resume();
    // Quit through its own interface, the office takes its temporary folder with it;
    // soffice is a launcher that ends with the office.
    if (probe({{"do", "quit"}}, 60000).value("ok").toBool() && m_office.waitForFinished(scaledMs(60000)))
        return;
    // Stuck: the office it started ends with the pipe's owner gone.
    runQuietly("pkill", {"-KILL", "-f", "UserInstallation=" + QUrl::fromLocalFile(m_profile).toString()});
    // Ends the launcher if pkill did not reach it; kill() does nothing to a process that has
    // already finished.
    m_office.kill();
    m_office.waitForFinished(10000);
}

// Runs the script once: the command plus the pipe name goes in on standard input, one JSON object
// comes back on standard output. A Python exception leaves that output empty, and the end of the
// traceback is returned under "error". No failure answer carries "ok", so value("ok").toBool() is
// false for all of them. The channels stay separate, since a warning mixed into the output would
// spoil the JSON.
QJsonObject RunningOffice::probe(const QJsonObject& command, int timeoutMs) const {
    QJsonObject full = command;
    full.insert("pipe", m_pipe);
    QProcess p;
    p.start(kPython, {"-I", "-c", QString::fromUtf8(kProbe)});
    if (!p.waitForStarted(10000)) return {};
    p.write(QJsonDocument(full).toJson(QJsonDocument::Compact));
    // The script reads its input to the end, so without this it would wait for more until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {{"error", "the probe did not finish"}};
    }
    const QJsonObject answer = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    if (answer.isEmpty()) return {{"error", QString::fromUtf8(p.readAllStandardError().right(2000))}};
    return answer;
}

// The script appends kind to "private:factory/s", so "calc" loads "private:factory/scalc". Writer
// gets the text as its whole body, Calc in the four cells A1:B2, and the other kinds in a single
// text shape on an emptied first page. The new document is loaded before the earlier ones are
// closed, and those lose their changes unasked.
bool RunningOffice::prepare(const QString& kind, const QString& text) {
    const QJsonObject answer = probe({{"do", "prepare"}, {"kind", kind}, {"text", text}});
    return answer.value("ok").toBool();
}

// A selection that has character properties itself, such as a cell range, gives one entry, so the
// four cells from prepare("calc", …) count as one. Otherwise there is one entry for each member of
// the selection. Postures are the names of enum values. If the probe fails, the lists are missing
// and "error" may say why.
QJsonObject RunningOffice::selectionFonts() const {
    return probe({{"do", "read"}});
}

// The fixed kind selects the filter "writer_pdf_Export", so the front document has to be a Writer
// one.
bool RunningOffice::exportPdf(const QString& path) const {
    return probe({{"do", "pdf"}, {"kind", "writer"}, {"path", path}}).value("ok").toBool();
}

// pkill -f compares the whole command line. The profile's URL picks out this office among others
// on the machine, and "soffice.bin" leaves the launcher running. Until resume() is called, a probe
// gets no answer and runs into its timeout.
void RunningOffice::stop() {
    runQuietly("pkill",
               {"-STOP", "-f", "soffice.bin.*UserInstallation=" + QUrl::fromLocalFile(m_profile).toString()});
}

void RunningOffice::resume() {
    runQuietly("pkill",
               {"-CONT", "-f", "soffice.bin.*UserInstallation=" + QUrl::fromLocalFile(m_profile).toString()});
}

// Needs the address of a running session bus, because the actions are reached only through it. The
// id "text1" written into the drawing is the one selectText() asks for.
RunningInkscape::RunningInkscape(const QString& display, const QString& busAddress)
    : m_busAddress(busAddress) {
    const QString inkscape = QStandardPaths::findExecutable("inkscape");
    if (inkscape.isEmpty() || busAddress.isEmpty()) return;
    const QString drawing = testHome() + "/drawing.svg";
    QFile file(drawing);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"200\">"
        "<text id=\"text1\" x=\"20\" y=\"100\" style=\"font-size:40px;font-family:'DejaVu Sans'\">"
        "Velvo \xe4\xbd\xa0\xe5\xa5\xbd</text></svg>");
    file.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    // The test program may have this variable set and would pass it on; without it Inkscape reads
    // fontconfig's default configuration.
    env.remove("FONTCONFIG_FILE");
    m_inkscape.setProcessEnvironment(env);
    m_inkscape.setProcessChannelMode(QProcess::MergedChannels);
    m_inkscape.setStandardOutputFile(testHome() + "/inkscape.log");
    m_inkscape.start(inkscape, {drawing});
    if (!m_inkscape.waitForStarted(20000)) return;
    // The calls fail until Inkscape answers on the bus, so the first successful selection shows
    // both that it is up and that the text is selected.
    m_ready = waitUntil([this] { return selectText(); }, 120000);
}

// Killed outright, so no question about unsaved changes can hold up the end of the tests.
RunningInkscape::~RunningInkscape() {
    if (m_inkscape.state() == QProcess::NotRunning) return;
    m_inkscape.kill();
    m_inkscape.waitForFinished(10000);
}

// Calls Activate with the action's name, its parameters as a list of variants and empty platform
// data. True means that gdbus ended without error, not that the action's effect is already
// visible, which is why an export has to be waited for.
bool RunningInkscape::activate(const QString& action, const QStringList& parameters) const {
    QStringList variants;
    // Each parameter becomes a quoted string in GVariant text form: text1 turns into <'text1'> and
    // it's into <'it\'s'>. Backslashes are doubled first; in the other order the ones added before
    // quotes would be doubled as well. No shell is involved, so nothing else needs quoting.
    for (QString p : parameters) variants << "<'" + p.replace("\\", "\\\\").replace("'", "\\'") + "'>";
    return runQuietly("gdbus", {"call", "--address", m_busAddress, "--dest", "org.inkscape.Inkscape",
                                "--object-path", "/org/inkscape/Inkscape", "--method",
                                "org.gtk.Actions.Activate", action, "[" + variants.join(",") + "]", "{}"});
}

// Clearing first makes the text the whole selection instead of an addition to it.
bool RunningInkscape::selectText() const {
    return activate("select-clear", {}) && activate("select-by-id", {"text1"});
}

// Returns the first text element's style, or an empty string if an action fails or no style turns
// up in time. Of the XML entities, &amp; is resolved last: &amp;lt; must become &lt; and not go on
// to become a bare angle bracket.
QString RunningInkscape::exportedTextStyle() const {
    const QString out = testHome() + "/exported.svg";
    // With the earlier export gone, whatever is read below comes from this one.
    QFile::remove(out);
    if (!activate("export-filename", {out}) || !activate("export-do", {})) return {};
    QString style;
    // The file may be absent or half written at first, so it is read afresh until a text element
    // with a style matches. The pattern's [^>]* also crosses line ends, so attributes may stand on
    // separate lines.
    waitUntil([&] {
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QString svg = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(R"re(<text[^>]*\bstyle="([^"]*)")re")).match(svg);
        style = m.hasMatch() ? m.captured(1) : QString();
        return m.hasMatch();
    });
    // The style attribute as XML holds it.
    return style.replace("&quot;", "\"")
        .replace("&apos;", "'")
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&#10;", "\n")
        .replace("&amp;", "&");
}

// Walks the declarations from left to right and returns the first whose name matches exactly, or
// an empty string. For "font-size:40px;font-family:'A;B'" the first value ends at index 14, i
// becomes 15, and the semicolon inside the quotes stays in the second value, A;B.
QString cssPropertyValue(const QString& style, const QString& property) {
    // Declarations end at a semicolon outside quotes.
    int i = 0;
    while (i < style.size()) {
        const int colon = style.indexOf(':', i);
        if (colon < 0) break;
        const QString name = style.mid(i, colon - i).trimmed();
        QString value;
        QChar quote;
        int j = colon + 1;
        for (; j < style.size(); ++j) {
            const QChar c = style[j];
            // Checked before the quotes, so an escaped quote is kept as a character and neither
            // opens nor closes a string. A lone backslash at the very end counts as an ordinary
            // character.
            if (c == '\\' && j + 1 < style.size()) {
                // A CSS escape: hex digits and one optional space, or the next character itself.
                int k = j + 1;
                QString hex;
                while (k < style.size() && hex.size() < 6 &&
                       QString("0123456789abcdefABCDEF").contains(style[k]))
                    hex += style[k++];
                if (!hex.isEmpty()) {
                    // In A\2c B the digits 2c give a comma, the space after them is skipped and k
                    // stands on B. Setting j to k - 1 lets the loop's ++j land on B.
                    value += QChar(char32_t(hex.toUInt(nullptr, 16)));
                    if (k < style.size() && style[k] == ' ') ++k;
                    j = k - 1;
                } else {
                    value += style[++j];
                }
                continue;
            }
            // Remembers which quote opened the string, so the other kind inside it is kept as
            // text.
            if (quote.isNull() && (c == '\'' || c == '"')) {
                quote = c;
                continue;
            }
            if (!quote.isNull() && c == quote) {
                quote = QChar();
                continue;
            }
            if (quote.isNull() && c == ';') break;
            value += c;
        }
        // Compared only after the value has been scanned, because the scan is what finds where the
        // next declaration starts.
        if (name == property) return value.trimmed();
        // j is on the semicolon or at the end of the style; in the second case i passes the end
        // and the loop stops.
        i = j + 1;
    }
    return {};
}

// Reads the first column of the pdffonts table in its order, duplicates included. If the tool
// fails without output, the split gives one empty line and the result is an empty list.
QStringList pdfFontNames(const QString& pdf) {
    QStringList names;
    const QStringList lines = runForOutput("pdffonts", {pdf}).split('\n');
    // The first two lines are the column titles and the rule under them.
    for (int i = 2; i < lines.size(); ++i) {
        QString name = lines[i].section(' ', 0, 0);
        if (name.isEmpty()) continue;
        // A subset's name has six letters and a plus sign in front: ABCDEF+Velvo-Bold becomes
        // Velvo-Bold.
        if (name.size() > 7 && name[6] == '+') name = name.mid(7);
        names << name;
    }
    return names;
}

// The script drops the old name records it replaces, in every language, so no former name remains
// under those ids, and writes one English Windows record for each. The PostScript name keeps only
// ASCII letters, digits and hyphens, up to 60 characters: "Velvo Test" with "Bold" gives
// VelvoTest-Bold. From weight 600 up the bold flags are set in both OS/2 and head, below that the
// regular one in OS/2, so that the weight and the flags agree.
bool renamedFont(const QString& source, const QString& target, const QString& family, const QString& style,
                 int weightClass) {
    const char* script = R"PY(
import json, sys
from fontTools.ttLib import TTFont
from fontTools import subset
a = json.loads(sys.stdin.buffer.read().decode("utf-8"))
f = TTFont(a["source"], fontNumber=0)
# Only the glyphs the tests type: small files, quick to serve and to embed.
options = subset.Options()
options.name_IDs, options.name_languages, options.notdef_outline = ["*"], ["*"], True
subsetter = subset.Subsetter(options=options)
subsetter.populate(text="".join(chr(c) for c in range(32, 127)) + "你好字体粗")
subsetter.subset(f)
ps = "".join(c for c in (a["family"] + "-" + a["style"]) if c.isascii() and c.isalnum() or c == "-")[:60] or "Velvo"
names = {1: a["family"], 2: a["style"], 4: a["family"] + " " + a["style"], 6: ps, 3: ps + ";velvo-test",
         16: a["family"], 17: a["style"]}
table = f["name"]
table.names = [r for r in table.names if r.nameID not in names]
for nid, value in names.items():
    table.setName(value, nid, 3, 1, 0x409)
f["OS/2"].usWeightClass = a["weight"]
bold = a["weight"] >= 600
f["OS/2"].fsSelection = (f["OS/2"].fsSelection & ~0x61) | (0x20 if bold else 0x40)
f["head"].macStyle = (f["head"].macStyle & ~1) | (1 if bold else 0)
f.save(a["target"])
)PY";
    QProcess p;
    p.start(kPython, {"-I", "-c", QString::fromUtf8(script)});
    if (!p.waitForStarted(10000)) return false;
    p.write(QJsonDocument(QJsonObject{{"source", source},
                                      {"target", target},
                                      {"family", family},
                                      {"style", style},
                                      {"weight", weightClass}})
                .toJson(QJsonDocument::Compact));
    // Ends the script's input; its read() returns only then.
    p.closeWriteChannel();
    // On a timeout the QProcess destructor kills the script.
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(target);
}

}  // namespace testing_support
