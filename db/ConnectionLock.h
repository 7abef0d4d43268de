// A connection is used by one thread at a time: whoever talks to the
// database (the SQL window's worker, a catalogue list for a window, an
// import run) holds the connection's lock for the time it does, and names
// itself as the holder, so a wait can say whom it waits for. The lock is
// recursive: a holder may take it again. Interrupt is the one call made
// without it (from the thread that asks a running statement to end).
#pragma once

#include <mutex>
#include <string>

namespace lw {

class TDBConnection;

class TConnectionLock {
public:
    // Waits for the connection (nullptr: a lock of its own, for work
    // without a connection) and holds it until the lock goes or Unlock.
    TConnectionLock(const TDBConnection* connection, std::string holder);
    ~TConnectionLock();
    TConnectionLock(const TConnectionLock&) = delete;
    TConnectionLock& operator=(const TConnectionLock&) = delete;
    void Unlock();

    // Who holds the connection now: "" when nobody does.
    static std::string Holder(const TDBConnection* connection);

    struct TEntry;

private:
    TEntry* entry_;
    bool locked_ = false;
};

}  // namespace lw
