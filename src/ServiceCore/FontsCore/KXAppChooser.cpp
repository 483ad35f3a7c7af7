/*
 * Scans a list of desktop windows from the front and returns the first one that a test recognises,
 * with its type, a name and the process id. Two fixed tables drive this: one of owner names, where
 * a row's position is its type number, and one of window classes, where each row names its type.
 * The last name found by a scan of the live screen is kept behind a mutex.
 */
#include "ServiceCore/FontsCore/KXAppChooser.h"

#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct NameTest {
    const char16_t* name;
    bool exact;
};

// Indexed by type.
constexpr NameTest kTests[] = {
    {u"Microsoft Word", false}, {u"Microsoft PowerPoint", false},
    {u"Photoshop", false},      {u"Adobe Illustrator", false},
    {u"InDesign", false},       {u"Sketch", false},
    {u"WPS Office", true},      {u"Keynote 讲演", false},
};

// The applications of this system, by the class part of their windows'
// WM_CLASS (compared without case), with the name the user knows them by and
// their desktop entry.
struct ClassTest {
    int type;
    std::initializer_list<const char*> classes;
    const char* name;
    const char* desktopId;
};

// Each row carries its own type, so rows may be reordered here, unlike in kTests, where moving a
// row changes the type it yields.
const ClassTest kClassTests[] = {
    {KXAppTypeWPS, {"wps", "wpp", "et", "wpspdf"}, "WPS Office", ""},
    {KXAppTypeLibreOfficeWriter, {"libreoffice-writer"}, "LibreOffice Writer", "libreoffice-writer"},
    {KXAppTypeLibreOfficeImpress, {"libreoffice-impress"}, "LibreOffice Impress", "libreoffice-impress"},
    {KXAppTypeLibreOfficeCalc, {"libreoffice-calc"}, "LibreOffice Calc", "libreoffice-calc"},
    {KXAppTypeLibreOfficeDraw, {"libreoffice-draw"}, "LibreOffice Draw", "libreoffice-draw"},
    {KXAppTypeInkscape, {"inkscape", "org.inkscape.inkscape"}, "Inkscape", "org.inkscape.Inkscape"},
    {KXAppTypeScribus, {"scribus"}, "Scribus", "scribus"},
    {KXAppTypeGIMP, {"gimp", "gimp-2.10"}, "GIMP", "gimp"},
};

QMutex lastNameMutex;
QString lastName;

KXAppChoice byOwnerName(const QString& owner) {
    for (int type = 0; type < int(std::size(kTests)); ++type) {
        // "Photoshop" matches by substring, so the owner "Adobe Photoshop 2021" gives type 2 and
        // keeps its full name; an exact row needs the whole name.
        const QString name = QString::fromUtf16(kTests[type].name);
        if (kTests[type].exact ? owner == name : owner.contains(name)) return {type, owner, 0};
    }
    return {};
}

KXAppChoice byWindowClass(const QString& windowClass) {
    if (windowClass.isEmpty()) return {};
    for (const ClassTest& test : kClassTests)
        for (const char* c : test.classes)
            if (windowClass.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                return {test.type, QString::fromUtf8(test.name), 0};
    return {};
}

}  // namespace

KXAppChoice KXAppChooser::choose(const QList<DesktopWindow>& windows) {
    for (const DesktopWindow& window : windows) {
        // Both tests run on one window before the next is looked at, so a front window known by
        // class beats a later one known by owner name.
        KXAppChoice choice = byOwnerName(window.ownerName);
        if (choice.type == KXAppTypeNone) choice = byWindowClass(window.windowClass);
        if (choice.type != KXAppTypeNone) {
            choice.pid = window.pid;
            return choice;
        }
    }
    return {};
}

KXAppChoice KXAppChooser::choose(const QStringList& ownerNames) {
    QList<DesktopWindow> windows;
    for (const QString& name : ownerNames) windows << DesktopWindow{name, {}, 0};
    return choose(windows);
}

KXAppChoice KXAppChooser::chooseFrontmost() {
    const KXAppChoice choice = choose(Workspace::shared().windows());
    if (choice.type != KXAppTypeNone) {
        {
            // Only a match gets here, so a scan that finds nothing leaves the earlier name in
            // place.
            QMutexLocker lock(&lastNameMutex);
            lastName = choice.ownerName;
        }
        KXLogDebug(QStringLiteral("----%1----%2").arg(choice.type).arg(choice.ownerName));
    }
    return choice;
}

QString KXAppChooser::lastApplicationName() {
    QMutexLocker lock(&lastNameMutex);
    return lastName;
}

// WPS has a row but an empty entry, so it yields an empty string just like types without a row.
QString KXAppChooser::desktopEntryId(int type) {
    for (const ClassTest& test : kClassTests)
        if (test.type == type) return QString::fromUtf8(test.desktopId);
    return {};
}
