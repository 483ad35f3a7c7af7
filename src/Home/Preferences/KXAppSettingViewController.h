#pragma once
// The oldest settings window: a radio pair for the GBK fonts and a button to
// the user's font folder, shown above other windows. Nothing opens it. A click
// on the pair shows the stored setting again and stores it unchanged (the
// pair never changes it), then posts "KXBigFontsSet".

#include <QWidget>

class KXOutlineButton;
class QRadioButton;

class KXAppSettingViewController : public QWidget {
    Q_OBJECT
  public:
    explicit KXAppSettingViewController(QWidget* parent = nullptr);

    KXOutlineButton* openFiledBtn() const { return m_openFiledBtn; }
    QRadioButton* smallFontsSetBtn() const { return m_smallFontsSetBtn; }
    QRadioButton* bigFontsSetBtn() const { return m_bigFontsSetBtn; }

    void openFiledBtnClick();
    void fontsSetBtnClick();

  private:
    // bigFontsSetBtn stands for a stored setting other than 0.
    void showStoredSetting();

    KXOutlineButton* m_openFiledBtn = nullptr;
    QRadioButton* m_smallFontsSetBtn = nullptr;
    QRadioButton* m_bigFontsSetBtn = nullptr;
};

class KXAppSettingWindowController : public QWidget {
    Q_OBJECT
  public:
    KXAppSettingWindowController();
    KXAppSettingViewController* contentViewController() const { return m_content; }

  private:
    KXAppSettingViewController* m_content = nullptr;
};
