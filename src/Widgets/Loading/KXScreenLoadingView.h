#pragma once
// The one loading overlay of the process: laid over a page's view while its
// data loads, two spinning logos and a line of text, optionally a back button
// that closes the page. It is attached to one view at a time; a show while it
// is attached does nothing, a dismiss removes it 0.1 s later, and a show that
// comes before that removal keeps it where it is. Main thread only.

#include "Widgets/Base/KXBaseButton.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class KXSpinningImageView;

class KXScreenLoadingView : public QWidget, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static KXScreenLoadingView& sharedLoading();
    static void showLoadingWithView(QWidget* view);
    static void showWithBackBtnLoadingWithView(QWidget* view);
    static void dissmissLoading();

    static constexpr int kDismissDelayMs = 100;
    static const QString loadingText;  // "全力加载中，请耐心等待"

    bool isHaveBackBtn() const { return m_isHaveBackBtn; }
    QWidget* superBaseView() const { return m_superBaseView; }
    KXBaseButton* backHomeBtn() const { return m_backHomeBtn; }
    KXSpinningImageView* loadingIMg1() const { return m_loadingIMg1; }
    KXSpinningImageView* loadingIMg2() const { return m_loadingIMg2; }
    QLabel* textLabel() const { return m_text; }
    // A dismiss is waiting to remove the overlay.
    bool isRemovalPending() const { return m_pendingRemoval != 0; }

    void backHomeBtnclick();
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KXScreenLoadingView();
    void show(QWidget* view, bool withBack);
    void dismiss();
    void detach();
    void setUPUI();
    void startImageRotation();

    bool m_isHaveBackBtn = false;
    QPointer<QWidget> m_superBaseView;
    QPointer<KXBaseButton> m_backHomeBtn;
    QPointer<KXSpinningImageView> m_loadingIMg1, m_loadingIMg2;
    QPointer<QLabel> m_text;
    QColor m_background;
    quint64 m_pendingRemoval = 0;  // id of the removal a dismiss scheduled; 0: none
    quint64 m_removalIds = 0;
};
