#pragma once
// SDL scancodes to the layer's virtual keys (a US keyboard).

namespace morvi::win32::detail {

// 0 for scancodes without a virtual key.
int virtualKeyOfScancode(int scancode);

}  // namespace morvi::win32::detail
