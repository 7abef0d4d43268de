#include "main/AppDesktopHost.h"

#include "main/App.h"

namespace lw {

TDBObjectFactory& TAppDesktopHost::DestFactory() { return *app_.DestFactory(); }

TDBConvertObjectFactory& TAppDesktopHost::DestConvertFactory() { return *app_.DestConvertFactory(); }

TConvertSessionObjectFactory& TAppDesktopHost::SessionObjectFactory() { return *app_.SessionObjectFactory(); }

std::string TAppDesktopHost::AppName() const { return "Loamwick"; }

std::string TAppDesktopHost::SystemInfo() const { return app_.GetSystemInfo(); }

void TAppDesktopHost::HandleException(const std::string& message) { app_.HandleException(message); }

}  // namespace lw
