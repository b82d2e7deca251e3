// The studio backend: a program compiled in the browser (wasm32-wasip1) runs
// in a worker of its own and shows its windows in the page. The runtime
// (studio/src/runtime/) supplies the imports of the module "dovra_studio":
// windows, pixels and menus go to the page; input comes from it through
// memory shared with the page, so that the program's wait blocks the worker
// as it blocks a desktop program, and a program that polls sees its input
// without ever yielding.
#pragma once

namespace portable_win32 {

struct Backend;

const Backend &studio_backend();

} // namespace portable_win32
