// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every effect a model hands out, recorded in order, for the model tests.

#include <cstdint>
#include <vector>

#include "sim/models/effects.h"

// Lets a test see what a model did without a board behind it: fx() fills a set of callbacks whose
// ctx is this recorder, and each call appends to a vector the test reads afterwards. Order holds
// within a vector but not between them, except where an entry notes it. The callbacks keep a raw
// pointer, so the recorder must stay in place while they are in use.
struct effects_recorder {
    std::vector<sim::sample_pair> played;
    std::vector<uint32_t> rates;  // one per played pair
    struct handed {
        size_t n;
        int64_t first_ns;
    };
    std::vector<handed> plays;  // one per dac_play call
    struct spell {
        int64_t start, length;
        uint64_t silent;
        // After plays of 3 and 2 pairs this is 5: the spell falls just before played[5].
        size_t after;  // pairs played before it
        bool between_passes = false;
    };
    std::vector<spell> spells;
    std::vector<int64_t> clears;
    struct select {
        bool start_frame;
        int64_t now;
    };
    std::vector<select> selects;
    std::vector<sim::codec_write> writes;
    std::vector<sim::guest_error> errors;

    // The lambdas capture nothing and find their recorder through ctx alone.
    sim::model_effects fx() {
        sim::model_effects f;
        f.ctx = this;
        f.guest_error = [](void* c, const sim::guest_error& e) { self(c).errors.push_back(e); };
        f.dac_play = [](void* c, const sim::sample_pair* p, size_t n, uint32_t rate,
                        int64_t first_ns) {
            self(c).plays.push_back({n, first_ns});
            for (size_t i = 0; i < n; ++i) {
                // Calls are joined end to end here; the counts in plays recover where each began.
                self(c).played.push_back(p[i]);
                self(c).rates.push_back(rate);
            }
        };
        f.dac_dry_spell = [](void* c, int64_t start, int64_t length, uint64_t silent, uint32_t,
                             bool between_passes) {
            self(c).spells.push_back(
                {start, length, silent, self(c).played.size(), between_passes});
        };
        f.fifo_cleared = [](void* c, int64_t now) { self(c).clears.push_back(now); };
        f.frame_selected = [](void* c, bool start_frame, int64_t now) {
            self(c).selects.push_back({start_frame, now});
        };
        f.codec_written = [](void* c, const sim::codec_write& w, int64_t) {
            self(c).writes.push_back(w);
        };
        return f;
    }

   private:
    static effects_recorder& self(void* c) { return *static_cast<effects_recorder*>(c); }
};
