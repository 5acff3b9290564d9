/* alloc_watch.c - the link-time malloc wrappers behind alloc_watch.h. Blocks are tracked in a
 * small open-addressing table so that a free of a block taken before the watch began is not
 * counted against the watched call. */
#include "alloc_watch.h"

#include <stddef.h>
#include <stdint.h>

void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *ptr, size_t size);
void __real_free(void *ptr);

enum { TABLE_SIZE = 1 << 16 };
static void *g_blocks[TABLE_SIZE];
static int g_watching;
static long g_attempts, g_fail_at, g_live, g_failed;

static size_t Slot(const void *p) {
    return (size_t)(((uintptr_t)p >> 4) * 2654435761u) & (TABLE_SIZE - 1);
}

static void Remember(void *p) {
    size_t i = Slot(p);
    while (g_blocks[i] != NULL) i = (i + 1) & (TABLE_SIZE - 1);
    g_blocks[i] = p;
    g_live++;
}

/* Forgets p if it was taken while watching; re-inserts the rest of its probe run so that lookups
 * of later entries still find them. */
static void Forget(void *p) {
    size_t i = Slot(p);
    while (g_blocks[i] != NULL) {
        if (g_blocks[i] == p) {
            g_blocks[i] = NULL;
            g_live--;
            size_t j = (i + 1) & (TABLE_SIZE - 1);
            while (g_blocks[j] != NULL) {
                void *q = g_blocks[j];
                g_blocks[j] = NULL;
                g_live--;
                Remember(q);
                j = (j + 1) & (TABLE_SIZE - 1);
            }
            return;
        }
        i = (i + 1) & (TABLE_SIZE - 1);
    }
}

static int ShouldFail(void) {
    if (!g_watching) return 0;
    g_attempts++;
    if (g_fail_at != 0 && g_attempts == g_fail_at) {
        g_failed++;
        return 1;
    }
    return 0;
}

void *__wrap_malloc(size_t size) {
    if (ShouldFail()) return NULL;
    void *p = __real_malloc(size);
    if (p != NULL && g_watching) Remember(p);
    return p;
}

void *__wrap_calloc(size_t count, size_t size) {
    if (ShouldFail()) return NULL;
    void *p = __real_calloc(count, size);
    if (p != NULL && g_watching) Remember(p);
    return p;
}

void *__wrap_realloc(void *ptr, size_t size) {
    if (ShouldFail()) return NULL;
    void *p = __real_realloc(ptr, size);
    if (p != NULL && g_watching) {
        if (ptr != NULL) Forget(ptr);
        Remember(p);
    }
    return p;
}

void __wrap_free(void *ptr) {
    if (ptr != NULL) Forget(ptr);
    __real_free(ptr);
}

void AllocWatchBegin(long fail_at) {
    for (size_t i = 0; i < TABLE_SIZE; ++i) g_blocks[i] = NULL;
    g_live = 0;
    g_attempts = 0;
    g_failed = 0;
    g_fail_at = fail_at;
    g_watching = 1;
}

long AllocWatchEnd(void) {
    g_watching = 0;
    return g_attempts;
}

long AllocWatchLive(void) {
    return g_live;
}
long AllocWatchFailed(void) {
    return g_failed;
}
