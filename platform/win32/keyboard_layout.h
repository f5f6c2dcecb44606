#pragma once
// The fixed US English keyboard layout of the layer: scan codes, key names
// and the characters keys make.

#include <string_view>

#include "platform/win32_base/types.h"

namespace morvi::win32::detail {

struct KeyInfo {
    int virtualKey = 0;
    int scanCode = 0;
    bool extended = false;
    std::string_view name;
};

// Null when the key is not in the table.
const KeyInfo* keyInfoByVirtualKey(int virtualKey);
const KeyInfo* keyInfoByScanCode(int scanCode, bool extended);

// The character a key makes with the given key state (256 entries, high
// bit down, low bit toggled), or 0 when it makes none.
unsigned characterOfKey(int virtualKey, const BYTE* keyState);

}  // namespace morvi::win32::detail
