/*
 * Holds the one service record and the focus flag, both constant-initialised, so another file's
 * static constructors can already fill them.
 */
#include "engine/core/qzEngineServices.h"

#include "sys/os/os.h"

namespace {

constinit qzEngineServices g_services;
constinit bool g_focus = true;

} // namespace

qzEngineServices& qzEngineServices::Get() {
    return g_services;
}

bool WindowHasFocus() {
    return sys::AtomicLoad(g_focus);
}

void SetWindowHasFocus(bool focus) {
    sys::AtomicStore(g_focus, focus);
}
