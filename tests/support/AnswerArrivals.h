#pragma once
// Counts the service answers of one path as they reach the main thread, ahead
// of their callers. A check that a late answer changed nothing waits for that
// answer to have arrived (and for the pool's work it set off), not for a time.

#include <QMetaObject>
#include <QString>
#include <memory>

namespace testing_support {

class AnswerArrivals {
  public:
    // Counts from now the answers fetched for addresses whose path ends in
    // "/" + path; a fetch stopped before its answer counts when it is stopped.
    explicit AnswerArrivals(const QString& path);
    ~AnswerArrivals();
    AnswerArrivals(const AnswerArrivals&) = delete;
    AnswerArrivals& operator=(const AnswerArrivals&) = delete;

    int count() const { return *m_count; }
    // Runs the event loop until n answers have arrived, then until the pool's
    // work (decoding, what the answers set off) is done and told of itself.
    // Fails the test, naming the path, when they do not come.
    void waitFor(int n, int timeoutMs = 60000);

  private:
    QString m_path;
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
    QMetaObject::Connection m_connection;
};

}  // namespace testing_support
