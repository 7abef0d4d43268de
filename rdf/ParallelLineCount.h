// Counting the rows of an N-Triples or N-Quads file on several cores: one
// statement a line lets the file be cut at line breaks into blocks that are
// parsed independently. The calling thread reads the file (through
// TInputStream, so a compressed file splits too), cuts it after the last line
// break of each block and counts the lines before each block; the workers
// parse the blocks; the results are added up in file order, and the
// statements passed over for bad syntax are handed on in file order with the
// line numbers of the whole file, as one reader would report them.
//
// The count is the single reader's exactly: every good statement is one row,
// except in N-Triples where blank nodes may fold into the rows of the subject
// that refers to them, within the chunks a single reader reads. A file where
// that could happen (an N-Triples statement with a blank node), one that is
// not UTF-8 text (a UTF-16 byte-order mark), or a line longer than the
// limit, gives no count here: the caller counts with one reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "rdf/N3Reader.h"
#include "rdf/SkippedStatements.h"

namespace lw {

class TParallelLineCount {
public:
    // Bytes of a block, and blocks read ahead of the one being added up.
    static constexpr size_t kBlockBytes = size_t(4) << 20;
    static constexpr size_t kMaxLineBytes = size_t(64) << 20;

    // Threads that parse: LOAMWICK_PARSE_WORKERS when set (1 or more), else
    // the number of cores.
    static unsigned DefaultWorkers();

    // The rows of the file, or nullopt (see above; also when workers < 2 or
    // the file fits in one block). baseIri: as for TN3Reader::SetBase ("" for
    // the file's own). Skipped statements are added to skipped only when a
    // count comes back.
    static std::optional<int64_t> Count(const std::string& fileName, TRdfSyntax syntax, const std::string& baseIri,
                                        TSkippedStatements& skipped, unsigned workers, size_t blockBytes = kBlockBytes);
};

}  // namespace lw
