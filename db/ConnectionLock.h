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
    // Takes the lock only when nobody else holds it: Held() tells.
    TConnectionLock(const TDBConnection* connection, std::string holder, std::try_to_lock_t);
    ~TConnectionLock();
    TConnectionLock(const TConnectionLock&) = delete;
    TConnectionLock& operator=(const TConnectionLock&) = delete;
    void Unlock();
    bool Held() const { return locked_; }

    // Who holds the connection now: "" when nobody does.
    static std::string Holder(const TDBConnection* connection);

    struct TEntry;

private:
    static TEntry* EntryOf(const TDBConnection* connection);
    void Took(std::string holder);

    TEntry* entry_;
    bool locked_ = false;
};

// A connection in one party's hands: the connection's lock, taken in the
// holder's name, for as long as the use lives. TDBObjectFactory hands its
// connection out this way only.
class TConnectionUse {
public:
    TConnectionUse(TDBConnection* connection, std::string holder)
        : connection_(connection), lock_(connection, std::move(holder)) {}
    TConnectionUse(TDBConnection* connection, std::string holder, std::try_to_lock_t)
        : connection_(connection), lock_(connection, std::move(holder), std::try_to_lock) {}

    // False when a try found the connection held by someone else.
    bool Held() const { return lock_.Held(); }
    TDBConnection* Get() const { return Held() ? connection_ : nullptr; }
    TDBConnection& operator*() const { return *Get(); }
    TDBConnection* operator->() const { return Get(); }

private:
    TDBConnection* connection_;
    TConnectionLock lock_;
};

}  // namespace lw
