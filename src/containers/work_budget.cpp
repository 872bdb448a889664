// The work budget's counters and messages. The count of live bytes is kept by the allocation functions
// (allocation_count.cpp); what a step is, and where work is charged, is the counted code's business.
#include "containers/work_budget.h"

#include <cstdio>

namespace Utilities {

extern const volatile bool kAllocationCountLinked;

std::uint64_t WorkBudget::steps_ = 0;
std::uint64_t WorkBudget::stepLimit_ = WorkBudget::kUnlimited;
std::uint64_t WorkBudget::memoryLimit_ = WorkBudget::kUnlimited;
std::uint64_t WorkBudget::stepCeiling_ = WorkBudget::kUnlimited;
std::int64_t WorkBudget::liveBytes_ = 0;
std::int64_t WorkBudget::memoryCeiling_ = INT64_MAX;
volatile std::sig_atomic_t WorkBudget::stopRequested_ = 0;
WorkBudget::Stop WorkBudget::stop_ = WorkBudget::NOT_STOPPED;
bool WorkBudget::reported_ = false;

void WorkBudget::Begin(std::uint64_t stepLimit, std::uint64_t memoryLimit) {
    (void)kAllocationCountLinked;
    steps_ = 0;
    stop_ = NOT_STOPPED;
    reported_ = false;
    stepLimit_ = stepLimit;
    memoryLimit_ = memoryLimit;
    stepCeiling_ = stepLimit;
    // Memory the call frees can take the count below the baseline; the limit is on what it adds.
    if (memoryLimit >= static_cast<std::uint64_t>(INT64_MAX - liveBytes_) || liveBytes_ < 0) {
        memoryCeiling_ = INT64_MAX;
    } else {
        memoryCeiling_ = liveBytes_ + static_cast<std::int64_t>(memoryLimit);
    }
}

WorkBudget::Account WorkBudget::Suspend() {
    Account account = {steps_, stepLimit_, memoryLimit_, stepCeiling_, memoryCeiling_, stop_, reported_};
    Begin(kUnlimited, kUnlimited);
    return account;
}

void WorkBudget::Resume(const Account& account) {
    steps_ = account.steps;
    stepLimit_ = account.stepLimit;
    memoryLimit_ = account.memoryLimit;
    stepCeiling_ = account.stepCeiling;
    memoryCeiling_ = account.memoryCeiling;
    stop_ = account.stop;
    reported_ = account.reported;
}

bool WorkBudget::Refuse() {
    if (stop_ == NOT_STOPPED) {
        if (stopRequested_)
            stop_ = INTERRUPTED;
        else if (liveBytes_ > memoryCeiling_)
            stop_ = MEMORY_LIMIT;
        else
            stop_ = STEP_LIMIT;
    }
    // Once stopped the call stays stopped, even when memory it frees takes it back under the limit.
    stepCeiling_ = 0;
    return false;
}

void WorkBudget::Describe(char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    auto limit = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    switch (stop_) {
        case STEP_LIMIT:
            std::snprintf(buffer, static_cast<std::size_t>(size), "The evaluation ran past its limit of %llu steps.",
                          limit(stepLimit_));
            break;
        case MEMORY_LIMIT:
            std::snprintf(buffer, static_cast<std::size_t>(size),
                          "The evaluation ran past its limit of %llu bytes of memory.", limit(memoryLimit_));
            break;
        case INTERRUPTED:
            std::snprintf(buffer, static_cast<std::size_t>(size), "The evaluation was interrupted.");
            break;
        case NOT_STOPPED:
            buffer[0] = '\0';
            break;
    }
}

}  // namespace Utilities
