#pragma once
// A plain row of one font of a collection: its preview picture and its name on
// a white ground. The collection page draws its fonts with the shared row view;
// this simple row stays for lists that want only picture and name.

#include "Home/HomeData/KXFontBaseModel.h"

#include <QVariantMap>
#include <QWidget>

class KXBaseButton;
class QLabel;

class KXHomeRecomDetailCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXHomeRecomDetailCellID";

    explicit KXHomeRecomDetailCell(QWidget* parent = nullptr);

    const QVariantMap& dataDic() const { return m_dataDic; }
    // The picture at "image" and the title "fontname".
    void setDataDic(const QVariantMap& dataDic);
    const KXFontBaseModelPtr& model() const { return m_model; }
    void setModel(KXFontBaseModelPtr model) { m_model = std::move(model); }

    QLabel* fontImg() const { return m_fontImg; }
    KXBaseButton* titleBtn() const { return m_titleBtn; }

    // The title is not a link: its click does nothing.
    void titleBtnClick() {}

  private:
    QVariantMap m_dataDic;
    KXFontBaseModelPtr m_model;
    QLabel* m_fontImg = nullptr;
    KXBaseButton* m_titleBtn = nullptr;
};
