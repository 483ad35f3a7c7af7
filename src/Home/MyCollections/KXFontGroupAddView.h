#pragma once
// The add-to-collections popover: a clear overlay laid over a font list with
// a white box near the pointer that lists the user's collections, each with a
// tick showing whether the font is in it. Confirming (or a click beside the
// box) sends one request that names every collection that is to hold the
// font; the new-collection button hands the ticks to the main window through
// "createNewGroup". Main thread only.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QStringList>
#include <QVariantMap>

class QLabel;

// The list that opened the popover.
class KXFontGroupAddViewDelegate {
  public:
    virtual ~KXFontGroupAddViewDelegate() = default;
    virtual void refreshowCell(int rowNum) = 0;
    // Only called when the opener set a model (the My fonts page).
    virtual void refreshTags(const QString& collectIds, int fontid, int rowNum,
                             const KXFontBaseModelPtr& model) {
        Q_UNUSED(collectIds);
        Q_UNUSED(fontid);
        Q_UNUSED(rowNum);
        Q_UNUSED(model);
    }
};

class KXFontGroupAddCell;

class KXFontGroupAddCellDelegate {
  public:
    virtual ~KXFontGroupAddCellDelegate() = default;
    virtual void groupsItemButtonClick(const QVariantMap& record) = 0;
};

class KXFontGroupAddCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "addGroupID";
    explicit KXFontGroupAddCell(QWidget* parent = nullptr);

    void setInfoD(const QVariantMap& record);
    QVariantMap infoD() const { return m_infoD; }
    KXBaseButton* itemButton() const { return m_itemButton; }
    // The named images of the button: unticked, and ticked.
    QString imageName() const { return m_imageName; }
    QString alternateImageName() const { return m_alternateImageName; }
    void setDelegate(KXFontGroupAddCellDelegate* delegate) { m_delegate = delegate; }
    void itemButtonClick();

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantMap m_infoD;
    KXBaseButton* m_itemButton = nullptr;
    QString m_imageName;
    QString m_alternateImageName;
    bool m_hover = false;
    KXWeakDelegate<KXFontGroupAddCellDelegate> m_delegate;
};

class KXFontGroupAddView : public KXBaseView,
                           public TableViewDataSource,
                           public TableViewDelegate,
                           public KXFontGroupAddCellDelegate,
                           public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr int kBoxWidth = 220;
    static constexpr int kBoxHeight = 260;
    static constexpr int kRowHeight = 30;

    // Made by the opener as its last child; it pins the popover to its edges.
    explicit KXFontGroupAddView(QWidget* parent = nullptr);
    ~KXFontGroupAddView() override;

    QString fontid() const { return m_fontid; }
    // The rows show the font's ticks from the cached list at once.
    void setFontid(const QString& fontid);
    int rowNum() const { return m_rowNum; }
    void setRowNum(int row) { m_rowNum = row; }
    KXFontBaseModelPtr model() const { return m_model; }
    void setModel(const KXFontBaseModelPtr& model) { m_model = model; }
    KXFontGroupAddViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXFontGroupAddViewDelegate* delegate) { m_delegate = delegate; }

    // The changed set: collection ids in the order of the user's ticks.
    const QStringList& collectedA() const { return m_collectedA; }
    // Places the box for a pointer at this height above the overlay's bottom.
    void setPointerHeight(double height);
    int bottomH() const { return m_bottomH; }

    QWidget* listBgView() const { return m_listBgView; }
    TableView* grouoList() const { return m_grouoList; }
    KXBaseButton* createTagBtn() const { return m_createTagBtn; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }
    double createTagOpacity() const { return m_createTagOpacity; }

    void setUpData();
    void sureBtnClick();
    void newgroupClick();
    void cancelClick();

    // KXFontGroupAddCellDelegate
    void groupsItemButtonClick(const QVariantMap& record) override;
    // TableViewDataSource
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void setUPUI();
    void removePopover();
    void setCreateTagOpacity(double opacity);

    QString m_fontid;
    int m_rowNum = 0;
    KXFontBaseModelPtr m_model;
    KXWeakDelegate<KXFontGroupAddViewDelegate> m_delegate;
    QStringList m_collectedA;
    int m_bottomH = 0;
    bool m_done = false;

    QWidget* m_listBgView = nullptr;
    TableView* m_grouoList = nullptr;
    KXBaseButton* m_createTagBtn = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
    double m_createTagOpacity = 1.0;
};
