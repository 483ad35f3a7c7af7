#pragma once
// The text-input sheet for a tag name: a title, the field, cancel and confirm.
// The name must be 1 to 8 UTF-16 units; a wrong name keeps the sheet open and
// shows a warning HUD.

#include "Platform/Blocks.h"
#include "Widgets/Alerts/KXBaseAlertSheet.h"

class QLabel;
class QLineEdit;

class KXBaseAlertEditView : public KXBaseAlertSheet {
    Q_OBJECT
  public:
    static constexpr int kMaxNameLength = 8;

    KXBaseAlertEditView(const QString& title, const QString& content, const QString& chooseBtn1Str,
                        const QString& chooseBtn2Str, QWidget* parent = nullptr);
    // A bare sheet of the given frame: no title, field or buttons (their
    // accessors answer null and the actions do nothing).
    explicit KXBaseAlertEditView(const QRect& frame, QWidget* parent = nullptr);

    // Called with {"name": the text as typed} when a valid name is confirmed.
    DictBlock returnBlock;

    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseView* centerBgView() const { return card(); }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXBaseButton* closeBtn() const { return m_closeButton; }
    QLineEdit* showTF() const { return m_showTF; }

    void cancelClick();
    void sureClick();
    // The user's edits and the Return key.
    void controlTextDidChange();
    bool insertNewline();

  private:
    void confirm(const QString& name);

    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_showTF = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
};
