// SPDX-License-Identifier: GPL-2.0-or-later
// The instruction counter's test program: `loops MAIN WORKER` runs a loop of
// two instructions a turn MAIN times on the main thread, in the program,
// and WORKER times on a second thread named "worker", in a shared library.
#define _GNU_SOURCE
#include <pthread.h>
#include <stdlib.h>

void lib_loop(unsigned n);

static void main_loop(unsigned n) {
    __asm__ volatile("1: subs %0, %0, #1\n\tbne 1b" : "+r"(n) : : "cc");
}

static void* worker(void* arg) {
    pthread_setname_np(pthread_self(), "worker");
    lib_loop((unsigned)(size_t)arg);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    pthread_t t;
    if (pthread_create(&t, NULL, worker, (void*)(size_t)strtoul(argv[2], NULL, 0))) return 1;
    pthread_join(t, NULL);
    main_loop((unsigned)strtoul(argv[1], NULL, 0));
    return 0;
}
