#include "leaning/widget.h"

int makerSize() { return Widget{}.size; }
