#pragma once
// The road of a row click in the My fonts list and in the member fonts list:
// usage report, lookup of the font on the machine, download through the
// road's own transport, unpacking by the font core, then the font core's
// change of font; the record stays busy until "endcellloading" names the path
// that was handed over. Both lists run this one road; they differ only in the
// points of KXMemberFontsRoadPolicy.
//
// A page owns one road, gives it a policy and an owner (KXMemberFontsRoadOwner:
// how to redraw the row of a record, sign-in, toasts, what to do when a font
// was unpacked or finished) and hands it clicks:
//
//   m_road = new KXMemberFontsRoad(KXMemberFontsRoadPolicy::myFonts(), this, this);
//   void cellMouseDown(const KXFontBaseModelPtr& m) override { m_road->click(m); }
//
// Busy records are kept by the path handed to the font core and, while a file
// arrives, by font id; never by row number, which a reload makes stale. A
// second record of a font whose download runs joins that download. A record
// whose row is gone still ends; its entry goes with it.
//
// Main thread only. Answers of the transport, the unpacker and the font core
// reach the road through hops bound to it: nothing runs on a road that is
// gone, so a road that goes abandons the shared state of the transfers it
// started and can no longer end. What a finished unpack must not lose (installed-fonts file, local-fonts
// table, the store's id lists) is written on the unpacker's thread first.

#include "Home/HomeData/KXFontBaseModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class KXHTTPBUSINESS;
class KXHTTPREQUEST;
class QWidget;

// Where the two lists differ.
//
//                               My fonts              member list
//   signed out                  login (type 1 member) owner's login request
//   other-machine toast, 10 s   yes                   no
//   recently used fonts         click and unpack      no
//   private store checked       member / is_install 0 every record
//   plist entry dropped         file missing          store lacks the font
//   PostScript-name activation  yes                   no
//   download progress shown     no                    0.85 x fraction
//   selection mark              no                    yes
//   every download a member    no                    yes
//   after an unpack             local section, plist  store only
struct KXMemberFontsRoadPolicy {
    QString name;
    bool ownLogin = true;            // false: the owner's login request, any font
    bool otherPcAndThrottle = true;  // the "not on this machine" toast and the click throttle
    bool recentsUsed = true;         // recently used fonts at the click and the unpack
    bool storeCheckForEveryRecord = false;
    bool dropPlistEntryWhenStoreLacks = false;  // else only when its file is missing
    bool postScriptActivation = true;
    bool downloadProgress = false;  // 0.85 x the fraction while the file arrives
    bool selects = false;           // the clicked record becomes the selected one
    bool everyDownloadIsMember = false;
    bool localSection = true;  // unpacked fonts go to the owner's local section

    static KXMemberFontsRoadPolicy myFonts();
    static KXMemberFontsRoadPolicy memberList();
};

// What the road needs from the page that shows the rows. Main thread.
class KXMemberFontsRoadOwner {
  public:
    virtual ~KXMemberFontsRoadOwner() = default;
    // Draws the row of the record again (nothing when no row shows it).
    virtual void reloadRecord(const KXFontBaseModelPtr& record) = 0;
    // True while the record is one of the page's rows; a click on a record
    // that is gone stops after the report.
    virtual bool holdsRecord(const KXFontBaseModelPtr& record) const {
        Q_UNUSED(record);
        return true;
    }
    // A signed-out click. loginType is 1 for a member font. The default opens
    // the login window through the member gate's pages.
    virtual void openLogin(int loginType);
    // Where the road's toasts go; none: no toast.
    virtual QWidget* toastView() const { return nullptr; }
    // The clicked record becomes the selected one (member list).
    virtual void selectRecord(const KXFontBaseModelPtr& record) { Q_UNUSED(record); }
    // A font was unpacked and recorded (My fonts: a finished copy goes to its
    // local fonts section).
    virtual void fontUnpacked(const KXFontBaseModelPtr& record) { Q_UNUSED(record); }
    // The font core finished with the record's font (My fonts: its recently
    // used section).
    virtual void activationEnded(const KXFontBaseModelPtr& record) { Q_UNUSED(record); }
    // The download or unpack failed; the busy state has ended already.
    virtual void transferFailed(const KXFontBaseModelPtr& record) { Q_UNUSED(record); }
};

class KXMemberFontsRoad : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kOtherPcToast = "此电脑未安装该字体";

    KXMemberFontsRoad(const KXMemberFontsRoadPolicy& policy, KXMemberFontsRoadOwner* owner,
                      QObject* parent = nullptr);
    ~KXMemberFontsRoad() override;

    const KXMemberFontsRoadPolicy& policy() const { return m_policy; }

    // The road of a row click.
    void click(const KXFontBaseModelPtr& record);
    // "endcellloading" with {"ttfPath"}: every record busy under the path ends.
    void endActivityCell(const QVariantMap& userInfo);

    // The pseudo paths of a store font and of a font known by PostScript name.
    static QString memberFontPath(int fontid);
    static QString postScriptPath(const QString& psName);

    // Paths handed to the font core whose end has not come yet.
    QStringList busyPaths() const { return m_busyByPath.keys(); }
    // Font ids whose file is being fetched or unpacked.
    QList<int> transferringIds() const { return m_transfers.keys(); }

    // The unpacking step: the font core's unless replaced (tests). Its blocks may run on any thread.
    using Unpacker = std::function<void(
        const QString& archive, bool storeFont, int fontid, std::function<void(double)> progress,
        std::function<void(const QString&)> success, std::function<void(const QString&)> fail)>;
    void setUnpacker(Unpacker unpacker) { m_unpacker = std::move(unpacker); }

  private:
    using Records = std::vector<std::weak_ptr<KXFontBaseModel>>;
    struct Transfer {
        Records records;
        QString url;
        QString timingKey;
        // What the unpack needs of the font (name, install and member flags), kept from the start:
        // the records may all be gone when the file arrives.
        KXFontBaseModelPtr font;
        // This road started the font's shared transfer state (not joined another list's).
        bool tracked = false;
    };

    bool sessionFont(const KXFontBaseModel& m) const;
    void activate(const KXFontBaseModelPtr& m, const QString& path);
    void download(const KXFontBaseModelPtr& m);
    void unpack(int fontid, const QString& archive);
    void unpacked(int fontid, const QString& usable, bool storeFont, const QString& archive);
    void transferFailed(int fontid, const QString& archive);
    void sendUsageReport(int fontid);
    void busy(const QString& path, const KXFontBaseModelPtr& m);
    void forEachLive(const Records& records, const std::function<void(const KXFontBaseModelPtr&)>& fn);

    KXMemberFontsRoadPolicy m_policy;
    KXMemberFontsRoadOwner* m_owner;
    QHash<QString, Records> m_busyByPath;
    QHash<int, Transfer> m_transfers;
    std::unique_ptr<KXHTTPREQUEST> m_request;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    Unpacker m_unpacker;
};
