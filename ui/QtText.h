// Conversions between the engine's UTF-8 std::string and Qt's QString,
// shared by every window of the desktop program.
#pragma once

#include <QString>
#include <string>

namespace lw {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace lw
