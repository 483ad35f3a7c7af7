#pragma once
// What the column's folder and followed-collection tables use of the window's
// collection lists: the two lists as last fetched, and the dialogs and fetches
// the lists' pop-ups use as well (one implementation serves both). The
// collection area provides it through KXHomeWindowHooks::sidebarLists. Main
// thread only.

#include <QVariantList>
#include <QVariantMap>
#include <functional>

class KXHomeSidebarLists {
  public:
    virtual ~KXHomeSidebarLists() = default;

    // The user's folders (the first is the default folder) and followed collections.
    virtual const QVariantList& groupArray() const = 0;
    virtual void setGroupArray(const QVariantList& folders) = 0;
    virtual const QVariantList& followArray() const = 0;
    virtual void setFollowArray(const QVariantList& collections) = 0;

    // The default folder is neither renamed nor deleted: the HUD says so.
    virtual void refuseDefaultFolder() = 0;
    // The rename dialog of a folder; nothing follows its completion.
    virtual void openRenameDialog(const QVariantMap& folder) = 0;
    // The delete dialog of a folder; deleted (if any) runs after a successful delete.
    virtual void openDeleteDialog(const QVariantMap& folder, std::function<void()> deleted) = 0;
    // The create dialog; the new folder goes to the end of the list and of the
    // user's stored folders ("createNewGroup" payload: the font to file into it).
    virtual void addNewGroup(const QVariantMap& payload) = 0;
    // Fetches the followed collections and shows their pop-up.
    virtual void MouseOnMyFocus() = 0;
    // Fetches the followed collections into the user's stored list only.
    virtual void focusExpandNoti() = 0;
};
