#pragma once
// What the collection and folder pages ask of pages and dialogs that live
// elsewhere: the search page, the add-to-folders pop-over, the folder and
// collection dialogs (create, rename, delete, share), the font detail page,
// the login window and the browser. The built-in services open the real
// pop-over and dialogs; the program installs the pages that live elsewhere
// (search, font detail), and until one is installed its operation does
// nothing (logged). Tests install a recorder. Main thread only.

#include "Home/HomeData/KXFontEntry.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QWidget;

class KXCollectionServices {
  public:
    using Completion = std::function<void(const QVariantMap& result)>;

    virtual ~KXCollectionServices() = default;

    static KXCollectionServices& current();
    // nullptr puts the built-in one back; not owned.
    static void setCurrent(KXCollectionServices* services);

    // The search page laid over host, searching a list of the given kind.
    virtual void showSearchPage(QWidget* host, int tabTypeNum, const KXFontEntryList& rows);
    // The add-to-folders pop-over for a font row; refreshRow(rowNum) after an add.
    virtual void showFontGroupAdd(QWidget* anchor, int fontid, int rowNum,
                                  std::function<void(int)> refreshRow);
    // The same pop-over for a record of the My fonts page: tagsChanged gets the
    // ids of the collections that hold the font after a confirmed change.
    virtual void showFontGroupAddForRecord(QWidget* anchor, const KXFontBaseModelPtr& model, int rowNum,
                                           std::function<void(const QString& collectIds)> tagsChanged);
    // The font detail page for a record, laid over host.
    virtual void showFontDetail(QWidget* host, const KXFontBaseModelPtr& model);
    // The create (groupid empty) or rename dialog of a folder over host;
    // done gets {id, tag_name} after a creation, {tag_name} after a rename.
    virtual void showFontGroupCreate(QWidget* host, const QString& title, const QVariant& groupid,
                                     Completion done);
    // The delete confirmation of a folder over host; done after a delete.
    virtual void showDeleteGroup(QWidget* host, const QVariant& groupID, Completion done);
    // The share dialog of a collection over host.
    virtual void showShareCollection(QWidget* host, const QVariant& groupID);
    // The login window, in front and centred (an open one is reused).
    virtual void showLoginWindow();
    // Opens an http/https address in the browser.
    virtual void openURL(const QString& address);

    // An http or https address with a host: the only kind a page opens.
    static bool isWebAddress(const QString& address);
};
