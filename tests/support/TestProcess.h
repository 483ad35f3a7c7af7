#pragma once
// What every test program sets up before its application object: a private
// HOME and XDG tree (removed when the program ends), the offscreen platform,
// and keychain items of its own on the shared Secret Service.

#include <QTemporaryDir>

namespace testing_support {

class TestProcess {
  public:
    TestProcess();
    bool isValid() const { return m_home.isValid(); }

  private:
    QTemporaryDir m_home;
};

}  // namespace testing_support
