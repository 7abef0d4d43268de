#include "dbwrite/RowIsolation.h"

#include <algorithm>

namespace lw {

size_t IsolateRefusedRows(size_t rows, const TRowIsolation& isolation) {
    const size_t maxRows = std::max<size_t>(isolation.MaxPassRows, 1);
    size_t start = 0, end = rows, written = 0;
    while (start < rows) {
        end = std::min(end, start + std::min(maxRows, rows - start));
        const size_t count = end - start;
        std::optional<TRefusedPass> refused = isolation.RunPass(start, end);
        if (!refused) {
            written += count;
            start = end;
            end = rows;
            continue;
        }
        const size_t at = refused->At;
        if (count == 1 || (refused->Exact && at == 0)) {
            const bool stop = isolation.Refuse(start, refused->Error);
            ++start;
            end = rows;
            if (stop) break;
        } else if (at == 0) {
            end = start + 1;
        } else if (at < count) {
            end = start + at;
        } else {
            end = start + count / 2;
        }
    }
    return written;
}

}  // namespace lw
