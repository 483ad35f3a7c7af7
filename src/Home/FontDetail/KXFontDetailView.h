#pragma once
// The read-only page of one catalogue font, built once from the service's
// detail payload (getInfo): cover and overlay, name, introduction pictures,
// the optional sections (use, punctuation, weights, cases, tags), the
// description and five information lines. Its opener lays it over its own
// area; back removes it.
//
// The content is a column: each item lies a fixed gap under the item added
// before it, so a picture that arrives (its height follows its width) or never
// arrives (it keeps no height) moves everything under it. Pictures load
// through the shared image loader, bound to their views. Main thread only.

#include "Widgets/Base/KXBaseView.h"

#include <QVariantMap>
#include <vector>

class KXBaseButton;
class QLabel;
class QScrollArea;

class KXFontDetailView : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr int kPageWidth = 310;

    explicit KXFontDetailView(QWidget* parent = nullptr);
    ~KXFontDetailView() override;

    QVariantMap infoDic() const { return m_infoDic; }
    // Stores the payload and builds the page; set once, right after creation.
    void setInfoDic(const QVariantMap& payload);
    // Removes the page from its parent.
    void backBtnClick();

    QScrollArea* scrollView();
    QWidget* contentView() const { return m_content; }
    QWidget* topBar() const { return m_topBar; }
    KXBaseButton* backButton() const { return m_backBtn; }
    // The content's items, top to bottom, by name ("cover", "title:字体应用",
    // "picture:ft_apply:0", "info:1", ...).
    QWidget* item(const QString& name) const;
    QStringList itemNames() const;

    // Information line 1 to 5 with its value.
    static QString infoLine(int line, const QString& value);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Across { Inset, Cover, Centred, Left, Beside };
    enum class Tall { Fixed, Text, Picture, OwnPicture, SameAsAbove };
    struct Item {
        QString name;
        QWidget* view = nullptr;
        int gap = 0;  // under the item above
        Across across = Across::Inset;
        int left = 0;   // Left: from the content's left edge
        int width = 0;  // Centred and Left: 0 fits the text
        int least = 0;  // Left fitting its text: at least this wide
        Tall tall = Tall::Fixed;
        int height = 0;     // Fixed; Text: the most lines (0 any)
        double ratio = 0;   // Picture: height over width of the arrived picture
        int ownHeight = 0;  // OwnPicture: the arrived picture's height
        bool above = true;  // the next item lies under this one
    };

    void build();
    Item& add(Item item);
    QLabel* label(const QString& text, int pointSize, const QColor& colour);
    static void styleLabel(QLabel* label, int pointSize, const QColor& colour);
    void addPicture(const QString& name, const QString& url, int gap, Tall tall);
    void addSectionTitle(const QString& title, int gap);
    void loadPicture(const QString& name, QLabel* view, const QString& url, QSize shown);
    void pictureArrived(const QString& name, const QPixmap& image);
    void relayout();

    QVariantMap m_infoDic;
    QScrollArea* m_scrollView = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_topBar = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    std::vector<Item> m_items;
    bool m_built = false;
};
