// Database work off the GUI thread. A connection is used by one thread at a
// time: every worker holds the connection's mutex while it talks to the
// database. RunOffGuiThread runs a piece of work on a thread of its own and
// keeps the window painting (a local event loop without user input) until it
// ends, then rethrows what the work threw.
#pragma once

#include <functional>
#include <mutex>

namespace lw {

class TDBConnection;

std::recursive_mutex& ConnectionMutex(const TDBConnection* connection);

void RunOffGuiThread(const std::function<void()>& work);

// RunOffGuiThread holding the connection's mutex.
void RunOnConnection(const TDBConnection* connection, const std::function<void()>& work);

}  // namespace lw
