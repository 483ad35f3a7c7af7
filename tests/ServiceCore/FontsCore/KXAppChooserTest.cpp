/*
 * Checks how an application is picked from the windows on screen, listed front to back. Two tables
 * drive the two forms of choose: one takes bare owner names, the other DesktopWindow entries that
 * also carry a window class and a pid. The last test goes through chooseFrontmost, which takes its
 * owners from the shared Workspace, and reads back the name remembered between calls.
 */
#include "ServiceCore/FontsCore/KXAppChooser.h"

#include "Platform/Workspace/Workspace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ChooseCase {
    const char* what;
    QStringList owners;  // front to back
    // Expected type number, or -1 when no owner matches; the owner must then be empty as well.
    int type;
    QString owner;
};

TEST(KXAppChooser, TypeFromWindowOwnerNames) {
    // Window order outranks type order. Sketch (5) in front of Word (0) gives 5, but a single name
    // that contains both, "Sketch for Microsoft Word", gives 0.
    const ChooseCase cases[] = {
        {"nothing on screen", {}, -1, {}},
        {"no supported owner", {"konsole", "Finder"}, -1, {}},
        {"Word by containment", {"Microsoft Word 2019"}, 0, "Microsoft Word 2019"},
        {"PowerPoint", {"Microsoft PowerPoint"}, 1, "Microsoft PowerPoint"},
        {"Photoshop", {"Adobe Photoshop 2023"}, 2, "Adobe Photoshop 2023"},
        {"Illustrator", {"Adobe Illustrator 2022"}, 3, "Adobe Illustrator 2022"},
        {"InDesign", {"Adobe InDesign 2021"}, 4, "Adobe InDesign 2021"},
        {"Sketch", {"Sketch"}, 5, "Sketch"},
        {"WPS Office needs the exact name", {"WPS Office"}, 6, "WPS Office"},
        {"a longer WPS name is not WPS; the next window counts", {"WPS Office 2019", "Sketch"}, 5, "Sketch"},
        {"Keynote needs its full name", {"Keynote"}, -1, {}},
        {"Keynote", {"Keynote 讲演"}, 7, "Keynote 讲演"},
        {"the frontmost supported window wins", {"konsole", "Sketch", "Microsoft Word"}, 5, "Sketch"},
        {"within one window the lower type wins",
         {"Sketch for Microsoft Word"},
         0,
         "Sketch for Microsoft Word"},
    };
    for (const auto& c : cases) {
        const KXAppChoice choice = KXAppChooser::choose(c.owners);
        EXPECT_EQ(choice.type, c.type) << c.what;
        EXPECT_EQ(choice.ownerName, c.owner) << c.what;
    }
}

TEST(KXAppChooser, ApplicationsOfThisSystemByTheirWindowClass) {
    const struct {
        const char* what;
        QList<DesktopWindow> windows;  // front to back
        int type;
        // A match by class yields a display name, "LibreOffice Calc" for the owner "soffice.bin",
        // while a match by owner name keeps the owner's own text.
        QString name;
        // Pid of the window that matched, not of the frontmost one: with velvo (3) before Calc
        // (41), 41 is expected. Without a match it is 0.
        qint64 pid;
    } cases[] = {
        {"Writer",
         {{"soffice.bin", "libreoffice-writer", 41}},
         KXAppTypeLibreOfficeWriter,
         "LibreOffice Writer",
         41},
        {"Impress",
         {{"soffice.bin", "libreoffice-impress", 41}},
         KXAppTypeLibreOfficeImpress,
         "LibreOffice Impress",
         41},
        {"Calc", {{"soffice.bin", "libreoffice-calc", 41}}, KXAppTypeLibreOfficeCalc, "LibreOffice Calc", 41},
        {"Draw", {{"soffice.bin", "libreoffice-draw", 41}}, KXAppTypeLibreOfficeDraw, "LibreOffice Draw", 41},
        {"the office's start centre holds no document",
         {{"soffice.bin", "libreoffice-startcenter", 41}},
         -1,
         {},
         0},
        {"Inkscape, either class",
         {{"inkscape", "org.inkscape.Inkscape", 7}},
         KXAppTypeInkscape,
         "Inkscape",
         7},
        {"Inkscape's class without case", {{"inkscape", "INKSCAPE", 7}}, KXAppTypeInkscape, "Inkscape", 7},
        {"Scribus, recognised without a road", {{"scribus", "Scribus", 9}}, KXAppTypeScribus, "Scribus", 9},
        {"GIMP", {{"gimp-2.10", "Gimp-2.10", 9}}, KXAppTypeGIMP, "GIMP", 9},
        {"WPS Office of this system", {{"wps", "Wps", 9}}, KXAppTypeWPS, "WPS Office", 9},
        {"the program itself in front, the office behind",
         {{"velvo", "velvo", 3}, {"soffice.bin", "libreoffice-calc", 41}},
         KXAppTypeLibreOfficeCalc,
         "LibreOffice Calc",
         41},
        {"an owner name test comes first within a window",
         {{"Microsoft Word", "Inkscape", 5}},
         KXAppTypeWord,
         "Microsoft Word",
         5},
        {"a class is never taken for an owner name", {{"inkscape", "Sketch", 5}}, -1, {}, 0},
    };
    for (const auto& c : cases) {
        const KXAppChoice choice = KXAppChooser::choose(c.windows);
        EXPECT_EQ(choice.type, c.type) << c.what;
        EXPECT_EQ(choice.ownerName, c.name) << c.what;
        EXPECT_EQ(choice.pid, c.pid) << c.what;
    }
}

TEST(KXAppChooser, FrontmostRemembersTheLastApplicationFound) {
    QStringList owners{"Adobe InDesign 2021"};
    // The source captures the list by reference, so assigning to owners below changes what the
    // next chooseFrontmost sees without installing a new source.
    Workspace::shared().setWindowOwnerSource([&] { return owners; });
    EXPECT_EQ(KXAppChooser::chooseFrontmost().type, 4);
    owners = {"konsole"};
    EXPECT_EQ(KXAppChooser::chooseFrontmost().type, -1);
    // No match keeps the name found before.
    EXPECT_EQ(KXAppChooser::lastApplicationName(), "Adobe InDesign 2021");
    // The source refers to a local variable and must be gone before the test returns, or a later
    // lookup would read a destroyed list.
    Workspace::shared().setWindowOwnerSource(nullptr);
}

}  // namespace
