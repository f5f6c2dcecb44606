#include "platform/win32/keyboard_layout.h"

#include <array>

#include "platform/win32/virtual_keys.h"

namespace morvi::win32::detail {

namespace {

constexpr KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, false, "Esc"},
    {'1', 0x02, false, "1"},
    {'2', 0x03, false, "2"},
    {'3', 0x04, false, "3"},
    {'4', 0x05, false, "4"},
    {'5', 0x06, false, "5"},
    {'6', 0x07, false, "6"},
    {'7', 0x08, false, "7"},
    {'8', 0x09, false, "8"},
    {'9', 0x0A, false, "9"},
    {'0', 0x0B, false, "0"},
    {VK_OEM_MINUS, 0x0C, false, "-"},
    {VK_OEM_PLUS, 0x0D, false, "="},
    {VK_BACK, 0x0E, false, "Backspace"},
    {VK_TAB, 0x0F, false, "Tab"},
    {'Q', 0x10, false, "Q"},
    {'W', 0x11, false, "W"},
    {'E', 0x12, false, "E"},
    {'R', 0x13, false, "R"},
    {'T', 0x14, false, "T"},
    {'Y', 0x15, false, "Y"},
    {'U', 0x16, false, "U"},
    {'I', 0x17, false, "I"},
    {'O', 0x18, false, "O"},
    {'P', 0x19, false, "P"},
    {VK_OEM_4, 0x1A, false, "["},
    {VK_OEM_6, 0x1B, false, "]"},
    {VK_RETURN, 0x1C, false, "Enter"},
    {VK_CONTROL, 0x1D, false, "Ctrl"},
    {VK_LCONTROL, 0x1D, false, "Ctrl"},
    {'A', 0x1E, false, "A"},
    {'S', 0x1F, false, "S"},
    {'D', 0x20, false, "D"},
    {'F', 0x21, false, "F"},
    {'G', 0x22, false, "G"},
    {'H', 0x23, false, "H"},
    {'J', 0x24, false, "J"},
    {'K', 0x25, false, "K"},
    {'L', 0x26, false, "L"},
    {VK_OEM_1, 0x27, false, ";"},
    {VK_OEM_7, 0x28, false, "'"},
    {VK_OEM_3, 0x29, false, "`"},
    {VK_SHIFT, 0x2A, false, "Shift"},
    {VK_LSHIFT, 0x2A, false, "Shift"},
    {VK_OEM_5, 0x2B, false, "\\"},
    {'Z', 0x2C, false, "Z"},
    {'X', 0x2D, false, "X"},
    {'C', 0x2E, false, "C"},
    {'V', 0x2F, false, "V"},
    {'B', 0x30, false, "B"},
    {'N', 0x31, false, "N"},
    {'M', 0x32, false, "M"},
    {VK_OEM_COMMA, 0x33, false, ","},
    {VK_OEM_PERIOD, 0x34, false, "."},
    {VK_OEM_2, 0x35, false, "/"},
    {VK_RSHIFT, 0x36, false, "Right Shift"},
    {VK_MULTIPLY, 0x37, false, "Num *"},
    {VK_MENU, 0x38, false, "Alt"},
    {VK_LMENU, 0x38, false, "Alt"},
    {VK_SPACE, 0x39, false, "Space"},
    {VK_CAPITAL, 0x3A, false, "Caps Lock"},
    {VK_F1, 0x3B, false, "F1"},
    {VK_F1 + 1, 0x3C, false, "F2"},
    {VK_F1 + 2, 0x3D, false, "F3"},
    {VK_F1 + 3, 0x3E, false, "F4"},
    {VK_F1 + 4, 0x3F, false, "F5"},
    {VK_F1 + 5, 0x40, false, "F6"},
    {VK_F1 + 6, 0x41, false, "F7"},
    {VK_F1 + 7, 0x42, false, "F8"},
    {VK_F1 + 8, 0x43, false, "F9"},
    {VK_F10, 0x44, false, "F10"},
    {VK_PAUSE, 0x45, false, "Pause"},
    {VK_SCROLL, 0x46, false, "Scroll Lock"},
    {VK_NUMPAD0 + 7, 0x47, false, "Num 7"},
    {VK_NUMPAD0 + 8, 0x48, false, "Num 8"},
    {VK_NUMPAD0 + 9, 0x49, false, "Num 9"},
    {VK_SUBTRACT, 0x4A, false, "Num -"},
    {VK_NUMPAD0 + 4, 0x4B, false, "Num 4"},
    {VK_NUMPAD0 + 5, 0x4C, false, "Num 5"},
    {VK_NUMPAD0 + 6, 0x4D, false, "Num 6"},
    {VK_ADD, 0x4E, false, "Num +"},
    {VK_NUMPAD0 + 1, 0x4F, false, "Num 1"},
    {VK_NUMPAD0 + 2, 0x50, false, "Num 2"},
    {VK_NUMPAD0 + 3, 0x51, false, "Num 3"},
    {VK_NUMPAD0, 0x52, false, "Num 0"},
    {VK_DECIMAL, 0x53, false, "Num Del"},
    {VK_F1 + 10, 0x57, false, "F11"},
    {VK_F12, 0x58, false, "F12"},
    {VK_RETURN, 0x1C, true, "Num Enter"},
    {VK_RCONTROL, 0x1D, true, "Right Ctrl"},
    {VK_DIVIDE, 0x35, true, "Num /"},
    {VK_SNAPSHOT, 0x37, true, "Prnt Scrn"},
    {VK_RMENU, 0x38, true, "Right Alt"},
    {VK_NUMLOCK, 0x45, true, "Num Lock"},
    {VK_HOME, 0x47, true, "Home"},
    {VK_UP, 0x48, true, "Up"},
    {VK_PRIOR, 0x49, true, "Page Up"},
    {VK_LEFT, 0x4B, true, "Left"},
    {VK_RIGHT, 0x4D, true, "Right"},
    {VK_END, 0x4F, true, "End"},
    {VK_DOWN, 0x50, true, "Down"},
    {VK_NEXT, 0x51, true, "Page Down"},
    {VK_INSERT, 0x52, true, "Insert"},
    {VK_DELETE, 0x53, true, "Delete"},
    {VK_LWIN, 0x5B, true, "Left Windows"},
    {VK_RWIN, 0x5C, true, "Right Windows"},
    {VK_APPS, 0x5D, true, "Application"},
};

