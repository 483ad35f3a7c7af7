#pragma once
// One favourites folder in the folder list: a white card with the name, the
// font count, the publication state image, a corner mark on "喜欢的字体" and
// a settings button that opens a small panel (manage, rename, delete). The
// card and the panel are plain views: a click on the card's text or pictures
// goes on to the table, which opens the folder; only the buttons keep theirs.

#include "Widgets/Base/KXWeakDelegate.h"

#include <QVariantMap>
#include <QWidget>

class KXBaseButton;
class KXLayerView;
class QLabel;

class KXFontManagerCellDelegate {
  public:
    virtual ~KXFontManagerCellDelegate() = default;
    virtual void KXFontManagerCellSettingBtnClick(const QVariantMap& info) = 0;
    virtual void KXFontManagerCellFontManagerBtnClick(const QVariantMap& info) = 0;
    virtual void KXFontManagerCellRenameBtnClick(const QVariantMap& info) = 0;
    virtual void KXFontManagerCellDeleteBtnClick(const QVariantMap& info) = 0;
};

class KXFontManagerCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXFontManagerCellID";
    static constexpr const char* kDefaultFolderName = "喜欢的字体";

    explicit KXFontManagerCell(QWidget* parent = nullptr);

    // The state image of a folder: from is_publish, "half public" for an
    // encrypted folder that is under review or public.
    static QString stateImageName(const QVariantMap& info);

    const QVariantMap& info() const { return m_info; }
    void setInfo(const QVariantMap& info);
    KXFontManagerCellDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXFontManagerCellDelegate* delegate) { m_delegate = delegate; }
    QString stateImage() const { return m_stateImage; }

    void settingBtnClick();
    void mangerFontBtnClick();
    void reNameBtnClick();
    void deleteBtnClick();

    KXLayerView* bgView() const { return m_bgView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* stateIMG() const { return m_stateIMG; }
    QLabel* CornerIMg() const { return m_CornerIMg; }
    KXBaseButton* settingBtn() const { return m_settingBtn; }
    KXLayerView* settingView() const { return m_settingView; }
    KXBaseButton* manageButton() const { return m_manageBtn; }
    KXBaseButton* renameButton() const { return m_renameBtn; }
    KXBaseButton* deleteButton() const { return m_deleteBtn; }

  private:
    void setUpUI();

    QVariantMap m_info;
    KXWeakDelegate<KXFontManagerCellDelegate> m_delegate;
    QString m_stateImage;
    KXLayerView* m_bgView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_stateIMG = nullptr;
    QLabel* m_CornerIMg = nullptr;
    KXBaseButton* m_settingBtn = nullptr;
    KXLayerView* m_settingView = nullptr;
    KXBaseButton* m_manageBtn = nullptr;
    KXBaseButton* m_renameBtn = nullptr;
    KXBaseButton* m_deleteBtn = nullptr;
};

// "共%@款" / "已创建%zd个收藏夹" with the digits between prefix and suffix in
// the count style (18-point system font, RGB 62, 62, 62).
QString KXFontManagerCountHtml(const QString& prefix, const QString& digits, const QString& suffix);
