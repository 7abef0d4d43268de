// Registers what sessions create by name: the RDF source classes (through
// the RDF source library). The session object factory also does this when
// it is created. Safe to call more than once.
#pragma once

namespace lw {

void RegisterSessionClasses();

}  // namespace lw