bool down(const BYTE* state, int vk) { return (state[vk] & 0x80) != 0; }
bool toggled(const BYTE* state, int vk) { return (state[vk] & 0x01) != 0; }

}  // namespace

const KeyInfo* keyInfoByVirtualKey(int virtualKey) {
    for (const KeyInfo& key : kKeys) {
        if (key.virtualKey == virtualKey) {
            return &key;
        }
    }
    return nullptr;
}

const KeyInfo* keyInfoByScanCode(int scanCode, bool extended) {
    for (const KeyInfo& key : kKeys) {
        if (key.scanCode == scanCode && key.extended == extended) {
            return &key;
        }
    }
    return nullptr;
}

unsigned characterOfKey(int vk, const BYTE* state) {
    bool shift = down(state, VK_SHIFT);
    bool control = down(state, VK_CONTROL);
    bool alt = down(state, VK_MENU);
    if (control && alt) {
        return 0;  // no AltGr characters on this layout
    }
    if (vk >= 'A' && vk <= 'Z') {
        if (control) {
            return static_cast<unsigned>(vk - 'A' + 1);
        }
        bool upper = shift != toggled(state, VK_CAPITAL);
        return static_cast<unsigned>(upper ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (control) {
            return 0;
        }
        static constexpr char kShifted[] = ")!@#$%^&*(";
        return shift ? static_cast<unsigned char>(kShifted[vk - '0']) : static_cast<unsigned>(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        return toggled(state, VK_NUMLOCK) ? static_cast<unsigned>('0' + vk - VK_NUMPAD0) : 0;
    }
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return control ? 10 : 13;
        case VK_BACK:
            return control ? 127 : 8;
        case VK_TAB:
            return control ? 0 : 9;
        case VK_ESCAPE:
            return 27;
        case VK_MULTIPLY:
            return '*';
        case VK_ADD:
            return '+';
        case VK_SUBTRACT:
            return '-';
        case VK_DIVIDE:
            return '/';
        case VK_DECIMAL:
            return toggled(state, VK_NUMLOCK) ? '.' : 0;
        default:
            break;
    }
    struct Oem {
        int vk;
        char plain;
        char shifted;
        char control;
    };
    static constexpr Oem kOem[] = {
        {VK_OEM_1, ';', ':', 0},        {VK_OEM_PLUS, '=', '+', 0},   {VK_OEM_COMMA, ',', '<', 0},
        {VK_OEM_MINUS, '-', '_', 0x1F}, {VK_OEM_PERIOD, '.', '>', 0}, {VK_OEM_2, '/', '?', 0},
        {VK_OEM_3, '`', '~', 0},        {VK_OEM_4, '[', '{', 0x1B},   {VK_OEM_5, '\\', '|', 0x1C},
        {VK_OEM_6, ']', '}', 0x1D},     {VK_OEM_7, '\'', '"', 0},
    };
    for (const Oem& oem : kOem) {
        if (oem.vk == vk) {
            if (control) {
                return static_cast<unsigned char>(oem.control);
            }
            return static_cast<unsigned char>(shift ? oem.shifted : oem.plain);
        }
    }
    return 0;
}

}  // namespace morvi::win32::detail
