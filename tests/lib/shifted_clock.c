// Preloaded into a program under test, moves its wall clock by SHIFTED_CLOCK_DAYS whole days (negative: into the
// past), so that a test can make files "on another day" with the real programs. Monotonic clocks are left alone,
// so timers and timeouts run as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static long shift_seconds(void) {
    const char* days = getenv("SHIFTED_CLOCK_DAYS");
    return days ? strtol(days, NULL, 10) * 86400L : 0;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    static int (*real)(clockid_t, struct timespec*);
    if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    const int result = real(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) now->tv_sec += shift_seconds();
    return result;
}

int gettimeofday(struct timeval* restrict now, void* restrict zone) {
    struct timespec shifted;
    if (clock_gettime(CLOCK_REALTIME, &shifted) != 0) return -1;
    if (now) {
        now->tv_sec = shifted.tv_sec;
        now->tv_usec = shifted.tv_nsec / 1000;
    }
    (void)zone;
    return 0;
}

time_t time(time_t* now) {
    struct timespec shifted;
    clock_gettime(CLOCK_REALTIME, &shifted);
    if (now) *now = shifted.tv_sec;
    return shifted.tv_sec;
}
