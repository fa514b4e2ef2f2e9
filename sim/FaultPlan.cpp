#include "sim/FaultPlan.h"

namespace nvqsim {

void FaultPlan::add(FaultRule rule) {
    rules_.push_back(std::move(rule));
    counts_.push_back(0);
}

void FaultPlan::clear() {
    rules_.clear();
    counts_.clear();
}

std::optional<FaultRule> FaultPlan::meet(Protocol protocol, char letter, std::uint8_t code) {
    std::optional<FaultRule> fired;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        if (!rules_[i].hits(protocol, letter, code)) continue;
        ++counts_[i];
        if (!fired && rules_[i].firesAt(counts_[i])) fired = rules_[i];
    }
    return fired;
}

}  // namespace nvqsim
