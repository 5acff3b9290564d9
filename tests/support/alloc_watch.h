/* alloc_watch.h - heap watch for allocation-failure tests. Test binaries are linked with
 * -Wl,--wrap=malloc,calloc,realloc,free, so every allocation that the statically linked project
 * libraries make passes through this watch; the test's own C++ allocations (operator new) do not. */
#ifndef POLYREG_TESTS_ALLOC_WATCH_H
#define POLYREG_TESTS_ALLOC_WATCH_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts watching: counts allocations from now on and makes the fail_at-th one (1-based) return
 * null; fail_at 0 lets every allocation succeed. */
void AllocWatchBegin(long fail_at);
/* Stops watching and returns the number of allocations attempted while watching. */
long AllocWatchEnd(void);
/* Blocks allocated while watching and not yet released (valid after AllocWatchEnd too). */
long AllocWatchLive(void);
/* Number of allocations that were made to fail while watching. */
long AllocWatchFailed(void);

#ifdef __cplusplus
}
#endif

#endif
