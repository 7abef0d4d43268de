/*
 * Runs the items of one session on several executors at once, each on its own thread. The item
 * names are listed once from the first executor's session, and every executor pulls names from
 * that one list through a shared atomic cursor. The run is bracketed by the source set's
 * ReturnStaleClaims before the listing and EndClaims after all threads have joined. The per-worker
 * tallies are then summed and written once, by the first executor.
 */
#include "engine/SessionWorkers.h"

#include <atomic>
#include <string>
#include <thread>

namespace lw {

// Zero asks for the core count, falling back to 1 when the count is unknown; for example 0 on 8
// cores gives 8, -3 gives 1 and 5 gives 5.
int ResolveWorkers(long long value) {
    if (value == 0) {
        unsigned cores = std::thread::hardware_concurrency();
        return cores > 0 ? static_cast<int>(cores) : 1;
    }
    return value < 1 ? 1 : static_cast<int>(value);
}

bool TSessionWorkers::Run(const std::vector<TConvertSessionExecutor*>& executors) {
    tally_ = TRunTally();
    if (executors.empty()) return true;
    TConvertSession* first = executors.front()->Session();
    // Stale claims go back once, before the workers list their items.
    first->SourceSet().ReturnStaleClaims();
    std::vector<std::string> names;
    for (int i = 0; i < first->ItemCount(); ++i) names.push_back(first->ItemName(i));
    std::atomic<size_t> next{0};
    // Each call takes the next index atomically, so no two threads get the same name; past the end
    // it returns an empty string.
    auto nextName = [&names, &next]() -> std::string {
        size_t i = next++;
        return i < names.size() ? names[i] : std::string();
    };
    // Uses char rather than bool so that each thread writes its own byte; std::vector<bool> packs
    // bits together.
    std::vector<char> ran(executors.size(), 0);
    std::vector<std::thread> threads;
    for (size_t w = 0; w < executors.size(); ++w) {
        TConvertSessionExecutor* e = executors[w];
        e->NextItemName = nextName;
        // Stale claims were already returned above, and the summary is written once below, so the
        // workers skip both.
        e->ReturnStaleClaims = false;
        e->WriteSummary = false;
        e->SetCancelToken(token_);
        threads.emplace_back([e, &ran, w] { ran[w] = e->Execute() ? 1 : 0; });
    }
    for (auto& t : threads) t.join();
    bool ok = true;
    for (size_t w = 0; w < executors.size(); ++w) {
        tally_.Add(executors[w]->Tally());
        ok = ok && ran[w];
    }
    // The tallies are summed first, so that the single summary covers every worker.
    executors.front()->OutputSummary(tally_);
    first->SourceSet().EndClaims();
    return ok;
}

}  // namespace lw
