// SPDX-License-Identifier: GPL-2.0-or-later
// RIFF/WAVE chunk walk.

#include "audio/wav_chunks.h"

#include <cstring>

namespace {

// The GUID that follows a subformat's 32-bit code in WAVE_FORMAT_EXTENSIBLE:
// its 16-bit and 16-bit fields, then 8 bytes as written.
constexpr uint16_t kGuidData2 = 0x0000, kGuidData3 = 0x0010;
constexpr unsigned char kGuidData4[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct reader {
    const unsigned char* p;
    bool big;
    uint32_t u16(size_t at) const {
        return big ? uint32_t(p[at]) << 8 | p[at + 1] : uint32_t(p[at]) | uint32_t(p[at + 1]) << 8;
    }
    uint32_t u32(size_t at) const {
        return big ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16;
    }
};

// Reads the fields of a fmt body of `have` bytes (at least 16).
wav_format read_fmt(const reader& r, uint64_t have) {
    wav_format f{};
    f.format_tag = static_cast<uint16_t>(r.u16(0));
    f.channels = static_cast<uint16_t>(r.u16(2));
    f.rate = r.u32(4);
    f.byte_rate = r.u32(8);
    f.block_align = static_cast<uint16_t>(r.u16(12));
    f.bits = static_cast<uint16_t>(r.u16(14));
    // cbSize (16), valid bits (18), channel mask (20), subformat GUID (24).
    if (f.format_tag == kWavFormatExtensible && have >= 40 && r.u16(16) >= 22) {
        const uint32_t code = r.u32(24);
        if (code <= 0xFFFF && r.u16(28) == kGuidData2 && r.u16(30) == kGuidData3 &&
            memcmp(r.p + 32, kGuidData4, sizeof kGuidData4) == 0)
            f.subformat = static_cast<uint16_t>(code);
    }
    return f;
}

}  // namespace

wav_layout wav_walk_start(const unsigned char riff[4]) {
    wav_layout w;
    w.big_endian = memcmp(riff, "RIFX", 4) == 0;
    return w;
}

wav_layout wav_walk(wav_layout w, std::span<const unsigned char> bytes, uint64_t at,
                    uint64_t file_size) {
    const uint64_t end = at + bytes.size();
    while (w.status == wav_walk_status::need_bytes) {
        if (w.next + 8 > file_size) {
            w.status = w.has_fmt ? wav_walk_status::no_data : wav_walk_status::no_fmt;
            break;
        }
        if (w.next < at || w.next + 8 > end) break;  // the header is elsewhere: ask for it
        const reader head{bytes.data() + (w.next - at), w.big_endian};
        const uint64_t size = head.u32(4);
        const uint64_t body = w.next + 8;
        const uint64_t in_file = file_size - body < size ? file_size - body : size;

        if (!w.has_fmt && memcmp(head.p, "fmt ", 4) == 0) {
            if (in_file < 16) {
                w.status = wav_walk_status::no_fmt;  // cut off inside its fields
                break;
            }
            const uint64_t want = in_file < 40 ? in_file : 40;
            if (body + want > end) break;
            w.fmt = read_fmt(reader{bytes.data() + (body - at), w.big_endian}, want);
            w.has_fmt = true;
        } else if (!w.has_data && memcmp(head.p, "data", 4) == 0) {
            w.has_data = true;
            w.data_offset = body;
            w.data_length = in_file;
        }
        // A chunk of odd size is followed by a pad byte.
        w.next = body + size + (size & 1);
        if (w.has_fmt && w.has_data) w.status = wav_walk_status::done;
    }
    return w;
}

wav_layout wav_walk_bytes(std::span<const unsigned char> file) {
    unsigned char riff[4] = {0, 0, 0, 0};
    if (!file.empty()) memcpy(riff, file.data(), file.size() < 4 ? file.size() : 4);
    return wav_walk(wav_walk_start(riff), file, 0, file.size());
}
