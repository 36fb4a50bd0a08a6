#pragma once
// The program's fixed identity, under the names src/lib and the shell use; the facts themselves
// live in model/app_facts.hpp, below the command bodies that need them too.
#include "model/app_facts.hpp"

namespace vrl::lib {

using model::kAppVersion;
using model::kBuildDate;
using model::kBuildNumber;
using model::kProductName;

}  // namespace vrl::lib
