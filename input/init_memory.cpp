#include "input/init_memory.h"

#include "terminal/window.h"

void t_InitMemory() { t_CreateWindowTable(); }
