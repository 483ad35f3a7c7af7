#pragma once
// The page of the main window's recognition tab ("智能识字"): a search header
// and a scrolling column with the upload card (pick a picture, or drop one on
// the card), the picture requirements and the reasons a font may not be
// found. A picture that passes the checks opens the recognition window over a
// cover on the main window; its result is shown on a result page laid over
// this page.

#include "Home/Recognition/KXRecognitionDayLook.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QLabel>
#include <QPointer>
#include <QVariantMap>
#include <array>

class KXHomeListTopView;
class QScrollArea;

class KXBaseButtonDragDelegate {
  public:
    virtual ~KXBaseButtonDragDelegate() = default;
    virtual void dragDropViewFileList(const QStringList& paths) = 0;
    virtual void KXAIDragButtonEnter() = 0;
    virtual void KXAIDragButtonExited() = 0;
};

// The transparent drop target over the upload card. The card's controls are
// its children, so clicks and hovering reach them while drops anywhere on the
// card arrive here.
class KXAIDragButton : public QWidget {
    Q_OBJECT
  public:
    explicit KXAIDragButton(QWidget* parent = nullptr);
    KXBaseButtonDragDelegate* dragDelegate() const { return m_dragDelegate.get(); }
    void setDragDelegate(KXBaseButtonDragDelegate* delegate) { m_dragDelegate = delegate; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    KXWeakDelegate<KXBaseButtonDragDelegate> m_dragDelegate;
};

class DragDropViewDelegate {
  public:
    virtual ~DragDropViewDelegate() = default;
    virtual void dragDropViewFileList(const QStringList& paths) = 0;
};

// An image view that takes dropped files and hands their paths on.
class DragDropImageView : public QLabel {
    Q_OBJECT
  public:
    explicit DragDropImageView(QWidget* parent = nullptr);
    DragDropViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(DragDropViewDelegate* delegate) { m_delegate = delegate; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    KXWeakDelegate<DragDropViewDelegate> m_delegate;
};

class KXAIFontRecognitionView : public KXBaseView,
                                public KXBaseButtonDragDelegate,
                                public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXAIFontRecognitionView(QWidget* parent = nullptr);
    ~KXAIFontRecognitionView() override;

    void uploadBtnClick() { openPanelForImage(); }
    void openPanelForImage();
    // Checks and reports the first picture, then opens the recognition window.
    void imageFileWithPathArray(const QStringList& paths);
    // Shows the result page over the page.
    void AIFontMatchView(const QVariantMap& result);
    void searchingClick();

    // KXBaseButtonDragDelegate
    void dragDropViewFileList(const QStringList& paths) override;
    void KXAIDragButtonEnter() override;
    void KXAIDragButtonExited() override;
    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    KXHomeListTopView* topView() const { return m_topView; }
    QScrollArea* scrollView() const { return m_scrollView; }
    KXBaseView* topBgView() const { return m_topBgView; }
    KXBaseButton* uploadBtn() const { return m_uploadBtn; }
    KXAIDragButton* coverView() const { return m_coverView; }
    QLabel* dragAddImgView() const { return m_dragAddImgView; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildColumn(QWidget* column);
    void placeSamples(int columnWidth);
    // A recognition window is open over the main window.
    bool recognitionWindowCovers() const;
    void showDropLook(bool on);

    KXRecognitionDayLook m_dayLook;  // made before the views
    KXHomeListTopView* m_topView;
    QScrollArea* m_scrollView;
    KXBaseView* m_topBgView = nullptr;
    KXAIDragButton* m_coverView = nullptr;
    KXBaseButton* m_uploadBtn = nullptr;
    QLabel* m_dragAddImgView = nullptr;
    std::array<QLabel*, 2> m_samplePictures{};
    std::array<QLabel*, 2> m_sampleCaptions{};
};
