#pragma once
// Thread numbers and names as the platform shows them.
#include <string>

#include "util/types.h"

// The main (UI) thread is 1; every other thread gets 2, 3, ... in the order
// in which it first asks.
Int t_ThreadNumber();
// Names the calling thread; Linux keeps at most 15 bytes, so longer names are cut.
void t_NameThread(const std::string& name);
