// The work budget of one call: evaluation steps and product terms counted against a limit, the bytes
// the program's own allocations hold, and a stop request a signal handler may set. Not the callers.
#pragma once

#include <csignal>
#include <cstdint>

namespace Utilities {

// One budget for the whole process (a call runs on one thread at a time, as the module environment
// does). A caller opens a call with Begin; the counted work then calls Charge at each evaluator step
// and each term a product makes, and stops as soon as Charge says false: the call has run past a limit
// or was asked to stop. Without limits and without a request Charge only counts and never refuses.
class WorkBudget {
  public:
    static constexpr std::uint64_t kUnlimited = UINT64_MAX;

    enum Stop { NOT_STOPPED = 0, STEP_LIMIT, MEMORY_LIMIT, INTERRUPTED };

    // Starts a call: the counters restart, the memory baseline is what is held now, and a stop
    // request made before the call is kept (the signal may come just before the work starts).
    static void Begin(std::uint64_t stepLimit, std::uint64_t memoryLimit);
    // True while the call may go on; false (for good, until the next Begin) once it must stop.
    static bool Charge() {
        if (++steps_ <= stepCeiling_ && !stopRequested_ && liveBytes_ <= memoryCeiling_)
            return true;
        return Refuse();
    }
    // count steps at once, for work that checks the budget once for a batch: as count calls of
    // Charge() but that a batch reaching past a limit stops as a whole, before any of it is done.
    static bool Charge(std::uint64_t count) {
        steps_ += count;
        if (steps_ <= stepCeiling_ && !stopRequested_ && liveBytes_ <= memoryCeiling_)
            return true;
        return Refuse();
    }
    // Why the current call stopped, or NOT_STOPPED.
    static Stop Stopped() { return stop_; }
    // True exactly once per stopped call: the first caller to ask reports the reason.
    static bool TakeReport() {
        if (stop_ == NOT_STOPPED || reported_)
            return false;
        reported_ = true;
        return true;
    }
    // Writes the reason the call stopped into a buffer of the given size (terminator included), e.g.
    // "The evaluation ran past its limit of 1000 steps."; an empty text when it did not stop.
    static void Describe(char* buffer, int size);
    // Safe in a signal handler: the running call stops at its next step.
    static void RequestStop() { stopRequested_ = 1; }
    // Clears a stop request (a caller that has reported it, or one that was made between calls).
    static void ClearStopRequest() { stopRequested_ = 0; }
    static bool StopRequested() { return stopRequested_ != 0; }

    // Suspend hands back the counters of the running call and counts nothing against a limit until
    // Resume carries on with them: for a call that runs a script's function, whose own calls of module
    // functions have budgets of their own. (A plain value: a Lua error may jump over its frame.)
    struct Account {
        std::uint64_t steps, stepLimit, memoryLimit, stepCeiling;
        std::int64_t memoryCeiling;
        Stop stop;
        bool reported;
    };
    static Account Suspend();
    static void Resume(const Account& account);

    static std::uint64_t StepLimit() { return stepLimit_; }
    static std::uint64_t MemoryLimit() { return memoryLimit_; }
    static std::uint64_t StepsTaken() { return steps_; }

    // The bytes held by the blocks that operator new handed out and operator delete did not yet take
    // back, as the allocator counts them (its usable size of each block), and by the blocks of list
    // items out of the node pool (their size class). Only the program's own allocations: a shared
    // library that brings its own operator new is not seen.
    static std::int64_t LiveBytes() { return liveBytes_; }
    // Called by the replaced operator new and delete and by the node pool only.
    static void CountAllocation(std::int64_t bytes) { liveBytes_ += bytes; }

  private:
    static bool Refuse();

    static std::uint64_t steps_;
    static std::uint64_t stepLimit_;
    static std::uint64_t memoryLimit_;
    static std::uint64_t stepCeiling_;  // the step limit, or 0 once the call has stopped
    static std::int64_t liveBytes_;
    static std::int64_t memoryCeiling_;
    static volatile std::sig_atomic_t stopRequested_;
    static Stop stop_;
    static bool reported_;
};

}  // namespace Utilities
