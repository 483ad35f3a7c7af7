#pragma once
// The result of one recognition: the recognised picture with a mark and a
// label on each text part (at most three), a tab per part, the font the
// service identified for the selected part (the top result cell) and a table
// of the catalogue fonts it recommends, under the search header and above the
// font lists' bottom bar.
//
// Every font row here is the one catalogue row driven by the one list
// controller: the table by one controller, each part's top result cell by a
// controller of its own showing that one record, all with the recognition
// policy. The page adds what is its own: the notice for a font the catalogue
// cannot deliver, the preview pictures of the part's text, the row numbers
// of collecting (1000 + part for a top cell) and the process-wide row height.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Home/HomeListView/KXFontListPolicy.h"
#include "Home/Recognition/KXRecognitionDayLook.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class KXFontListController;
class KXHomeListTableCellView;
class KXHomeListTopView;
class KXHTTPBUSINESS;
class KXRecognitionTipBubble;
class QLabel;
class TableView;

// One recognised text part.
struct KXAIResultFontModel {
    QString chineseStr;
    QVariant left, top, right, bottom;  // pixels of the sent picture, from its top-left
    QVariantList recommendDataArray;
    // The identified font; an empty record until one is set.
    KXFontBaseModelPtr baseModel();
    void setBaseModel(KXFontBaseModelPtr model) { m_baseModel = std::move(model); }

  private:
    KXFontBaseModelPtr m_baseModel;
};

class KXAIFontMatchView : public KXBaseView,
                          public KXHomeListBottomViewDelegate,
                          public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr double kPictureBoxWidth = 274;
    static constexpr double kPictureBoxHeight = 172;
    static constexpr int kMaxParts = 3;

    // The rows' height, one for the whole process (110 at start).
    static double rowHeight();
    static void setRowHeight(double height);
    // The height the bottom bar's slider value gives.
    static double rowHeightForSliderValue(float value);
    // The policy of the page's font rows.
    static KXFontListPolicy recognitionPolicy();

    // Where a picture of the given pixel size is shown in the picture box, and its scale.
    struct PictureLayout {
        QRectF frame;
        double scale = 1;
    };
    static PictureLayout pictureLayout(const QSize& pixels);

    explicit KXAIFontMatchView(QWidget* parent = nullptr);
    ~KXAIFontMatchView() override;

    std::function<void()> reselectImageBlock;
    // "baseImage" (the picture sent) and "parts" (the service's part dictionaries).
    void aiFontResult(const QVariantMap& result);

    void backBtnClick();
    void reSelectImage();
    void showTipsBtnClick();
    void topImgButtonClick(KXBaseButton* sender);
    void tapButtonClick(KXBaseButton* sender);
    void showDataWithTapIndex(int index);
    // An entry changed elsewhere: below 1000 a table row, from 1000 a top cell.
    void refreshowCell(int rowNum);
    void searchingClick();
    void loginClick();

    // What a click on a font does (part index of a top cell, or -1 for the table).
    void cellMouseDown(const KXFontBaseModelPtr& model, int topCell);
    void collectionBtnClick(const KXFontBaseModelPtr& model, int topCell);

    // KXHomeListBottomViewDelegate
    void homeListBottomViewSliderValueChange(float value) override;
    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    const std::vector<KXAIResultFontModel>& resultFontArray() const { return m_parts; }
    int selectedIdentifyFontIndex() const { return m_selected; }
    QLabel* topImageView() const { return m_topImageView; }
    const QList<QLabel*>& topTargertImgA() const { return m_marks; }
    const QList<KXBaseButton*>& topImgButtonA() const { return m_labels; }
    const QList<KXBaseButton*>& tapButtonA() const { return m_tabs; }
    QWidget* imageBgView() const { return m_imageBgView; }
    QWidget* topBgview() const { return m_topBgview; }
    TableView* tableView() const { return m_tableView; }
    KXFontListController& tableList() { return *m_tableList; }
    // The shown top result cells (one per shown part) and their lists.
    int topCellCount() const { return m_topCellCount; }
    TableView* topCellTable(int part) const;
    KXFontListController* topCellList(int part) const;
    KXHomeListTableCellView* topCellView(int part) const;
    KXHomeListBottomView* bottomView() const { return m_bottomView; }
    KXBaseButton* tipBtn() const { return m_tipBtn; }
    KXBaseButton* reselectPictureBtn() const { return m_reselectPictureBtn; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    QWidget* tipBgView() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class RowOwner;
    class TopCellSource;
    struct TopCell;

    KXRecognitionDayLook m_dayLook;  // made before the views

    void setUpUI();
    void select(int index);
    void applyLook(int index, bool selected);
    // Binds a part into its top cell; fresh takes a new catalogue record.
    void reloadCurrentFontDataWithView(int part, bool fresh);
    void topCellPreview(int part);
    void applyTablePreviews(const QVariantList& lists);

    std::vector<KXAIResultFontModel> m_parts;
    int m_selected = 0;
    int m_topCellCount = 0;
    QList<QLabel*> m_marks;
    QList<KXBaseButton*> m_labels;
    QList<KXBaseButton*> m_tabs;
    QVariantMap m_recommendFontImageDic;
    QVariantMap m_identifyFontImageDic;

    KXHomeListTopView* m_topView = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    KXBaseButton* m_reselectPictureBtn = nullptr;
    KXBaseButton* m_tipBtn = nullptr;
    KXBaseView* m_topBgview = nullptr;
    QWidget* m_imageBgView = nullptr;
    QLabel* m_topImageView = nullptr;
    QWidget* m_lineView = nullptr;
    QWidget* m_lineView2 = nullptr;
    TableView* m_tableView = nullptr;
    KXHomeListBottomView* m_bottomView = nullptr;
    KXRecognitionTipBubble* m_tipBubble = nullptr;

    std::unique_ptr<KXFontListController> m_tableList;
    std::unique_ptr<RowOwner> m_tableOwner;
    std::array<std::unique_ptr<TopCell>, kMaxParts> m_topCells;
    std::unique_ptr<KXHTTPBUSINESS> m_httpB;
};
