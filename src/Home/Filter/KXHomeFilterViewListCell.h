#pragma once
// The tags of one group as a wrapping run of toggle buttons. It shows only the
// tags the user may use, marks those the process-wide selection holds, and
// reports each click to its owner (and, when a tag is switched on, to the
// service). The owner keeps the dictionary; the row only says what was clicked.

#include "Widgets/Base/KXBaseButton.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class KXFilterTagButton;
class KXHTTPBUSINESS;

class KXHomeFilterViewListCellDelegate {
  public:
    virtual ~KXHomeFilterViewListCellDelegate() = default;
    // {group name: tag id}, or an empty dictionary for "nothing clicked".
    virtual void filterViewCellTagClick(const QVariantMap& event) = 0;
};

class KXHomeFilterViewListCell : public QWidget, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXHomeFilterViewListCell(QWidget* parent = nullptr);
    ~KXHomeFilterViewListCell() override;

    KXHomeFilterViewListCellDelegate* delegate() const { return m_delegate; }
    void setDelegate(KXHomeFilterViewListCellDelegate* delegate) { m_delegate = delegate; }
    // The owner's list kind; 10 (the enterprise tab) hides more and shows no hot tags.
    int typeNum() const { return m_typeNum; }
    void setTypeNum(int kind) { m_typeNum = kind; }
    QString classStr() const { return m_classStr; }
    void setClassStr(const QString& group) { m_classStr = group; }
    // "copyright" makes the group single-choice.
    QString classKey() const { return m_classKey; }
    void setClassKey(const QString& kind) { m_classKey = kind; }
    QVariantList dataA() const { return m_dataA; }
    // Keeps the tags and builds the buttons anew.
    void setDataA(const QVariantList& tags);

    QList<KXFilterTagButton*> buttons() const;
    KXFilterTagButton* buttonForTag(const QString& id) const;

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    void setUPUI();
    void btnClick(KXFilterTagButton* button);

    QVariantList m_selectedA;  // kept for the owners; the row itself needs none
    std::unique_ptr<KXHTTPBUSINESS> m_httpR;
    KXHomeFilterViewListCellDelegate* m_delegate = nullptr;
    int m_typeNum = 0;
    QString m_classStr;
    QString m_classKey;
    QVariantList m_dataA;
};
