#pragma once
// The main window's pop-up lists of one's own collections (folders) and of
// the followed collections, and what their reports open: a folder's fonts,
// a collection's page, the create, rename, delete, unfollow and share
// dialogs, the recommended collections. Also the window's answers to
// "createNewGroup" (make a collection and file a font into it) and
// "KXHomeRecomAttention" (the followed collections changed).
//
// One object serves one window. It knows the window only through Host, so
// that the window needs no class of this folder: the integration fills Host
// from KXHomeViewController. The pop-up closes 0.8 s after a pointer event
// outside it and outside both navigation entries; the delay runs on the
// scheduler, which tests replace. Main thread only.

#include "Home/HomeWindow/KXHomeSidebarLists.h"
#include "Home/MyCollections/KXGroupExtendView.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class KXSidebarCollections : public QObject, public KXGroupExtendViewDelegate, public KXHomeSidebarLists {
    Q_OBJECT
  public:
    struct Host {
        QPointer<QWidget> view;          // the controller's view: dialogs and pages go here
        QPointer<QWidget> navigation;    // the left column; the pop-up opens at its right edge
        QPointer<QWidget> focusEntry;    // the "关注的合集" entry
        QPointer<QWidget> foldersEntry;  // the "收藏的字体" entry, when there is one
        std::function<void(const QString& identifier)> switchTo;
        // The catalogue list's kind (1 catalogue, 10 enterprise...).
        std::function<int()> listKind;
    };
    using Scheduler = std::function<void(QObject* context, int ms, std::function<void()> fn)>;

    static constexpr int kCloseDelayMs = 800;
    static constexpr int kAddFontDelayMs = 1000;
    inline static const QString kFollowedMode = QStringLiteral("myfocus");

    explicit KXSidebarCollections(Host host, QObject* parent = nullptr);
    ~KXSidebarCollections() override;

    // The navigation entries come and go with the sign-in: the window hands the present ones.
    void setEntries(QWidget* focusEntry, QWidget* foldersEntry) {
        m_host.focusEntry = focusEntry;
        m_host.foldersEntry = foldersEntry;
    }
    // Dispatch::after unless replaced.
    void setScheduler(Scheduler scheduler) { m_scheduler = std::move(scheduler); }

    // The pointer rested on an entry: fetch and show.
    void MouseOnMyFocus() override;
    void MouseOnMyCollection();
    // "createNewGroup" ({"fontid", "rowNum", "tagid"}), or a plain new collection.
    void addNewGroup(const QVariantMap& payload = {}) override;
    // Files a font into the listed collections.
    void newTagID(const QString& collectIds, const QString& fontid, int rowNum);
    // "KXHomeRecomAttention": the followed collections are fetched again.
    void focusExpandNoti() override;

    KXGroupExtendView* groupExtendView() const { return m_groupExtendView; }
    bool monitoring() const { return m_monitoring; }

    // KXHomeSidebarLists
    const QVariantList& groupArray() const override { return m_groupArray; }
    void setGroupArray(const QVariantList& folders) override { m_groupArray = folders; }
    const QVariantList& followArray() const override { return m_followArray; }
    void setFollowArray(const QVariantList& collections) override { m_followArray = collections; }
    void refuseDefaultFolder() override;
    void openRenameDialog(const QVariantMap& folder) override;
    void openDeleteDialog(const QVariantMap& folder, std::function<void()> deleted) override;

    // KXGroupExtendViewDelegate
    void KXGroupExtendCellClik(const QVariantMap& record, const QString& from) override;
    void KXGroupExtendBtnClik(const QVariantMap& record, bool fristBtnClick) override;
    void KXGroupExtendBottomBtnClikFrom(const QString& from) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void present(bool followed, const QVariantList& rows);
    void removePopupIfTopmost();
    void removePopup();
    void startMonitor();
    void stopMonitor();
    bool isTopmost(const QWidget* view) const;
    QWidget* topmost() const;
    void pointerAt(const QPoint& globalPos);

    Host m_host;
    Scheduler m_scheduler;
    QPointer<KXGroupExtendView> m_groupExtendView;
    QPointer<QWidget> m_detailView;
    QString m_shownFrom;
    QVariantList m_shownRows;
    bool m_monitoring = false;
    QVariantList m_groupArray;
    QVariantList m_followArray;
};
