// A window's menu bar as JSON for a web page (menu_json.h).
#include "platform/backend/menu_json.h"

namespace portable_win32 {

namespace {

void append_json_string(std::string *out, const char *text) {
    static const char HEX[] = "0123456789abcdef";
    out->push_back('"');
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
        if (*c == '"' || *c == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(*c));
        } else if (*c < 0x20 || *c >= 0x80) {
            // \u00XX: the page maps 0x80..0x9F to their Windows-1252 characters.
            *out += "\\u00";
            // The high nibble comes first, then the low one: 0x1F gives "1f".
            out->push_back(HEX[*c >> 4]);
            out->push_back(HEX[*c & 15]);
        } else {
            out->push_back(static_cast<char>(*c));
        }
    }
    out->push_back('"');
}

// Writes one JSON array for `menu`, its items in position order and separated by commas. A popup
// recurses with `depth` one higher.
void describe_menu(HMENU menu, int depth, std::string *out) {
    out->push_back('[');
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; position++) {
        if (position > 0) {
            out->push_back(',');
        }
        const UINT item_state = GetMenuState(menu, position, MF_BYPOSITION);
        if (item_state & MF_SEPARATOR) {
            *out += "{\"separator\":true}";
            continue;
        }
        char text[256] = {};
        GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
        *out += "{\"text\":";
        append_json_string(out, text);
        *out += ",\"checked\":";
        *out += (item_state & MF_CHECKED) ? "true" : "false";
        *out += ",\"grayed\":";
        *out += (item_state & (MF_GRAYED | MF_DISABLED)) ? "true" : "false";
        HMENU sub = GetSubMenu(menu, position);
        // Popups nest at most eight levels deep. A popup found at depth 8 is written as a plain
        // item with an id instead of its items.
        if (sub && depth < 8) {
            *out += ",\"items\":";
            describe_menu(sub, depth + 1, out);
        } else {
            *out += ",\"id\":" + std::to_string(GetMenuItemID(menu, position));
        }
        out->push_back('}');
    }
    out->push_back(']');
}

} // namespace

// A null menu and a menu with no items both give "[]".
std::string menu_json(HMENU menu) {
    std::string description;
    if (menu) {
        describe_menu(menu, 0, &description);
    } else {
        description = "[]";
    }
    return description;
}

} // namespace portable_win32
