/* SPDX-License-Identifier: GPL-2.0-or-later */
/*
 * A qemu-user plugin that counts the guest instructions each guest thread
 * runs in each mapped file (the program, each shared library, the virtual
 * board module). At exit it writes one line per thread and file:
 *
 *   TID<TAB>MAIN<TAB>NAME<TAB>FILE<TAB>INSTRUCTIONS
 *
 * MAIN is 1 for the process's first thread. NAME is the thread's name as
 * the guest last set it (prctl), else the host's. Options: out=PATH (else
 * the lines go to QEMU's log, standard error).
 *
 * Counting is per translated block, on entry: a block is straight-line
 * code, so every instruction of it runs unless a fault leaves it early,
 * which the programs measured here do not do. Each guest thread is a host
 * thread in qemu-user, so a thread's counters are its own and need no lock.
 */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "qemu_plugin_api.h"

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

enum { max_files = 64, max_ranges = 512, name_size = 16 };
enum { arm_prctl = 172, pr_set_name = 15 };

struct range {
    uintptr_t lo, hi;
    int file;
};

struct thread_counts {
    int tid;
    char name[name_size];
    uint64_t count[max_files];
    struct thread_counts* next;
};

/* Files and their executable ranges, filled at translation time. */
static pthread_mutex_t table_lock = PTHREAD_MUTEX_INITIALIZER;
static char files[max_files][256];
static int file_count = 1; /* file 0: code in no file */
static struct range ranges[max_ranges];
static int range_count;

static pthread_mutex_t threads_lock = PTHREAD_MUTEX_INITIALIZER;
static struct thread_counts* threads;
static __thread struct thread_counts* me;

static char out_path[4096];

static int file_index(const char* path) {
    for (int i = 1; i < file_count; i++)
        if (strcmp(files[i], path) == 0) return i;
    if (file_count == max_files) return 0;
    snprintf(files[file_count], sizeof files[0], "%s", path);
    return file_count++;
}

/* Rereads the host's map of file mappings: the guest's files are mapped by
 * QEMU on the guest's behalf, so they appear there by name (without the
 * host's execute permission: QEMU runs translated copies). */
static void read_maps(void) {
    FILE* f = fopen("/proc/self/maps", "r");
    if (!f) return;
    char line[4352];
    range_count = 0;
    while (fgets(line, sizeof line, f) && range_count < max_ranges) {
        unsigned long lo, hi;
        int path_at = 0;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &lo, &hi, &path_at) < 2) continue;
        if (path_at == 0 || line[path_at] != '/') continue;
        line[strcspn(line, "\n")] = '\0';
        ranges[range_count++] = (struct range){lo, hi, file_index(line + path_at)};
    }
    fclose(f);
}

static int file_of(uintptr_t host_address) {
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < range_count; i++)
            if (host_address >= ranges[i].lo && host_address < ranges[i].hi) return ranges[i].file;
        if (pass == 0) read_maps(); /* a library mapped since the last look */
    }
    return 0;
}

static void read_name(struct thread_counts* t) {
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/comm", t->tid);
    FILE* f = fopen(path, "r");
    if (!f) return;
    if (fgets(t->name, sizeof t->name, f)) t->name[strcspn(t->name, "\n")] = '\0';
    fclose(f);
}

static struct thread_counts* this_thread(void) {
    if (me) return me;
    struct thread_counts* t = calloc(1, sizeof *t);
    if (!t) abort();
    t->tid = (int)syscall(SYS_gettid);
    read_name(t);
    pthread_mutex_lock(&threads_lock);
    t->next = threads;
    threads = t;
    pthread_mutex_unlock(&threads_lock);
    me = t;
    return t;
}

static void block_ran(unsigned int vcpu_index, void* userdata) {
    (void)vcpu_index;
    const uintptr_t packed = (uintptr_t)userdata;
    struct thread_counts* t = this_thread();
    __atomic_store_n(&t->count[packed >> 16], t->count[packed >> 16] + (packed & 0xffff),
                     __ATOMIC_RELAXED);
}

static void block_translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0) return;
    pthread_mutex_lock(&table_lock);
    const int file = file_of((uintptr_t)qemu_plugin_insn_haddr(qemu_plugin_tb_get_insn(tb, 0)));
    pthread_mutex_unlock(&table_lock);
    const uintptr_t packed = ((uintptr_t)file << 16) | (n & 0xffff);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, block_ran, QEMU_PLUGIN_CB_NO_REGS, (void*)packed);
}

/* The guest names a thread with prctl(PR_SET_NAME), which QEMU passes on
 * to the host thread; the name is read back once the call has returned. */
static void syscall_returned(qemu_plugin_id_t id, unsigned int vcpu_index, int64_t num,
                             int64_t ret) {
    (void)id;
    (void)vcpu_index;
    if (num == arm_prctl && ret == 0) read_name(this_thread());
}

static void at_exit(qemu_plugin_id_t id, void* userdata) {
    (void)id;
    (void)userdata;
    FILE* f = out_path[0] ? fopen(out_path, "w") : stderr;
    if (!f) {
        fprintf(stderr, "insn_count: cannot write %s\n", out_path);
        return;
    }
    const int pid = getpid();
    pthread_mutex_lock(&threads_lock);
    pthread_mutex_lock(&table_lock);
    for (struct thread_counts* t = threads; t; t = t->next)
        for (int i = 0; i < file_count; i++) {
            const uint64_t n = __atomic_load_n(&t->count[i], __ATOMIC_RELAXED);
            if (n)
                fprintf(f, "%d\t%d\t%s\t%s\t%llu\n", t->tid, t->tid == pid, t->name,
                        i ? files[i] : "-", (unsigned long long)n);
        }
    pthread_mutex_unlock(&table_lock);
    pthread_mutex_unlock(&threads_lock);
    if (f != stderr) fclose(f);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                           char** argv) {
    if (info->system_emulation) {
        fprintf(stderr, "insn_count: for qemu-user only\n");
        return -1;
    }
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "out=", 4) == 0) {
            snprintf(out_path, sizeof out_path, "%s", argv[i] + 4);
        } else {
            fprintf(stderr, "insn_count: unknown option '%s'\n", argv[i]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_translated);
    qemu_plugin_register_vcpu_syscall_ret_cb(id, syscall_returned);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
