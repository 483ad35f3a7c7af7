#pragma once
// A running download of the transport, which its starter may cancel, suspend
// and resume from any thread; the transfer acts on the main thread. A
// cancelled download ends in its fail block; a suspended one reads nothing,
// does not time out and does not end until it is resumed or cancelled. Once
// the download has ended, the three do nothing.

#include <QMutex>
#include <functional>

class KXDownloadTask {
  public:
    enum class State { Running, Suspended, Canceling, Completed };

    State state() const;
    void cancel();
    void suspend();
    void resume();

    // --- The transfer's side, on the main thread ---
    // changed runs on the main thread after each change of the state from now on.
    void attach(std::function<void()> changed);
    void complete();

  private:
    void change(State state);

    mutable QMutex m_mutex;
    State m_state = State::Running;
    std::function<void()> m_changed;
};
