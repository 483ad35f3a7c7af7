/*
 * Connects row clicks on a my-fonts page with the download and activation road. One handler serves
 * the pages; at a page's first click it creates a PageRoad as the page's child and finds it again
 * on later clicks. PageRoad owns the road's side of the talk: it answers the road's questions from
 * the page's rows and passes its results back to the page.
 */
#include "Home/MyFonts/KXMyFontsRoadLink.h"

#include "Home/MemberFonts/KXMemberFontsRoad.h"
#include "Home/MyFonts/KXMyFontsView.h"

#include <QPointer>

namespace {

// One road per page, living as the page's child.
class PageRoad : public QObject, public KXMemberFontsRoadOwner {
  public:
    explicit PageRoad(KXMyFontsView* page)
        : QObject(page),
          m_page(page),
          m_road(new KXMemberFontsRoad(KXMemberFontsRoadPolicy::myFonts(), this, this)) {
        setObjectName(QStringLiteral("myFontsRoad"));
    }

    KXMemberFontsRoad* road() const { return m_road; }

    void reloadRecord(const KXFontBaseModelPtr& record) override {
        if (m_page) m_page->reloadRowsOfModel(record);
    }
    // Compares pointers, not contents: another object describing the same font does not count as
    // held.
    bool holdsRecord(const KXFontBaseModelPtr& record) const override {
        if (!m_page) return false;
        for (const KXMyFontsRow& row : m_page->dataA())
            if (row.font == record) return true;
        return false;
    }
    QWidget* toastView() const override { return m_page; }
    void fontUnpacked(const KXFontBaseModelPtr& record) override {
        if (m_page) m_page->changeLocalWithDataModel(record);
    }
    void activationEnded(const KXFontBaseModelPtr& record) override {
        if (m_page) m_page->changeRecentWithDataModel(record);
    }

  private:
    QPointer<KXMyFontsView> m_page;
    KXMemberFontsRoad* m_road;
};

class RoadHandler : public KXMyFontsRowClickHandler {
  public:
    void myFontsRowClicked(KXMyFontsView* page, const KXFontBaseModelPtr& model) override {
        if (!page || !model) return;
        // PageRoad has no Q_OBJECT, so the lookup cannot tell it from other QObjects by type. The
        // object name must stay unique among the page's direct children.
        auto* link = page->findChild<PageRoad*>(QStringLiteral("myFontsRoad"), Qt::FindDirectChildrenOnly);
        if (!link) link = new PageRoad(page);
        link->road()->click(model);
    }
};

}  // namespace

void KXMyFontsRoadLink::install() {
    KXMyFontsView::setRowClickHandler(std::make_shared<RoadHandler>());
}
