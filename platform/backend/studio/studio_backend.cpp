// The studio backend (studio.h): mirrors each window as a panel of the page
// (sending only what changed of its picture, and at most one frame in a
// screen's frame time), takes the page's input from the runtime, and waits
// for it in the runtime's blocking wait. The clock is the browser's
// monotonic real time.
#include "platform/backend/backend.h"
#include "platform/backend/menu_json.h"
#include "platform/backend/studio/changed_boxes.h"
#include "platform/backend/studio/studio.h"
#include "platform/win32.h"

#include <cstdint>
#include <memory>
#include <utility>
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
// The boxes of the client pixels (width x height) that changed since the
// window's last present.
STUDIO_IMPORT(present)
void studio_present(int id, const uint32_t *pixels, int width, int height,
                    const portable_win32::PixelBox *boxes, int box_count);
static_assert(sizeof(portable_win32::PixelBox) == 4 * sizeof(int32_t),
              "the runtime reads a box as x, y, width, height");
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
// A text given to OutputDebugStringA (the package tells its repairs so):
// the runtime takes the calls that led here from the stack, to say where.
STUDIO_IMPORT(debug_string) void studio_debug_string(const char *text);
}

namespace portable_win32 {

namespace {

// A window as the page knows it, by its index (the page's id).
struct PageWindow {
    HWND window = nullptr; // null once destroyed
    // Its client pixels, kept to show the last picture when the program
    // ends: its last drawing may not have been presented yet.
    std::shared_ptr<const Surface> surface;
    bool visible = false;
    ShownPicture shown; // what the page shows of it
    bool held = false;  // a frame held back until one is due (frame_due)
    uint32_t sent_at = 0;
};

struct StudioState {
    std::vector<PageWindow> windows;
    bool has_pending = false;
    BackendInput pending{};
};

StudioState &state() {
    // Never destroyed: the program's end (exit() in a replay) runs static
    // destructors before the backend's finish shows the last pictures.
    static StudioState &s = *new StudioState;
    return s;
}

// The window with the page's id `id`, or null.
PageWindow *by_id(int id) {
    std::vector<PageWindow> &w = state().windows;
    if (id < 0 || static_cast<std::size_t>(id) >= w.size() ||
        !w[static_cast<std::size_t>(id)].window) {
        return nullptr;
    }
    return &w[static_cast<std::size_t>(id)];
}

int id_of(HWND window) {
    const std::vector<PageWindow> &w = state().windows;
    for (std::size_t i = 0; i < w.size(); i++) {
        if (w[i].window == window) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The browser's monotonic clock, in whole milliseconds.
uint32_t clock_ms() {
    return static_cast<uint32_t>(static_cast<uint64_t>(studio_now_ms()));
}

// A program that draws without waiting (a playback, a loop that never
// waits) presents far more often than a screen shows a frame: each present
// would queue behind the last on its way to the page, and the page fall
// seconds behind, its menus and input with it. At most one frame in
// FRAME_MS goes; the frames between are held, the last of them sent when
// the next is due or the program waits or finds no input.
constexpr uint32_t FRAME_MS = 16;

void create_window(const BackendWindowInfo &info) {
    PageWindow w;
    w.window = info.window;
    w.surface = info.surface;
    w.sent_at = clock_ms() - FRAME_MS; // the first frame is due at once
    state().windows.push_back(std::move(w));
    studio_create_window(static_cast<int>(state().windows.size() - 1), info.title ? info.title : "",
                         info.client_width, info.client_height);
}

void show_window(HWND window, bool visible) {
    const int id = id_of(window);
    if (id >= 0) {
        by_id(id)->visible = visible;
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
        *by_id(id) = PageWindow{};
    }
}

// Only what changed goes to the page; a picture that did not change, nowhere.
void present_changes(int id, const uint32_t *pixels, int width, int height) {
    PageWindow &w = *by_id(id);
    w.held = false;
    w.sent_at = clock_ms();
    const std::vector<PixelBox> boxes = w.shown.update(pixels, width, height);
    if (!boxes.empty()) {
        studio_present(id, pixels, width, height, boxes.data(), static_cast<int>(boxes.size()));
    }
}

bool frame_due(const PageWindow &w) {
    return clock_ms() - w.sent_at >= FRAME_MS;
}

bool wants_pixels(HWND window) {
    const int id = id_of(window);
    return id < 0 || frame_due(*by_id(id));
}

void present(HWND window, const uint32_t *pixels, int width, int height) {
    const int id = id_of(window);
    if (id < 0 || width <= 0 || height <= 0) {
        return;
    }
    if (!pixels) {
        by_id(id)->held = true;
        return;
    }
    present_changes(id, pixels, width, height);
}

// Sends the picture of each shown window (`held_only`: of those with a
// frame held back; `due_only`: of those whose next frame is due).
void send_surfaces(bool held_only, bool due_only) {
    for (std::size_t i = 0; i < state().windows.size(); i++) {
        PageWindow &w = state().windows[i];
        const Surface *surface = w.surface.get();
        if ((held_only && !w.held) || (due_only && !frame_due(w))) {
            continue;
        }
        w.held = false;
        if (w.window && w.visible && surface && surface->width > 0 && surface->height > 0) {
            present_changes(static_cast<int>(i), surface_pixels(*surface), surface->width,
                            surface->height);
        }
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
        const PageWindow *w = by_id(r[1]);
        if (!w || r[0] < BackendInput::CLICK || r[0] > BackendInput::RESIZE) {
            continue;
        }
        *input = BackendInput{};
        input->kind = static_cast<BackendInput::Kind>(r[0]);
        input->window = w->window;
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

void poll_idle(bool, uint32_t) {
    send_surfaces(true, true);
}

void wait_input(bool has_deadline, uint32_t deadline) {
    StudioState &s = state();
    if (s.has_pending || (s.has_pending = take_input(&s.pending))) {
        return;
    }
    send_surfaces(true, false);
    double timeout = -1;
    if (has_deadline) {
        const int32_t left = static_cast<int32_t>(deadline - clock_ms());
        timeout = left > 0 ? left : 0;
    }
    studio_wait(timeout);
}

SIZE screen_size() {
    return SIZE{studio_screen_width(), studio_screen_height()};
}

// The program has ended: its windows keep showing what it drew last.
void show_last_pictures() {
    send_surfaces(false, false);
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
        b.wants_pixels = wants_pixels;
        b.poll_idle = poll_idle;
        b.set_menu = set_menu;
        b.poll_input = poll_input;
        b.wait_input = wait_input;
        b.screen_size = screen_size;
        b.now_ms = clock_ms;
        b.debug_output = studio_debug_string;
        return b;
    }();
    return table;
}

} // namespace portable_win32

// Where the browser can neither block the program's worker in its wait nor
// suspend the program there, the runtime has the linked program transformed
// so that its wait unwinds the calls that led to it and winds them up again
// after: the frames are kept here meanwhile.
namespace {
constexpr int UNWIND_ROOM_BYTES = 256 * 1024;
alignas(16) unsigned char unwind_room[UNWIND_ROOM_BYTES];
} // namespace

extern "C" __attribute__((export_name("dovra_studio_unwind_room"))) void *
dovra_studio_unwind_room() {
    return unwind_room;
}

extern "C" __attribute__((export_name("dovra_studio_unwind_room_bytes"))) int
dovra_studio_unwind_room_bytes() {
    return UNWIND_ROOM_BYTES;
}

// The runtime calls this when the program ended through exit() without the
// layer's finish (a replay stopped by a line it cannot play): its last
// pictures stay.
extern "C" __attribute__((export_name("dovra_studio_ended"))) void dovra_studio_ended() {
    portable_win32::show_last_pictures();
}
