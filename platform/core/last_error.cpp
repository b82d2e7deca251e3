// KERNEL's error and debugging calls: the thread's last error code
// (GetLastError, SetLastError) and the debugger's output
// (OutputDebugStringA), which goes to the backend's debug_output entry:
// nowhere on the desktop (as on Windows without a debugger), to the
// runtime in the studio.
#include "platform/core/backend_calls.h"
#include "platform/win32.h"

namespace portable_win32 {

static thread_local DWORD last_error = ERROR_SUCCESS;

} // namespace portable_win32

using namespace portable_win32;

DWORD WINAPI GetLastError(void) {
    return last_error;
}

void WINAPI SetLastError(DWORD error) {
    last_error = error;
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (text) {
        backend_debug_output(text);
    }
}
