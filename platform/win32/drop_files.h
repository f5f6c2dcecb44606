#pragma once
// Dropped files: a window that accepts files receives WM_DROPFILES with a
// drop handle listing the paths; the receiver frees it with DragFinish.

#include "platform/win32_base/types.h"

namespace morvi::win32 {

void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF gives the count; otherwise copies the UTF-8 path
// (truncated to the buffer, always terminated) and returns its length in
// bytes, or the length needed when the buffer is null.
UINT DragQueryFileW(HDROP drop, UINT index, char* buffer, UINT bufferSize);
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

}  // namespace morvi::win32
