// SPDX-License-Identifier: MIT
#pragma once
// Where both programs send each poll besides the window: --log=FILE and
// --textfile=DIR.

#include <string>

#include "app/command_line.h"

namespace kelvane::cli {

Option LogOption(std::string& into);
Option TextfileOption(std::string& into);

}  // namespace kelvane::cli
