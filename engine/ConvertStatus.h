// The state of one converter run that outputers observe: counts, ticks,
// the stop message, the last error and the two descriptions, with events
// fired only when assigned.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/RunContext.h"

namespace lw {

class TConvertStatus {
public:
    using Event = std::function<void(TConvertStatus&)>;

    int64_t TotalRows = 0;       // -1: unknown
    int64_t ConvertedRows = 0;
    int64_t ErrorCount = 0;
    // What the converted rows did to the destination, set when the item ends:
    // rows added, rows changed ("Update", "Upsert"), "Update" rows whose key
    // matched no row. The refused rows are ErrorCount.
    int64_t Inserted = 0;
    int64_t Updated = 0;
    int64_t NotMatched = 0;
    int64_t StartTick = 0;
    int64_t EndTick = 0;
    std::string StopMessage;
    std::string LastError;
    std::string ReaderDesc;
    std::string WriterDesc;
    Event OnStart, OnEnd, OnError, OnStopMessage, OnProgress;

    // Clears the counts and texts, takes the start tick, fires OnStart.
    void Start() {
        ConvertedRows = 0;
        ErrorCount = 0;
        Inserted = Updated = NotMatched = 0;
        StopMessage.clear();
        LastError.clear();
        StartTick = TickCount();
        Fire(OnStart);
    }
    // Takes the end tick, fires OnEnd.
    void End() {
        EndTick = TickCount();
        Fire(OnEnd);
    }
    // Without errors, the total becomes the converted count.
    void FixTotal() {
        if (ConvertedRows != TotalRows && ErrorCount == 0) TotalRows = ConvertedRows;
    }
    int64_t Elapsed() const { return TickCount() - StartTick; }
    void Fire(const Event& event) {
        if (event) event(*this);
    }
};

}  // namespace lw
