// The application object as the desktop program sees it (TDesktopHost).
#pragma once

#include "sessions/DesktopHost.h"

namespace lw {

class TDBConnection;
class TLoamframe;

// The server's own version text; empty when the server does not tell.
std::string ServerVersion(TDBConnection& connection);

class TAppDesktopHost : public TDesktopHost {
public:
    explicit TAppDesktopHost(TLoamframe& app) : app_(app) {}

    TDBObjectFactory& DestFactory() override;
    TDBConvertObjectFactory& DestConvertFactory() override;
    TConvertSessionObjectFactory& SessionObjectFactory() override;
    std::string AppName() const override;
    std::string SystemInfo() const override;
    void HandleException(const std::string& message) override;
    std::string DestDBInfo() const override;
    std::string ExceptionLogFile() const override;
    std::string Version() const override;

private:
    TLoamframe& app_;
};

}  // namespace lw
