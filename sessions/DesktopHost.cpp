#include "sessions/DesktopHost.h"

namespace lw {

TDesktopHost::~TDesktopHost() = default;

}  // namespace lw
