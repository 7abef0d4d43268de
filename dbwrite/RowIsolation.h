// Finding the refused rows of a batch the database refused as a whole, for
// the writers that send rows in batches (ODBC parameter arrays and
// multi-row INSERTs, PostgreSQL pipelines).
//
// The rows [0, rows) run in passes of consecutive rows, each pass undone by
// the caller when it is refused. A refused pass of one row refuses that row;
// a longer one is cut before the row the database names, or halved when it
// names none, and runs again. A pass that goes in is followed by one over
// all the rows after it. Every refused pass refuses a row or shrinks, so
// the passes end.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>

#include "base/Error.h"

namespace lw {

// A refused pass: the database's error and where in the pass it names the
// refused row.
struct TRefusedPass {
    static constexpr size_t kNoRow = std::numeric_limits<size_t>::max();
    DatabaseError Error;
    size_t At = kNoRow;  // offset in the pass; kNoRow when the database names no row
    // The database ran the rows one by one, so the row it names is the
    // refused one (not merely where the driver stopped): it needs no pass of
    // its own to be sure.
    bool Exact = false;
};

struct TRowIsolation {
    // Runs rows [start, end): nothing when they went in, the refusal
    // otherwise (undone). Failures that are not a row's are raised.
    std::function<std::optional<TRefusedPass>(size_t start, size_t end)> RunPass;
    // The row is refused; true stops the passes (the error budget is spent).
    std::function<bool(size_t row, const DatabaseError& error)> Refuse;
    // The most rows of one pass.
    size_t MaxPassRows = std::numeric_limits<size_t>::max();
};

// Runs the passes; the rows written.
size_t IsolateRefusedRows(size_t rows, const TRowIsolation& isolation);

}  // namespace lw
