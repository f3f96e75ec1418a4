# Sourced by the scripts: headless drivers where no display is set, and the sanitizers' options.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# A smaller quarantine than the default 256 MiB: the software rasterizer allocates and frees large
# blocks every frame, and recycling them through a quarter-gigabyte of fresh pages cost the
# end-to-end runs a fifth of their time; 64 MiB still holds many frames' worth of freed memory.
# Freed pages are kept rather than handed back to the system every few seconds: the rasterizer soon
# asks for them again, and each return cost a system call and a fault on every page when they came
# back (a tenth of a run's time). Every check stays; only the process's peak memory is kept longer.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}"
# Build and test jobs: every core unless the caller set `jobs` (e.g. `jobs=3 scripts/test` on a shared machine).
jobs="${jobs:-$(nproc 2>/dev/null || echo 2)}"
