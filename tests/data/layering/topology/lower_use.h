#pragma once

#include "geometry/upward_use.h"
