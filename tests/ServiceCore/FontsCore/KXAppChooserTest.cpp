#include "ServiceCore/FontsCore/KXAppChooser.h"

#include "Platform/Workspace/Workspace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ChooseCase {
    const char* what;
    QStringList owners;  // front to back
    int type;
    QString owner;
};

TEST(KXAppChooser, TypeFromWindowOwnerNames) {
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

TEST(KXAppChooser, FrontmostRemembersTheLastApplicationFound) {
    QStringList owners{"Adobe InDesign 2021"};
    Workspace::shared().setWindowOwnerSource([&] { return owners; });
    EXPECT_EQ(KXAppChooser::chooseFrontmost().type, 4);
    owners = {"konsole"};
    EXPECT_EQ(KXAppChooser::chooseFrontmost().type, -1);
    // No match keeps the name found before.
    EXPECT_EQ(KXAppChooser::lastApplicationName(), "Adobe InDesign 2021");
    Workspace::shared().setWindowOwnerSource(nullptr);
}

}  // namespace
