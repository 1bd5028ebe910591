#pragma once
// A ground-floor header that reaches up to the shell: the layer check must refuse it.
#include "app/shell.h"
