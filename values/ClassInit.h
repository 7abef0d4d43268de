// Registers the value-parsing classes the registry creates by name:
// "UDateFormatParser.TDateFormatParser" and
// "UDB2DateFormatParser.TDB2DateFormatParser". Safe to call more than once.
#pragma once

namespace lw {

void RegisterValuesClasses();

}  // namespace lw
