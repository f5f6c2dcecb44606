// Includes the header whose type the next source of this folder uses without
// including it: inside one unity batch that source still compiles.
#include "leaning/widget.h"

int makerSize() { return Widget{}.size; }
