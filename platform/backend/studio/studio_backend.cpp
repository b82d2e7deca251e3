// The studio backend (studio.h): mirrors each window as a panel of the page,
// takes the page's input from the runtime, and waits for it in the runtime's
// blocking wait. The clock is the browser's monotonic real time.
#include "platform/backend/backend.h"
#include "platform/backend/menu_json.h"
#include "platform/backend/studio/studio.h"
#include "platform/win32.h"

#include <cstdint>
#include <memory>
#include <vector>

#define STUDIO_IMPORT(name) __attribute__((import_module("dovra_studio"), import_name(#name)))

extern "C" {
// Windows are known to the page by a small id. Texts are NUL-terminated
// Windows-1252 (titles) or ASCII (menus as JSON).
STUDIO_IMPORT(create_window)
void studio_create_window(int id, const char *title, int width, int height);
STUDIO_IMPORT(show_window) void studio_show_window(int id, int visible);
STUDIO_IMPORT(resize_window) void studio_resize_window(int id, int width, int height);
STUDIO_IMPORT(destroy_window) void studio_destroy_window(int id);
STUDIO_IMPORT(present) void studio_present(int id, const uint32_t *pixels, int width, int height);
STUDIO_IMPORT(set_menu) void studio_set_menu(int id, const char *json);
// Takes one piece of input into `record` (kind, window id, x, y, vk, ch,
// command, width, height); 0 when there is none. Never blocks.
STUDIO_IMPORT(next_input) int studio_next_input(int32_t *record);
// Blocks until input arrives or `timeout_ms` passed (never, when negative).
STUDIO_IMPORT(wait) void studio_wait(double timeout_ms);
STUDIO_IMPORT(now_ms) double studio_now_ms();
STUDIO_IMPORT(screen_width) int studio_screen_width();
STUDIO_IMPORT(screen_height) int studio_screen_height();
STUDIO_IMPORT(finished) void studio_finished(int exit_code);
}

namespace portable_win32 {

namespace {

struct StudioState {
    std::vector<HWND> windows; // by id; null where a window was destroyed
    // Each window's client pixels, kept to show the last picture when the
    // program ends: its last drawing may not have been presented yet.
    std::vector<std::shared_ptr<const Surface>> surfaces;
    std::vector<bool> visible;
    bool has_pending = false;
    BackendInput pending{};
};

StudioState &state() {
    static StudioState s;
    return s;
}

int id_of(HWND window) {
    const std::vector<HWND> &w = state().windows;
    for (std::size_t i = 0; i < w.size(); i++) {
        if (w[i] == window) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void create_window(const BackendWindowInfo &info) {
    state().windows.push_back(info.window);
    state().surfaces.push_back(info.surface);
    state().visible.push_back(false);
    studio_create_window(static_cast<int>(state().windows.size() - 1), info.title ? info.title : "",
                         info.client_width, info.client_height);
}

void show_window(HWND window, bool visible) {
    const int id = id_of(window);
    if (id >= 0) {
        state().visible[static_cast<std::size_t>(id)] = visible;
        studio_show_window(id, visible ? 1 : 0);
    }
}

void move_window(const BackendWindowInfo &info) {
    const int id = id_of(info.window);
    if (id >= 0) {
        studio_resize_window(id, info.client_width, info.client_height);
    }
}

void destroy_window(HWND window) {
    const int id = id_of(window);
    if (id >= 0) {
        studio_destroy_window(id);
        state().windows[static_cast<std::size_t>(id)] = nullptr;
        state().surfaces[static_cast<std::size_t>(id)] = nullptr;
    }
}

void present(HWND window, const uint32_t *pixels, int width, int height) {
    const int id = id_of(window);
    if (id >= 0 && width > 0 && height > 0) {
        studio_present(id, pixels, width, height);
    }
}

void set_menu(HWND window, HMENU menu) {
    const int id = id_of(window);
    if (id >= 0) {
        studio_set_menu(id, menu_json(menu).c_str());
    }
}

// The next piece of input for a window that still exists; what the page
// sent for a window gone meanwhile, or of a kind the layer does not know,
// is dropped.
bool take_input(BackendInput *input) {
    int32_t r[9];
    while (studio_next_input(r)) {
        const std::vector<HWND> &w = state().windows;
        const int id = r[1];
        if (id < 0 || static_cast<std::size_t>(id) >= w.size() ||
            !w[static_cast<std::size_t>(id)] || r[0] < BackendInput::CLICK ||
            r[0] > BackendInput::RESIZE) {
            continue;
        }
        *input = BackendInput{};
        input->kind = static_cast<BackendInput::Kind>(r[0]);
        input->window = w[static_cast<std::size_t>(id)];
        input->x = r[2];
        input->y = r[3];
        input->vk = static_cast<unsigned>(r[4]) & 0xFF;
        input->ch = static_cast<unsigned char>(r[5]);
        input->command = static_cast<unsigned>(r[6]);
        input->width = r[7];
        input->height = r[8];
        return true;
    }
    return false;
}

bool poll_input(BackendInput *input) {
    StudioState &s = state();
    if (s.has_pending) {
        *input = s.pending;
        s.has_pending = false;
        return true;
    }
    return take_input(input);
}

uint32_t now_ms() {
    return static_cast<uint32_t>(static_cast<uint64_t>(studio_now_ms()));
}

void wait_input(bool has_deadline, uint32_t deadline) {
    StudioState &s = state();
    if (s.has_pending || (s.has_pending = take_input(&s.pending))) {
        return;
    }
    double timeout = -1;
    if (has_deadline) {
        const int32_t left = static_cast<int32_t>(deadline - now_ms());
        timeout = left > 0 ? left : 0;
    }
    studio_wait(timeout);
}

SIZE screen_size() {
    return SIZE{studio_screen_width(), studio_screen_height()};
}

// The program has ended: its windows keep showing what it drew last.
void show_last_pictures() {
    StudioState &s = state();
    for (std::size_t id = 0; id < s.windows.size(); id++) {
        const Surface *surface = s.surfaces[id].get();
        if (s.windows[id] && s.visible[id] && surface && surface->width > 0 &&
            surface->height > 0) {
            studio_present(static_cast<int>(id), surface->pixels.data(), surface->width,
                           surface->height);
        }
    }
}

int finish(int exit_code) {
    show_last_pictures();
    studio_finished(exit_code);
    return exit_code;
}

} // namespace

const Backend &studio_backend() {
    static const Backend table = [] {
        Backend b{};
        b.name = "studio";
        b.finish = finish;
        b.create_window = create_window;
        b.show_window = show_window;
        b.move_window = move_window;
        b.destroy_window = destroy_window;
        b.present = present;
        b.set_menu = set_menu;
        b.poll_input = poll_input;
        b.wait_input = wait_input;
        b.screen_size = screen_size;
        b.now_ms = now_ms;
        return b;
    }();
    return table;
}

} // namespace portable_win32

// The runtime calls this when the program ended through exit() without the
// layer's finish (a replay stopped by a line it cannot play): its last
// pictures stay.
extern "C" __attribute__((export_name("dovra_studio_ended"))) void dovra_studio_ended() {
    portable_win32::show_last_pictures();
}
