#pragma once
// Puts one's own collections into the program: the followed collections page
// under its navigation entry, the collection dialogs behind the collection
// pages' services, the collections side of the search page, and the main
// window's pop-up lists of collections with their notifications. Call once at
// start-up, after the main window's own page set-up (the services it
// installed keep serving the search page and the font detail page).

#include "Home/Collections/KXCollectionServices.h"

class KXFontGroupAddView;

// The real dialogs; what they do not cover goes to the services installed before.
class KXMyCollectionServices : public KXCollectionServices {
  public:
    explicit KXMyCollectionServices(KXCollectionServices* previous = nullptr) : m_previous(previous) {}

    void showSearchPage(QWidget* host, int tabTypeNum, const KXFontEntryList& rows) override;
    void showFontGroupAdd(QWidget* anchor, int fontid, int rowNum,
                          std::function<void(int)> refreshRow) override;
    void showFontDetail(QWidget* host, const KXFontBaseModelPtr& model) override;
    void showFontGroupCreate(QWidget* host, const QString& title, const QVariant& groupid,
                             Completion done) override;
    void showDeleteGroup(QWidget* host, const QVariant& groupID, Completion done) override;
    void showShareCollection(QWidget* host, const QVariant& groupID) override;
    void showLoginWindow() override;
    void openURL(const QString& address) override;

  private:
    KXCollectionServices* m_previous;
};

namespace KXMyCollectionsPagesSetup {
void install();
}
