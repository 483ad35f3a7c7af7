#pragma once
// What the small pages of the personal centre share: a full-size page with a
// header strip holding a back control and a title, and a white bordered panel
// under it. The back control removes the page.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <functional>

class QLabel;

// A white panel with rounded corners and a thin border.
class KXBorderedPanel : public QWidget {
    Q_OBJECT
  public:
    explicit KXBorderedPanel(QWidget* parent = nullptr);
    QColor fill{Qt::white};
    QColor border{230, 230, 230};
    qreal radius = 4;
    qreal borderWidth = 1;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class KXPersonalShellPage : public KXBaseView {
    Q_OBJECT
  public:
    QWidget* headerBg() const { return m_headerBg; }
    KXBorderedPanel* centerBg() const { return m_centerBg; }
    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    void backClick();

  protected:
    // The grey page and header of most of these pages.
    static inline const QColor kGreyPage{245, 245, 245};
    static inline const QColor kGreyHeader{237, 237, 237};

    KXPersonalShellPage(const QString& title, const QColor& pageBackground, const QColor& headerColor,
                        QWidget* parent);
    // The panel's orange button (160 x 36, centred, top at top) named name; a click calls action.
    KXBaseButton* addPanelButton(const QString& name, const QString& title, int top,
                                 std::function<void()> action);

    KXBaseView* m_headerBg = nullptr;
    KXBorderedPanel* m_centerBg = nullptr;
    QLabel* m_titleLabel = nullptr;
    KXBaseButton* m_backBtn = nullptr;
};
