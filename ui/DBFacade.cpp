/*
 * Forwards each call to the logon object the factory returns; Logoff judges success by the
 * connection state afterwards.
 */
#include "ui/DBFacade.h"

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"

namespace lw {

bool TDBFacade::Logon() { return factory_.GetDBLogon()->LogonByDialog(); }

bool TDBFacade::Logoff() {
    factory_.GetDBLogon()->Logoff();
    return !IsLoggedOn();
}

bool TDBFacade::IsLoggedOn() const { return factory_.GetDBLogon()->IsConnected(); }

}  // namespace lw
