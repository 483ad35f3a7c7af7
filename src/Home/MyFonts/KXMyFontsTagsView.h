#pragma once
// The tag bar of the my-fonts page: a create-tag chip followed by one chip per
// record the page hands over, laid out in rows of 92 x 24 chips that wrap at
// the bar's width. Past five rows a strip with an expand button shows at the
// bottom and the bar stays 192 high until expanded. Every layout pass reports
// the height the bar needs; the page makes it the bar's height. Choice is
// multiple: chips toggle themselves and the page decides what it means.
// Main thread only.

#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

class KXMyFontsTag;
class QPushButton;

class KXMyFontsTagsViewDelegate {
  public:
    virtual ~KXMyFontsTagsViewDelegate() = default;
    // {"tag_name": the chip's title, "tag_id": its identifier}; the chip has toggled already.
    virtual void KXMyFontsTagsViewTagButtonClick(const QVariantMap& info) = 0;
    virtual void KXMyFontsTagsViewTagMaxHeight(double height) = 0;
};

class KXMyFontsTagsView : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr int kChipWidth = 92;
    static constexpr int kChipHeight = 24;
    static const QColor kCreateYellow;  // 255, 224, 43
    static const QColor kCreateHover;   // 255, 216, 32

    explicit KXMyFontsTagsView(QWidget* parent = nullptr);

    KXMyFontsTagsViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXMyFontsTagsViewDelegate* delegate) { m_delegate = delegate; }

    // Rebuilds every chip (all off) after the create-tag chip; an empty list changes nothing.
    void setupData(const QVariantList& records);
    // The chip of a new tag, after the create-tag chip and the three fixed chips.
    void addTagButton(const QVariantMap& record);
    // Turns on the chips of these identifiers and off the others.
    void markChosen(const QStringList& identifiers);
    // {"id", "tag_name"}: renames the chips of that identifier.
    void renameTagButton(const QVariantMap& record);
    // Applies the theme's colours again.
    void refreshUI();

    const QList<KXMyFontsTag*>& tagsArray() const { return m_tagsArray; }
    KXBaseView* bottomView();
    QPushButton* launchCloseBtn() {
        bottomView();
        return m_launchCloseBtn;
    }
    // The height the last layout pass reported (0 before any).
    double reportedHeight() const { return m_reportedHeight; }

    // The layout pass for a width W: places the chips and the strip, reports the height.
    void layoutTags(double W);
    void selectorlaunchCloseBtnClick();
    void tagBtnClick(KXMyFontsTag* chip);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    KXMyFontsTag* makeChip(const QVariantMap& record);
    void placeStrip(int height);
    void report(double height);

    KXWeakDelegate<KXMyFontsTagsViewDelegate> m_delegate;
    QList<KXMyFontsTag*> m_tagsArray;
    KXBaseView* m_bottomView = nullptr;
    QPushButton* m_launchCloseBtn = nullptr;
    double m_reportedHeight = 0;
};
