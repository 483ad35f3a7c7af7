#pragma once
// A row of word buttons (the search history, the hot words): one button per
// word, laid out again for every width; a click runs block with the word.

#include "Home/HomeData/KXSearchWordLayout.h"
#include "Widgets/Base/KXBaseButton.h"

#include <QWidget>
#include <functional>

class KXHomeSearchHistoryCell : public QWidget, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXHomeSearchHistoryCell(QWidget* parent = nullptr);

    // The width of a word in the buttons' measuring font (system font, size 12).
    static double textWidth(const QString& word);

    QStringList array() const { return m_array; }
    void setArray(const QStringList& words);
    const QList<KXBaseButton*>& btnA() const { return m_btnA; }
    std::function<void(const QString&)> block;

    void btnClick(KXBaseButton* button);
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutButtons();

    QStringList m_array;
    QList<KXBaseButton*> m_btnA;
};
