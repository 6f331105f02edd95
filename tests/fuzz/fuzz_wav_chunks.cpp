// SPDX-License-Identifier: GPL-2.0-or-later
// The RIFF/WAVE chunk walk on any bytes. Beyond not crashing, the walk must
// keep the data inside the file, and walking through small windows (as the
// player does with its reads) must give what walking the whole file gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/wav_chunks.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool same(const wav_layout& a, const wav_layout& b) {
    return a.status == b.status && a.big_endian == b.big_endian && a.has_fmt == b.has_fmt &&
           a.has_data == b.has_data && a.data_offset == b.data_offset &&
           a.data_length == b.data_length && a.fmt.format_tag == b.fmt.format_tag &&
           a.fmt.subformat == b.fmt.subformat && a.fmt.channels == b.fmt.channels &&
           a.fmt.rate == b.fmt.rate && a.fmt.bits == b.fmt.bits &&
           a.fmt.block_align == b.fmt.block_align && a.fmt.byte_rate == b.fmt.byte_rate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const unsigned char> file(data, size);
    const wav_layout whole = wav_walk_bytes(file);
    check(whole.status != wav_walk_status::need_bytes);
    check((whole.status == wav_walk_status::done) == (whole.has_fmt && whole.has_data));
    if (whole.has_data) {
        check(whole.data_offset >= 20 && whole.data_offset <= size);
        check(whole.data_length <= size - whole.data_offset);
    }

    // The same walk through windows of kWavStepBytes, the least a step
    // needs, read wherever the walk asks.
    unsigned char riff[4] = {0, 0, 0, 0};
    std::copy_n(data, std::min<size_t>(size, 4), riff);
    wav_layout w = wav_walk_start(riff);
    while (w.status == wav_walk_status::need_bytes) {
        const uint64_t at = w.next;
        const size_t from = std::min<uint64_t>(at, size);
        const size_t n = std::min<size_t>(kWavStepBytes, size - from);
        w = wav_walk(w, file.subspan(from, n), at, size);
        check(w.status != wav_walk_status::need_bytes || w.next > at);
    }
    check(same(w, whole));
    return 0;
}
