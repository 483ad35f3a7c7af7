#pragma once
// The filter panel a font list lays over itself. Four modes: 1 the style pane,
// 2 the weight pane, 3 the type pane (each a top bar with "全部" and "清除" and
// a run of tag buttons), 4 the advanced sheet filling the panel. The lists
// open it in mode 4. Every change goes to the owner as the tag dictionary.
//
// To open it from a list:
//   auto* panel = new KXFilterView(QRect(), listView);
//   panel->setTypeNum(kind); panel->setDataArray(groups); panel->setDelegate(owner);
//   panel->selectedFilterType(4);
//   Layout::anchor(panel).left(0).right(0).bottom(0).top(81);

#include "Home/Filter/KXAdvancedFilterView.h"
#include "Home/Filter/KXFilterFontWeighCell.h"
#include "Home/Filter/KXFilterViewDelegate.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>
#include <memory>

class KXBaseButton;
class KXFilterTagButton;
class KXHTTPBUSINESS;
class QLabel;

class KXFilterView : public KXBaseView,
                     public KXAdvancedFilterViewDelegate,
                     public KXFilterFontWeighCellDelegate {
    Q_OBJECT
  public:
    explicit KXFilterView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~KXFilterView() override;

    KXFilterViewDelegate* delegate() const {
        return dynamic_cast<KXFilterViewDelegate*>(KXBaseView::delegate());
    }
    void setDelegate(KXFilterViewDelegate* delegate) { KXBaseView::setDelegate(delegate); }
    int typeNum() const { return m_typeNum; }
    void setTypeNum(int kind) { m_typeNum = kind; }
    QVariantList dataArray() const { return m_dataArray; }
    // Mode 4: the tag groups. Modes 1 to 3: [English, Chinese], each a list of
    // one-entry dictionaries {group: tags}: 0 style, 2 type, 3 weight.
    void setDataArray(const QVariantList& data) { m_dataArray = data; }

    // Shows a mode (1 to 4).
    void selectedFilterType(unsigned int mode);
    unsigned int currentMode() const { return m_mode; }

    QVariantMap tagsDD() const { return m_tagsDD.dictionary(); }
    QString tagsStr() const { return m_tagsStr; }
    QString classStr() const { return m_classStr; }
    QVariantList tagsData() const { return m_tagsData; }
    QWidget* topAreaView() const { return m_topAreaView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseButton* allSelectedBtn() const { return m_allSelectedBtn; }
    KXBaseButton* clearSelectedBtn() const { return m_clearSelectedBtn; }
    QWidget* bgView() const { return m_bgView; }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }
    // The tag buttons of the pane shown, in order.
    QList<KXFilterTagButton*> paneButtons() const;
    KXFilterFontWeighCell* weightCell() const;
    KXAdvancedFilterView* advancedView() const;

    // From the advanced sheet: its dictionary becomes the panel's; the owner is told.
    void filterViewTagsClick(const QVariantMap& tags) override;
    void KXFilterFontWeighCellBtnClick(const KXFilterWeightEvent& event) override;

    void btnClick(KXFilterTagButton* button);
    void allSelectedBtnClick();
    void clearSelectedBtnClick();
    void filterviewCloseClick();

  private:
    void showTopBar();
    void clearButtonArea();
    void tagPane(int position, bool typePane);
    void weightPane();
    void advancedSheet();
    bool takeLanguageEntry(int position);
    void placeButtonArea(int n);
    void tellOwner();
    void report(const QString& name, const QVariant& key);

    int m_typeNum = 0;
    QVariantList m_dataArray;
    unsigned int m_mode = 0;
    KXFilterSelection m_tagsDD;
    QVariantList m_tagsData;
    QString m_classStr;
    QString m_tagsStr;
    std::unique_ptr<KXHTTPBUSINESS> m_httpR;
    QPointer<KXBaseView> m_topAreaView;
    QLabel* m_titleLabel = nullptr;
    KXBaseButton* m_allSelectedBtn = nullptr;
    KXBaseButton* m_clearSelectedBtn = nullptr;
    QPointer<KXBaseView> m_bgView;
    QPointer<KXBaseButton> m_cancelBtn;
};
