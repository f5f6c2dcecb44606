#pragma once

// Reaches up a window-system tier: the layering check must refuse this tree.
#include "platform/gdi/gdi.h"
