#pragma once
// One font row of the my-fonts list. It shows a record as its preview image
// (or as its name set in the font), the free or members' mark, an activation
// toggle (or the local-font icon for fonts found on this machine, ids above
// 2000000) and a spinner while the font is fetched. The toggle and the
// context menu's activate items go to the service through KXMyFontsCellCore;
// clicks, right clicks and tag commands go to the delegate (the page). The row
// does not know its section: all it shows follows from the record, the
// signed-in user and the font's transfer and request in KXFontTransfers, which
// every row of the font draws; the row keeps no busy state. Main thread only;
// the answers of requests hop to it.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"
#include "Widgets/Menu/KXRightMenuAlertView.h"

#include <QPointer>
#include <QSizeF>
#include <functional>

class FontPreviewView;
class KXActiveFontImageView;
class KXMyFontslistCell;
class KXSpinningImageView;
class QLabel;
class QMouseEvent;

class KXMyFontslistCellDelegate {
  public:
    virtual ~KXMyFontslistCellDelegate() = default;
    virtual void KXMyFontslistCellMouseDown(const KXFontBaseModelPtr& model) { Q_UNUSED(model); }
    virtual void KXMyFontslistCellRightMouseDown(const KXFontBaseModelPtr& model, QMouseEvent* event,
                                                 KXMyFontslistCell* cell) {
        Q_UNUSED(model);
        Q_UNUSED(event);
        Q_UNUSED(cell);
    }
    virtual void KXMyFontslistCellEditFontFromTag(const KXFontBaseModelPtr& model) { Q_UNUSED(model); }
    virtual void KXMyFontslistCellDeleteFontFromTag(const KXFontBaseModelPtr& model) { Q_UNUSED(model); }
    virtual void showloginWindows() {}
    // After every successful activation (true) or deactivation (false) the row started.
    virtual void activeOrCancelSucceedState(bool activated, int fontid) {
        Q_UNUSED(activated);
        Q_UNUSED(fontid);
    }
};

class KXMyFontslistCell : public KXBaseView,
                          public KXBaseButtonDelegate,
                          public KXRightMenuActiveAlertViewDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXMyFontsListCellID";
    static constexpr int kFirstLocalFontId = 2000000;  // ids above are fonts found on this machine
    static const QString kNetworkBad;                  // "网络不好，请稍后再试"

    explicit KXMyFontslistCell(QWidget* parent = nullptr);

    KXMyFontslistCellDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXMyFontslistCellDelegate* delegate) { m_delegate = delegate; }
    bool isHighLight() const { return m_isHighLight; }
    void setIsHighLight(bool on);
    const KXFontBaseModelPtr& model() const { return m_model; }
    void setModel(const KXFontBaseModelPtr& model);

    bool isPurchased() const { return m_isPurchased; }
    bool isHiddenFree() const { return m_isHiddenFree; }
    bool isHiddenMember() const { return m_isHiddenMember; }
    QString urlString() const { return m_urlString; }
    // The toggle's state as last set: 0 inactive, 1 active, 2 loading, 3 succeeded.
    int toggleState() const { return m_toggleState; }
    // False while a request for the font runs (from any row).
    bool toggleClickEnabled() const;
    bool isSpinning() const;

    // User actions.
    void coverBtnClick();
    void activeBtnClicked();
    void editBtnClick();
    void editFontTags();
    void deleteFontTags();
    // KXRightMenuActiveAlertViewDelegate: the menu's activation items.
    void KXRightMenuAlertViewActiveFont() override;
    void KXRightMenuAlertViewCancelActiveFont() override;
    // Activates (or deactivates) a record that the row may no longer show (the context menu's entries).
    void activateRecord(const KXFontBaseModelPtr& record, bool activate);
    void mouseEntered();
    void mouseExited();

    // KXBaseButtonDelegate (the edit-tag button)
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    QLabel* centerIMgView() const { return m_centerIMgView; }
    // The name, in the font's own face once it is drawn.
    FontPreviewView* centerLabel() const { return m_centerLabel; }
    KXBaseButton* editTagBtn() const { return m_editTagBtn; }
    KXBaseView* rightCoverBg() const { return m_rightCoverBg; }
    KXBaseView* rightCoverSlideBgView() const { return m_rightCoverSlideBgView; }
    KXBaseButton* coverBtn() const { return m_coverBtn; }
    QLabel* freeFlagImageView() const { return m_freeFlagImageView; }
    QLabel* memberFlagImageView() const { return m_memberFlagImageView; }
    KXActiveFontImageView* activeImageView() const { return m_activeImageView; }
    QLabel* localFontImageView() const { return m_localFontImageView; }
    KXSpinningImageView* stateImgView() const { return m_stateImgView; }
    // The label is pinned to the row's bottom (fonts whose metrics sit low) rather than centred.
    bool labelOnBottom() const { return m_labelOnBottom; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setBaseUPUI();
    void setUPUI();
    void setUPData();
    void layoutParts();
    void applyMarks();
    bool showsFont(int fontid) const;
    void setToggle(int state);
    void drawRestingToggle();
    // The toggle and the spinner as the font's transfer and request stand.
    void drawTransfer();
    void requestEnded(bool activated);
    void starRotationAnimation();
    void stopAllAnimations();
    void rereadMemberMark();
    void startActivation(const KXFontBaseModelPtr& model, bool fromRowClick);
    void startDeactivation(const KXFontBaseModelPtr& model);
    // answered (optional) hears whether the service granted it, after the row did.
    void startRequest(const KXFontBaseModelPtr& model, bool activate,
                      std::function<void(bool succeeded)> answered = {});
    // tell: the answer is shown in a toast.
    static void requestAnswered(const KXFontBaseModelPtr& model, bool activate, bool succeeded,
                                const KXWeakDelegate<KXMyFontslistCellDelegate>& page, bool tell = true);
    // Switched off again on the service, without a word of its own: the
    // reason the font could not be written is what the user reads.
    static void switchOffUnwritten(const KXFontBaseModelPtr& model,
                                   const KXWeakDelegate<KXMyFontslistCellDelegate>& page);
    static void showToast(const QString& text, int type);
    QColor shadingColour() const;
    void paintBackground(const QColor& colour);

    KXWeakDelegate<KXMyFontslistCellDelegate> m_delegate;
    KXFontBaseModelPtr m_model;
    bool m_isHighLight = false;
    bool m_isPurchased = false;
    bool m_isHiddenFree = true;
    bool m_isHiddenMember = true;
    bool m_labelOnBottom = false;
    bool m_hovered = false;
    int m_toggleState = 0;
    QString m_urlString;
    QSizeF m_previewSize;   // the loaded picture's size; empty until it is in
    QString m_centerTitle;  // the name's whole text

    QLabel* m_centerIMgView = nullptr;
    FontPreviewView* m_centerLabel = nullptr;
    KXBaseButton* m_editTagBtn = nullptr;
    KXBaseView* m_rightCoverBg = nullptr;
    KXBaseView* m_rightCoverSlideBgView = nullptr;
    KXBaseButton* m_coverBtn = nullptr;
    QLabel* m_freeFlagImageView = nullptr;
    QLabel* m_memberFlagImageView = nullptr;
    KXActiveFontImageView* m_activeImageView = nullptr;
    QLabel* m_localFontImageView = nullptr;
    KXSpinningImageView* m_stateImgView = nullptr;
};
