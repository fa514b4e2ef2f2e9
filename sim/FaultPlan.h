#pragma once

#include <optional>
#include <vector>

#include "sim/FaultRule.h"

namespace nvqsim {

// The faults in force and how often each has seen its command. Every rule
// counts the commands it hits on its own; the first rule (in the order they
// were added) that fires at its count decides what happens.
class FaultPlan {
  public:
    void add(FaultRule rule);
    void clear();
    const std::vector<FaultRule>& rules() const { return rules_; }

    // Counts one received command and returns the fault it meets, if any.
    std::optional<FaultRule> meet(Protocol protocol, char letter, std::uint8_t code);

  private:
    std::vector<FaultRule> rules_;
    std::vector<int> counts_;
};

}  // namespace nvqsim
