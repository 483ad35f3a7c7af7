#pragma once
// The toggle button of a filter tag: its picture (the on-picture while on) is
// stretched behind the title, over the layer background.

#include "Widgets/Base/KXBaseButton.h"

class KXFilterTagButton : public KXBaseButton {
    Q_OBJECT
  public:
    explicit KXFilterTagButton(const QString& title, QWidget* parent = nullptr);

    // The tag id the button stands for.
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& id) { m_identifier = id; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_identifier;
};
