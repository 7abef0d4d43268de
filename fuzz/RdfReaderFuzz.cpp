// One RDF reader through its public entry point: the file structure parses
// the input as a file of the format's extension, then both data modes build
// their rows. LOAMWICK_FUZZ_EXTENSION (a compile definition) picks the reader.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Error.h"
#include "fuzz/FuzzSupport.h"
#include "rdf/ClassInit.h"
#include "rdf/RdfFileStruct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (lw::RegisterRdfClasses(), true);
    (void)registered;
    const std::string file = lw::fuzz::WriteInput(data, size, LOAMWICK_FUZZ_EXTENSION);
    try {
        lw::TRdfFileStruct structure;
        structure.LoadFromFile(file);
        std::vector<std::string> row;
        for (lw::TRdfDataMode mode : {lw::TRdfDataMode::SPO, lw::TRdfDataMode::Relational}) {
            structure.SetDataMode(mode);
            if (mode == lw::TRdfDataMode::Relational) {
                const auto& classes = structure.ClassTypes.Items();
                structure.SetRdfClassType(classes.empty() ? std::string() : classes.front());
            }
            int rows = 0;
            for (structure.Open(); structure.HasNext() && rows < 1000; structure.Next(), ++rows)
                structure.GetRowValues(row);
            structure.Close();
        }
    } catch (const lw::Error&) {
        // A parse error, a value error: the reader's own answer to bad input.
    }
    return 0;
}
