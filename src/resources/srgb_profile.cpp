/*
 * Gives a view of the linked-in profile, from its start symbol up to its end symbol.
 */
#include "resources/srgb_profile.hpp"

extern "C" const unsigned char vrl_res_srgb_icc[];
extern "C" const unsigned char vrl_res_srgb_icc_end[];

namespace vrl::resources {

std::span<const uint8_t> srgb_profile() {
    return {vrl_res_srgb_icc, static_cast<size_t>(vrl_res_srgb_icc_end - vrl_res_srgb_icc)};
}

}  // namespace vrl::resources
