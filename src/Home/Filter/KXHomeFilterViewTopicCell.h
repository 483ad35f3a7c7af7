#pragma once
// The topic row of the font-finder page: four toggle buttons, each standing
// for a tag of the group "大类型标签". A click reports {title: id}.

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "Home/Filter/KXFilterTagButton.h"

class KXHomeFilterViewTopicCellDelegate {
  public:
    virtual ~KXHomeFilterViewTopicCellDelegate() = default;
    virtual void filterViewTopicCellClick(const QVariantMap& event) = 0;
};

class KXHomeFilterViewTopicCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXHomeFilterViewTopicCell(QWidget* parent = nullptr);

    // The topics: title and tag id, in the order of the buttons.
    struct Topic {
        const char* title;
        const char* id;
    };
    static const Topic kTopics[4];

    KXFilterTagButton* hotBtn() const { return m_hotBtn; }
    KXFilterTagButton* newestBtn() const { return m_newestBtn; }
    KXFilterTagButton* freeBtn() const { return m_freeBtn; }
    KXFilterTagButton* qinglanBtn() const { return m_qinglanBtn; }
    KXHomeFilterViewTopicCellDelegate* delegate() const { return m_delegate; }
    void setDelegate(KXHomeFilterViewTopicCellDelegate* delegate) { m_delegate = delegate; }

  private:
    void topicBtnClick(KXFilterTagButton* button);

    QPointer<KXFilterTagButton> m_hotBtn, m_newestBtn, m_freeBtn, m_qinglanBtn;
    KXHomeFilterViewTopicCellDelegate* m_delegate = nullptr;
};
