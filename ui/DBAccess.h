// Database work off the GUI thread. A connection is used by one thread at a
// time: every worker holds the connection's lock (db/ConnectionLock.h) while
// it talks to the database. RunOffGuiThread runs a piece of work on a thread of its own and
// keeps the window painting (a local event loop without user input) until it
// ends, then rethrows what the work threw.
#pragma once

#include <functional>
#include <string>

namespace lw {

class TDBConnection;

void RunOffGuiThread(const std::function<void()>& work);

// RunOffGuiThread holding the connection's lock, in the name of holder.
void RunOnConnection(const TDBConnection* connection, const std::string& holder, const std::function<void()>& work);

}  // namespace lw
