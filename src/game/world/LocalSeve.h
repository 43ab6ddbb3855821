#pragma once

#include "protocol/Tumbrax.h"

#include <cstdint>
#include <optional>
#include <vector>

/// What one record file holds: the car the run was driven with and the run's frames, one per 10
/// physics steps. `af` is nullopt when the run has no frames at all (also what a failed read gives).
struct LocalSeve {
    std::uint8_t carId = 0;
    std::optional<std::vector<Tumbrax::AFrameDate>> af;

    bool operator==(const LocalSeve&) const = default;
};
