/* version.c - the version of the library as built, for comparison with the header a program was
 * compiled against. */
#include <stddef.h>

#include "fitlib/fitlib.h"

int GetFitlibVersion(int *major, int *minor, int *patch) {
    if (major != NULL) *major = FITLIB_VERSION_MAJOR;
    if (minor != NULL) *minor = FITLIB_VERSION_MINOR;
    if (patch != NULL) *patch = FITLIB_VERSION_PATCH;
    return FITLIB_VERSION;
}
