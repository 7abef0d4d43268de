// The local end of the tunnel: a listening TCP socket on the loopback
// address, on the first free port from a start port upwards.
#pragma once

#include <string>

#include "db/ssh/SSHHandles.h"

namespace lw {

// How many ports in use the search skips before it gives up.
inline constexpr int kListenPortTries = 20;

// Binds and listens on 127.0.0.1, starting at `port`: a port in use (bind
// reports it taken) is skipped for the next one; after kListenPortTries
// ports in use raises lw::Error "Can not use SSH tunneling: bing listen
// port error.". On success `port` holds the port bound. Any other failure
// raises lw::Error "Can not use SSH tunneling: " + the system's reason.
// `port` changes only on success.
TFd ListenOnFreePort(int& port);

// Opens a TCP connection to host:port, trying every address the name
// resolves to, each for at most timeoutMs. Raises lw::Error naming the host
// and port with the system's reason.
TFd ConnectTcp(const std::string& host, int port, int timeoutMs);

}  // namespace lw
