// Empty until the family exists; its commands answer "Command {} not found" meanwhile.
// Delete this file in the commit that defines the real register_store_commands.
#include "lib/command_families.hpp"

namespace vrl::lib {
void register_store_commands(CommandTable&) {}
}  // namespace vrl::lib
