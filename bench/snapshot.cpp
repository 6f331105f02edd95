// SPDX-License-Identifier: GPL-2.0-or-later
// The snapshot worker's cost and the files it writes: each picture of a
// run's shown.bgr0 (frames=1) that a snapshot every N pictures would take,
// composed with layer 2 where that run's events.csv says it was, written
// and shrunk into a thumbnail as the worker does it (every one with its
// thumbnail: the dearer case). CPU time of this thread alone.
//   bench_snapshot SHOWN.bgr0 EVENTS.csv OUT_DIR [EVERY]
// prints "SNAPSHOTS MEDIAN_MS MAX_MS MEAN_BYTES MAX_BYTES".

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hw/mixer_regs.h"
#include "sim/capture/snapshot_queue.h"

using namespace sim;

namespace {

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Layer 2's place at each shown picture: the x and y of events.csv's frame
// rows, in order.
std::vector<std::pair<int, int>> layer_places(const char* path) {
    std::vector<std::pair<int, int>> places;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream cells(line);
        for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
        if (f.size() > 5 && f[1] == "frame") places.emplace_back(std::stoi(f[4]), std::stoi(f[5]));
    }
    return places;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: bench_snapshot SHOWN.bgr0 EVENTS.csv OUT_DIR [EVERY]\n");
        return 2;
    }
    const int every = argc > 4 ? atoi(argv[4]) : 25;
    const std::vector<std::pair<int, int>> places = layer_places(argv[2]);
    FILE* shown = fopen(argv[1], "rb");
    if (!shown || places.empty() || every < 1) {
        fprintf(stderr, "bench_snapshot: nothing to measure\n");
        return 1;
    }
    const model_effects none{};
    snapshot_worker worker;
    snapshot_job job;
    job.width = 640;
    job.height = 480;
    job.pixels.resize(size_t(job.width) * size_t(job.height) * 4);
    job.path = std::string(argv[3]) + "/snapshot.png";
    contact_thumbs contact;
    std::vector<double> ms;
    std::vector<long> bytes;
    for (size_t k = 0; k < places.size(); ++k) {
        if (fread(job.pixels.data(), 1, job.pixels.size(), shown) != job.pixels.size()) break;
        if ((k + 1) % size_t(every) != 0) continue;
        // As floatshow sets the mixer up, with layer 2 moved to this picture's place.
        mixer_reset(job.mix);
        mixer_write(job.mix, MIX_LAYER1_X, 130, none);
        mixer_write(job.mix, MIX_LAYER1_Y, 770, none);
        mixer_write(job.mix, MIX_LAYER1_ENABLE, 1, none);
        mixer_write(job.mix, MIX_LAYER2_X, uint32_t(places[k].first), none);
        mixer_write(job.mix, MIX_LAYER2_Y, uint32_t(places[k].second), none);
        mixer_write(job.mix, MIX_LAYER2_ENABLE, 1, none);
        mixer_write(job.mix, MIX_CONTROL, MIX_GO, none);
        // A sheet that wants every thumbnail, its room already taken.
        for (snapshot& s : contact.kept) contact.spare.push_back(std::move(s.thumb.rgb));
        contact.kept.clear();
        contact.spread = {};
        const double t0 = thread_cpu_ms();
        if (!snapshot_write(worker, job, contact)) {
            perror(job.path.c_str());
            return 1;
        }
        ms.push_back(thread_cpu_ms() - t0);
        struct stat st {};
        stat(job.path.c_str(), &st);
        bytes.push_back(long(st.st_size));
    }
    fclose(shown);
    remove(job.path.c_str());
    if (ms.empty()) return 1;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    long total = 0;
    for (long b : bytes) total += b;
    printf("%zu %.2f %.2f %ld %ld\n", ms.size(), sorted[sorted.size() / 2], sorted.back(),
           total / long(bytes.size()), *std::max_element(bytes.begin(), bytes.end()));
    return 0;
}
