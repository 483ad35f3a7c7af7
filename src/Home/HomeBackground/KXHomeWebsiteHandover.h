#pragma once
// The hand-over from the service's website: the application shell decodes the
// link into KXGlobalDataBase browserType (and webBrowserFontid), then the main
// window's controller forwards KXBrowserHandoverTarget::webBrowserhandel()
// here. Each hand-over is consumed once: browserType is back at 0 as soon as
// its handler has started. Also downloads the user's recommended and
// web-activated fonts. Main thread only; every delay and answer is bound to
// this object.

#include "Home/HomeBackground/KXHomeBackgroundHost.h"
#include "Platform/Blocks.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class KXHTTPBUSINESS;
class QWidget;

class KXHomeWebsiteHandover : public QObject {
    Q_OBJECT
  public:
    // The notification an open search page reloads its results on.
    static inline const QString kRefreshSearchView = QStringLiteral("refreshserchview");
    // Web-activated fonts downloaded at most, taken from the front of the list.
    static constexpr int kMaxWebActiveDownloads = 30;

    // host outlives this object (the controller owns both).
    explicit KXHomeWebsiteHandover(KXHomeBackgroundHost& host, QObject* parent = nullptr);
    ~KXHomeWebsiteHandover() override;

    // Runs the handler of the pending kind (1 to 5), then sets browserType to 0.
    void webBrowserhandel();

    void webBrowserNologin();
    void webBrowserOtherUser();
    void webBrowserUseFont();
    void webBrowserRefreshList();
    void webBrowserOpenMemberFontList();

    // Shows the build's channel (the configuration's "From") in a HUD over the window.
    void testAppFrom();
    // A control's action that has nothing to do.
    void checkbtn() {}

    // Downloads the recommended and web-activated fonts while a user is signed in.
    void downloadWebFontsList();
    // The ids downloadWebFontsList hands on: the recommended ids, then at most
    // kMaxWebActiveDownloads web-activated ids.
    static QStringList webFontIdsToDownload(const QString& recommendFont, const QStringList& webActive);

    // What "暂不切换" starts after the trial checks (the recommendation timer).
    void setStartRefreshTime(VoidBlock start) { m_startRefreshTime = std::move(start); }
    // Where the font ids go; KXFontsCore::downloadFontsWithFontIds unless set (tests).
    using FontsDownloader = std::function<void(const QStringList& fontIds)>;
    void setFontsDownloader(FontsDownloader downloader) { m_downloader = std::move(downloader); }

  private:
    // Lays the sheet over the controller's view, in place of an earlier one.
    void showSheet(QWidget* sheet);
    void showFoundFont(const KXFontBaseModelPtr& font);

    KXHomeBackgroundHost& m_host;
    VoidBlock m_startRefreshTime;
    FontsDownloader m_downloader;
    std::unique_ptr<KXHTTPBUSINESS> m_bussinessR;
    QPointer<QWidget> m_sheet;
    int m_lookup = 0;  // the latest font lookup; older answers are dropped
};
