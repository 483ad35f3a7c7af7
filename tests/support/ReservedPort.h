#pragma once
// A loopback port of this test's own: for a program the test starts and must
// tell its port before it listens, or for a connection that must be refused.
//
// A port read from a listener on port 0 and let go is no good for either: the
// kernel hands the same range of ports to every connection and every port-0
// listener of every process, so another test running beside can take it before
// the program binds it (or listen there while the test expects a refusal).
// A reserved port lies outside that range, and a lock file held while the object
// lives keeps the other test processes from choosing it too; the file goes with
// the object.

namespace testing_support {

class ReservedPort {
  public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    // 0 when no port could be reserved.
    int port() const { return m_port; }

    // Removes the lock file a killed holder of port left, unless another process holds it now.
    static void removeLockLeftFor(int port);

  private:
    int m_port = 0;
    int m_lock = -1;
};

}  // namespace testing_support
