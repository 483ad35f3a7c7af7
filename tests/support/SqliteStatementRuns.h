#pragma once
// Counts the statements holding a text that the process's SQLite connections
// opened while one of these lives run (an automatic extension traces every
// connection opened), and the threads they began on. Tells, for instance, how
// many connections took part in a read that is cut into parts by rowid, or
// whether a write ran on the queue it was meant for.

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

class SqliteStatementRuns {
  public:
    explicit SqliteStatementRuns(std::string holding) {
        {
            std::lock_guard lock(state().mutex);
            state().holding = std::move(holding);
        }
        state().runs.store(0);
        takeThreads();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traced));
    }
    ~SqliteStatementRuns() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&traced)); }
    SqliteStatementRuns(const SqliteStatementRuns&) = delete;
    SqliteStatementRuns& operator=(const SqliteStatementRuns&) = delete;

    // The statements holding the text that began to run since the last take.
    int take() { return state().runs.exchange(0); }
    // The threads those statements began on, in order, since the last takeThreads.
    std::vector<std::thread::id> takeThreads() {
        std::lock_guard lock(state().mutex);
        return std::exchange(state().threads, {});
    }

  private:
    struct State {
        std::mutex mutex;
        std::string holding;
        std::atomic<int> runs{0};
        std::vector<std::thread::id> threads;
    };
    static State& state() {
        static State s;
        return s;
    }
    static int statement(unsigned, void*, void* stmt, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        std::lock_guard lock(state().mutex);
        if (!sql || !std::strstr(sql, state().holding.c_str())) return 0;
        ++state().runs;
        state().threads.push_back(std::this_thread::get_id());
        return 0;
    }
    static int traced(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &statement, nullptr);
        return SQLITE_OK;
    }
};

}  // namespace testing_support
