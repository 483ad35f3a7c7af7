// The Python-UNO script LibreOfficeDriver runs with Debian's python3. It reads
// its request as JSON from standard input and answers with one JSON line.

#include "Platform/ScriptRunner/LibreOfficeDriver.h"

// Builds the script the driver feeds to Python. The script resolves the named pipe again every 50
// ms until connectSeconds have passed, and retries only NoConnectException; other errors end in
// the last except and are reported by type and message. targets() starts at depth 0 and looks no
// deeper than 4, so a selection of three Writer ranges gives three objects at depth 1 and
// targets=3. set_font() skips a property the object lacks, and posture indexes the slant names, so
// 2 means ITALIC. The font list is consulted after the font is set, so known=false still means the
// name was applied.
QByteArray LibreOfficeDriver::scriptText() {
    // The raw string reaches Python unchanged: \n stays an escape for Python to read, and the
    // lines must keep their own indentation from column zero. The text cannot contain the closing
    // mark, a parenthesis followed by PY and a quote. Inside, answer() never returns, which is why
    // the checks for a missing document or an empty selection need no else; its flush is needed
    // because os._exit drops buffered output.
    return QByteArrayLiteral(R"PY(
import json, os, sys, time

# The answer ends the process at once: the interpreter's own end tears down
# the UNO bridge while its threads still run, and on a busy machine that
# crashes after the work was done.
def answer(**fields):
    sys.stdout.buffer.write(json.dumps(fields, ensure_ascii=True).encode("ascii") + b"\n")
    sys.stdout.flush()
    os._exit(0 if fields.get("ok") else 1)

try:
    import uno
    from com.sun.star.connection import NoConnectException
except ImportError:
    answer(ok=False, error="its Python bridge is not installed (python3-uno)")

request = json.loads(sys.stdin.buffer.read().decode("utf-8"))
family = request["family"]

def connect():
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % request["pipe"]
    deadline = time.monotonic() + float(request["connectSeconds"])
    while True:
        try:
            return resolver.resolve(url)
        except NoConnectException:
            if time.monotonic() > deadline:
                answer(ok=False, error="the office's acceptor did not answer")
            time.sleep(0.05)

def has_property(obj, name):
    try:
        return obj.getPropertySetInfo().hasPropertyByName(name)
    except Exception:
        return False

# What takes the font: each object of the selection that has character
# properties (a Writer text range, a Calc cell range, a shape or its text);
# collections (several ranges, several shapes) are taken apart.
def targets(selection):
    found = []
    def walk(obj, depth):
        if obj is None or depth > 4:
            return
        if has_property(obj, "CharFontName"):
            found.append(obj)
            return
        try:
            count = obj.getCount()
        except Exception:
            return
        for i in range(count):
            walk(obj.getByIndex(i), depth + 1)
    walk(selection, 0)
    return found

def set_font(obj):
    values = {"CharFontName": family, "CharWeight": float(request["weight"]), "CharPosture": request["posture"]}
    for name, value in list(values.items()):
        for script in ("", "Asian", "Complex"):
            prop = name + script
            if not has_property(obj, prop):
                continue
            if name == "CharPosture":
                value = uno.Enum("com.sun.star.awt.FontSlant", ("NONE", "OBLIQUE", "ITALIC")[request["posture"]])
            obj.setPropertyValue(prop, value)

def known_to_office(smgr, ctx):
    toolkit = smgr.createInstanceWithContext("com.sun.star.awt.Toolkit", ctx)
    device = toolkit.createScreenCompatibleDevice(1, 1)
    return any(d.Name == family for d in device.getFontDescriptors())

try:
    ctx = connect()
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    document = desktop.getCurrentComponent()
    if document is None or not hasattr(document, "getCurrentController"):
        answer(ok=False, error="no document is open")
    selected = targets(document.getCurrentController().getSelection())
    if not selected:
        answer(ok=False, error="nothing in the document is selected")
    for obj in selected:
        set_font(obj)
    answer(ok=True, targets=len(selected), known=known_to_office(smgr, ctx),
           document=document.getImplementationName())
except Exception as error:
    answer(ok=False, error="%s: %s" % (type(error).__name__, error))
)PY");
}
