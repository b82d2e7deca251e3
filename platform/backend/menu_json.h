// A window's menu bar as JSON, for a backend whose menus are drawn by a web
// page: a list of items, each a separator, or a text (with & mnemonics and a
// tab before the shortcut text), its command id, check mark and grayed
// state, and the items of its popup. Texts are Windows-1252: a byte from 0x80
// comes as \u00XX, which the page maps to its character.
#pragma once

#include "platform/win32.h"

#include <string>

namespace portable_win32 {

// "[]" for no menu.
std::string menu_json(HMENU menu);

} // namespace portable_win32
