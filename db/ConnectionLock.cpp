/*
 * Keeps one recursive mutex per connection address in a process-wide registry, so every lock on
 * the same connection waits on one mutex, and records the outermost holder's name and the nesting
 * depth for Holder. The registry's mutex guards the map, the holder and the depth, while the
 * connection's mutex is taken outside it, so Holder can answer during a long wait. Entries are
 * never removed, so the raw entry pointers stay valid.
 */
#include "db/ConnectionLock.h"

#include <map>
#include <memory>

namespace lw {

struct TConnectionLock::TEntry {
    std::recursive_mutex mutex;
    // Guarded by the registry's lock (read by Holder from any thread).
    std::string holder;
    int depth = 0;
};

namespace {
struct TRegistry {
    std::mutex lock;
    std::map<const TDBConnection*, std::unique_ptr<TConnectionLock::TEntry>> entries;
};
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}
}  // namespace

TConnectionLock::TEntry* TConnectionLock::EntryOf(const TDBConnection* connection) {
    TRegistry& registry = Registry();
    std::lock_guard lock(registry.lock);
    auto& entry = registry.entries[connection];
    if (!entry) entry = std::make_unique<TEntry>();
    return entry.get();
}

void TConnectionLock::Took(std::string holder) {
    locked_ = true;
    std::lock_guard lock(Registry().lock);
    // Only the outermost take names the holder; a nested take by the same thread only raises
    // depth.
    if (entry_->depth++ == 0) entry_->holder = std::move(holder);
}

TConnectionLock::TConnectionLock(const TDBConnection* connection, std::string holder) : entry_(EntryOf(connection)) {
    entry_->mutex.lock();
    Took(std::move(holder));
}

TConnectionLock::TConnectionLock(const TDBConnection* connection, std::string holder, std::try_to_lock_t)
    : entry_(EntryOf(connection)) {
    // When try_lock fails, locked_ stays false, so Unlock and the destructor do nothing.
    if (entry_->mutex.try_lock()) Took(std::move(holder));
}

TConnectionLock::~TConnectionLock() { Unlock(); }

void TConnectionLock::Unlock() {
    if (!locked_) return;
    {
        std::lock_guard lock(Registry().lock);
        // The holder is cleared only when the outermost take is undone, and this happens before
        // the mutex is released.
        if (--entry_->depth == 0) entry_->holder.clear();
    }
    locked_ = false;
    entry_->mutex.unlock();
}

std::string TConnectionLock::Holder(const TDBConnection* connection) {
    TRegistry& registry = Registry();
    std::lock_guard lock(registry.lock);
    auto it = registry.entries.find(connection);
    return it == registry.entries.end() ? std::string() : it->second->holder;
}

}  // namespace lw
