#pragma once
// The floating window of one showcase picture: borderless, see-through, above
// ordinary windows, 300 × 300 and centred on the screen until its content
// (KXCaseThumbnailViewController) sizes and places it. Nothing in the program
// opens it yet; whoever does sets the content's information
// (KXCaseThumbnailViewController::infoFor) and its main window.

#include <QWidget>

class KXCaseThumbnailViewController;

class KXCaseThumbnailWindow : public QWidget {
    Q_OBJECT
  public:
    explicit KXCaseThumbnailWindow(QWidget* parent = nullptr);
    ~KXCaseThumbnailWindow() override;

    KXCaseThumbnailViewController* contentViewController() const { return m_content; }

  private:
    KXCaseThumbnailViewController* m_content = nullptr;
};
