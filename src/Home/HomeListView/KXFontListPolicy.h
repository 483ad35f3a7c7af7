#pragma once
// How the rows of one font list page behave. Every list runs the same road in
// KXFontListController (click, download, unpack, record, hand-over); the pages
// differ only in the points below, so a page picks its
// policy instead of carrying its own copy of the road.
//
//                        catalogue         search   folder   collection detail
//   sign-in required          yes           yes      no        yes
//   recents at the click      yes           yes      no        no
//   usage report for ids      > 0           >= 0     > 0       > 0
//   member store checked      yes           yes      no        yes
//   missing file forgotten    plist entry   always   plist     plist
//   download marks local      no            yes      no        no
//   private fonts recorded    yes           yes      no        yes
//   table rows above the list 0             0        0         1
//   single-row refresh        row           row      table     row
//   family button             owner's list  inline** inline    none
//   preview ids of a family   -             all      first     -
//   own fonts draw the text   -             yes      no        -
//   download time recorded in seconds       ms       ms        ms
//
//   ** a result of one family toggles inline; other families open the owner's list

#include <QString>

struct KXFontListPolicy {
    enum class Refresh { Row, Table };
    enum class FamilyButton { Owner, InlineOrOwner, Inline, None };

    QString name;
    bool loginRequired = true;
    bool recentsAtClick = true;
    int lowestReportedId = 1;
    bool memberStoreCheck = true;
    // A recorded file that is gone is forgotten even without an installed-fonts entry.
    bool clearMissingPathAlways = false;
    bool downloadMarksLocal = false;
    // After unpacking, private fonts go to the member store and the local-fonts
    // table gets a row; off: the file is recorded in the installed-fonts file.
    bool recordsPrivately = true;
    // Header rows of the table above the first entry of the list.
    int tableRowOffset = 0;
    Refresh refresh = Refresh::Row;
    FamilyButton familyButton = FamilyButton::Owner;
    bool previewIdsOfWholeFamily = true;
    // The user's own fonts found by a search draw the preview text themselves.
    bool ownFontsDrawText = true;
    bool downloadTimeInMilliseconds = false;
    // The catalogue's kinds decide the kind drawn by its rows.
    bool followsKind = false;

    // The catalogue list and its family list.
    static KXFontListPolicy catalogue() {
        KXFontListPolicy p;
        p.name = QStringLiteral("catalogue");
        p.followsKind = true;
        return p;
    }
    static KXFontListPolicy searchPage() {
        KXFontListPolicy p;
        p.name = QStringLiteral("search");
        p.lowestReportedId = 0;
        p.clearMissingPathAlways = true;
        p.downloadMarksLocal = true;
        p.familyButton = FamilyButton::InlineOrOwner;
        p.downloadTimeInMilliseconds = true;
        return p;
    }
    static KXFontListPolicy folderPage() {
        KXFontListPolicy p;
        p.name = QStringLiteral("folder");
        p.loginRequired = false;
        p.recentsAtClick = false;
        p.memberStoreCheck = false;
        p.recordsPrivately = false;
        p.refresh = Refresh::Table;
        p.familyButton = FamilyButton::Inline;
        p.previewIdsOfWholeFamily = false;
        p.ownFontsDrawText = false;
        p.downloadTimeInMilliseconds = true;
        return p;
    }
    static KXFontListPolicy collectionDetailPage() {
        KXFontListPolicy p;
        p.name = QStringLiteral("collection");
        p.recentsAtClick = false;
        p.tableRowOffset = 1;
        p.familyButton = FamilyButton::None;
        p.downloadTimeInMilliseconds = true;
        return p;
    }
};
