// The backends of a program built in the studio: its windows shown in the
// page, and a replay (DOVRA_REPLAY) shown there too, as on Windows.
#include "platform/backend/backend.h"
#include "platform/backend/studio/studio.h"

namespace portable_win32 {

const Backend *const *program_display_backends() {
    static const Backend *const page[] = {&studio_backend(), nullptr};
    return page;
}

const Backend &replay_backend() {
    return studio_backend();
}

} // namespace portable_win32
