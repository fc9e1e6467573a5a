// Virtual-key codes, Qt key mapping and the replaceable key-state query.
#pragma once

#include <functional>

#include "platform/base/wintypes.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_F1 = 0x70;

namespace plat {

// The virtual key of a Qt key code; 0 when there is none.
int VirtualKeyFromQt(int qtKey);

using KeyStateQuery = std::function<SHORT(int vk)>;
// Replaces the key-state query (tests); an empty function restores the
// default, which asks Qt for the modifiers and mouse buttons.
void SetKeyStateQuery(KeyStateQuery query);

}  // namespace plat

// High bit set while the key is down.
SHORT GetKeyState(int vk);
