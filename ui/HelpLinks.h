// The maker's addresses the Help menu opens, from the settings store
// ("Software\Kestrova\Loamwick"): "Homepage", "SupportEmail", "UpdateUrl".
// An empty value hides its menu item.
#pragma once

#include <QString>

namespace lw {

inline constexpr const char* kHomepageValue = "Homepage";
inline constexpr const char* kSupportEmailValue = "SupportEmail";
inline constexpr const char* kUpdateUrlValue = "UpdateUrl";

QString HelpLink(const char* name);

}  // namespace lw
