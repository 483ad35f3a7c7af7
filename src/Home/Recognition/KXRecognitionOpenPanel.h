#pragma once
// The file dialog that picks a picture for recognition, opened where the user
// keeps pictures (else the home folder). It deletes itself when closed.

#include <QString>
#include <functional>

class QWidget;

namespace KXRecognitionOpenPanel {

// The folder the dialog opens in.
QString startFolder();
// Opens the dialog over owner; chosen runs with the picked file (bound to owner).
void open(QWidget* owner, std::function<void(const QString& path)> chosen);

}  // namespace KXRecognitionOpenPanel
