#include "sim/SimControl.h"
