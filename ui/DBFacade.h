// The main window's view of the logon: the logon window, logoff (the
// connection and the tunnel), and the connection's state.
#pragma once

namespace lw {

class TDBObjectFactory;

class TDBFacade {
public:
    explicit TDBFacade(TDBObjectFactory& factory) : factory_(factory) {}
    // Shows the logon window; true when the connection is open afterwards.
    bool Logon();
    // Disconnects the connection and the tunnel; true when closed afterwards.
    bool Logoff();
    bool IsLoggedOn() const;

private:
    TDBObjectFactory& factory_;
};

}  // namespace lw
