#pragma once
// Calibration profiles in "calibration_profiles.json" and the lookup every export worker makes.
#include <optional>
#include <string>
#include <vector>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::store {

struct CalibrationFactors {
    double factor_length = 1.0;
    double factor_width = 1.0;
    std::optional<model::PrintOrientation> orientation;
    bool operator==(const CalibrationFactors&) const = default;
};

// Errors: "Failed to get app data dir: {}", "Failed to create dir: {}".
model::Result<std::string> calibration_profiles_path();

// An absent or unparsable file is an empty list. Errors besides the path's: "Read failed: {}".
model::Result<std::vector<model::CalibrationProfile>> load_calibration_profiles();
// Errors besides the path's: "Serialize failed: {}", "Write failed: {}". A file that does not
// parse is kept aside before it is replaced.
model::Status save_calibration_profiles(const std::vector<model::CalibrationProfile>& list);

// A factor that is zero, negative or not finite cannot scale a print.
bool is_usable_factor(double f);

// The command bodies.
model::Result<std::vector<model::CalibrationProfile>> list_calibration_profiles();
// Fills an empty id ("cal-" + UUID) and an empty createdAt (local date); replaces the first
// profile of the same id or appends. Refuses unusable factors.
model::Result<model::CalibrationProfile> save_calibration_profile(model::CalibrationProfile profile);
model::Status delete_calibration_profile(const std::string& id);
// Error besides the store's: "Profile '{}' not found".
model::Result<model::CalibrationProfile> set_calibration_profile_orientation(
    const std::string& id, std::optional<model::PrintOrientation> orientation);

// The active profile's factors and default orientation; 1.0, 1.0 and none when there is no
// usable active profile or anything cannot be read. Never fails.
CalibrationFactors active_calibration_factors();

}  // namespace vrl::store
