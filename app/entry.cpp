// SPDX-License-Identifier: GPL-2.0-or-later
// The entry sequences of floatshow and floatjuke.

#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main.h"
#include "audio/audio_control.h"
#include "audio/mp3f.h"
#include "audio/wavf.h"
#include "hw/clock.h"
#include "hw/memory_map.h"
#include "hw/pause.h"

namespace {

constexpr size_t kNameBuffer = 128;  // szMpegFile, szAudioFile
constexpr const char* kDefaultVideo = "v1_640x480.m2v";
constexpr const char* kShowAudio = "Angle.mp3";
constexpr const char* kJukeAudio = "TheDawn.mp3";
constexpr size_t kThreadName = sizeof(thdata::szMpegFile);

bool arg_present(int argc, char** argv, int index) {
    return argc > index && argv[index] != nullptr;
}

// A name that does not fit its buffer is refused rather than cut: a cut name
// would open another file.
bool name_fits(const char* what, const char* name, size_t buffer) {
    if (strlen(name) < buffer) return true;
    fprintf(stderr, "ERROR: the %s file name is longer than %zu characters: %s\n", what, buffer - 1,
            name);
    return false;
}

// Everything main holds for the whole run. The video thread reads
// thread_data0 until the process ends, and floatjuke's refusal returns from
// main while that thread still runs, so the state has static storage rather
// than living in a frame that is gone before the process has ended.
struct main_state {
    char szMpegFile[kNameBuffer];
    char szAudioFile[kNameBuffer];
    thdata thread_data0;
    pthread_t id0;
    int ret0;
    register_windows windows;
};

// The steps both programs share, up to and including the start of the video
// thread. Returns false when main must end with status 1.
bool start_up(main_state* s, const char* default_audio, int argc, char** argv, int audio_arg) {
    memset(s->szMpegFile, 0, sizeof s->szMpegFile);
    memset(s->szAudioFile, 0, sizeof s->szAudioFile);
    strcpy(s->szMpegFile, kDefaultVideo);
    strcpy(s->szAudioFile, default_audio);

    // Names are checked before any hardware is touched.
    if (arg_present(argc, argv, 1) && !name_fits("video", argv[1], kThreadName)) return false;
    if (audio_arg > 0 && arg_present(argc, argv, audio_arg) &&
        !name_fits("audio", argv[audio_arg], kNameBuffer))
        return false;

    if (!map_register_windows(&s->windows)) return false;

    VIP_MIX_Config();
    VIP_FR_Config(640, 480);
    oc_i2c_audio_init();
    AUDIO_Init();
    init_audio();

    hw_usleep(500000);

    if (arg_present(argc, argv, 1)) {
        strcpy(s->szMpegFile, argv[1]);
        printf("argv[1]=%s\r\n", argv[1]);
    }

    memset(&s->thread_data0, 0, sizeof s->thread_data0);
    strcpy(s->thread_data0.szMpegFile, s->szMpegFile);
    s->thread_data0.ID = 0;
    s->thread_data0.frame0 = h2p_memory_addr + FRAME0_OFFSET / 4;
    s->thread_data0.frame1 = h2p_memory_addr + FRAME1_OFFSET / 4;

    s->ret0 = pthread_create(&s->id0, nullptr, mpg_decode_thread, &s->thread_data0);
    if (s->ret0 != 0) {
        puts("Creat pthread-0 error!");
        fflush(stdout);
        exit(1);
    }
    return true;
}

main_state s;

// floatjuke plays its file again and again. A pass that plays nothing (the
// file is missing, empty, refused or undecodable) would otherwise be retried
// at once, for ever, printing the same lines each time: after such a pass
// the loop waits a second of board time, and while the file stays as that
// pass found it the player is not run again until a minute has passed, so
// its lines come on the first pass and then once a minute. A file that
// appears or changes is played at the next pass.
constexpr unsigned kIdlePassPauseUs = 1000000;
constexpr int64_t kIdleRepeatNs = 60LL * 1000000000;

// What a pass found at the file's name: the failure to look, or which file
// and which version of it.
struct audio_file_state {
    int error = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    time_t mtime_s = 0;
    long mtime_ns = 0;
    bool operator==(const audio_file_state&) const = default;
};

audio_file_state look_at(const char* name) {
    struct stat st {};
    if (stat(name, &st) != 0) return {errno};
    return {0, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

struct idle_passes {
    bool last_idle = false;  // the last pass that ran the player played nothing
    audio_file_state file;   // the file as that pass found it
    int64_t ran_ns = 0;      // board time at which it ran
};

// One pass of floatjuke's loop with `play`, the player the name chose.
void juke_pass(idle_passes* idle, const char* name, void (*play)(const char*)) {
    const audio_file_state file = look_at(name);
    const int64_t now = hw_now_ns();
    if (idle->last_idle && file == idle->file && now - idle->ran_ns < kIdleRepeatNs) {
        hw_usleep(kIdlePassPauseUs);
        return;
    }
    const uint64_t pushed = audio_pairs_pushed;
    play(name);
    idle->last_idle = audio_pairs_pushed == pushed;
    idle->file = file;
    idle->ran_ns = now;
    if (idle->last_idle) hw_usleep(kIdlePassPauseUs);
}

}  // namespace

int floatshow_main(int argc, char** argv) {
    if (!start_up(&s, kShowAudio, argc, argv, 0)) return 1;

    hw_usleep(20000);
    playamp3(s.szAudioFile);
    pthread_join(s.id0, nullptr);
    return unmap_register_windows(&s.windows);
}

int floatjuke_main(int argc, char** argv) {
    if (!start_up(&s, kJukeAudio, argc, argv, 2)) return 1;

    if (arg_present(argc, argv, 2)) strcpy(s.szAudioFile, argv[2]);
    idle_passes idle;
    for (;;) {
        if (strstr(s.szAudioFile, ".wav")) {
            juke_pass(&idle, s.szAudioFile, playawav);
        } else if (strstr(s.szAudioFile, ".mp3")) {
            juke_pass(&idle, s.szAudioFile, playamp3);
        } else {
            // Only reachable with a second argument: the default ends in .mp3.
            fprintf(stderr, "%s does not like a wav/mp3 file\n", s.szAudioFile);
            return -1;
        }
    }
}

program_files floatshow_files(int argc, char** argv) {
    return {{arg_present(argc, argv, 1) ? argv[1] : kDefaultVideo, kShowAudio, nullptr}};
}

program_files floatjuke_files(int argc, char** argv) {
    return {{arg_present(argc, argv, 1) ? argv[1] : kDefaultVideo,
             arg_present(argc, argv, 2) ? argv[2] : kJukeAudio, nullptr}};
}
