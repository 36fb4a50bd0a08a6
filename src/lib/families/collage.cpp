// Empty until the family exists; its commands answer "Command {} not found" meanwhile.
// Delete this file in the commit that defines the real register_collage_commands.
#include "lib/command_families.hpp"

namespace vrl::lib {
void register_collage_commands(CommandTable&) {}
}  // namespace vrl::lib
