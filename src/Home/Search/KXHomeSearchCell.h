#pragma once
// One suggestion line of the search page: the font's or keyword's name,
// which turns darker under the pointer; a click on the text runs Block.

#include "Widgets/Base/KXBaseTextField.h"

#include <QWidget>
#include <functional>

class KXHomeSearchCell : public QWidget, public KXBaseTextFieldDelegate {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 22;

    explicit KXHomeSearchCell(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    KXBaseTextField* titleLabel() const { return m_titleLabel; }
    // Run with true on a click on the text.
    std::function<void(bool)> Block;

    void KXBaseTextFieldMouseClick(KXBaseTextField* field) override;
    void KXBaseTextFieldMousEnter(KXBaseTextField* field) override;
    void KXBaseTextFieldMouseExited(KXBaseTextField* field) override;

  private:
    QString m_title;
    KXBaseTextField* m_titleLabel;
};
