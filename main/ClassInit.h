#pragma once
namespace lw {
// Registers every class the registry creates by name, library by library in
// dependency order (a library's classes may look up those of the ones before).
void RegisterAllClasses();
}  // namespace lw
