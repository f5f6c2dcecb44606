#pragma once

// A kernel layer using the window system: the layering check must refuse this tree.
#include "platform/win32/window.h"
