// SPDX-License-Identifier: GPL-2.0-or-later
// Program stream demultiplexing: a sequence of units, each starting with a
// start code 00 00 01 xx. xx = BA: pack header; B9: end of the program
// stream; BB and above: a packet with its length in the next two bytes.

#include "video/program_stream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t PACK = 0xBA;
constexpr uint8_t PROGRAM_END = 0xB9;
constexpr uint8_t FIRST_PACKET = 0xBB;  // system header and every PES stream id
constexpr uint8_t VIDEO_FIRST = 0xE0;
constexpr uint8_t VIDEO_LAST = 0xEF;
constexpr size_t TS_PACKET = 188;

// Index of the next 00 00 01 at or after `from`, or b.size(). The search
// runs over the 01 bytes, with memchr.
size_t next_start_code(std::span<const uint8_t> b, size_t from) {
    for (size_t i = from + 2; i < b.size(); ++i) {
        const void* one = std::memchr(b.data() + i, 1, b.size() - i);
        if (!one) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(one) - b.data());
        if (b[i - 1] == 0 && b[i - 2] == 0) return i - 2;
    }
    return b.size();
}

// The payload of one video PES packet, `packet` running from the byte after
// the length field to the packet's end (or to the end of the input, for a
// packet cut short). Empty when the header does not fit or makes no sense.
std::span<const uint8_t> pes_payload(std::span<const uint8_t> packet) {
    if (packet.empty()) return {};
    size_t k = 0;
    if ((packet[0] & 0xC0) == 0x80) {
        // MPEG-2: two flag bytes, then the length of the optional fields.
        if (packet.size() < 3) return {};
        k = 3 + size_t{packet[2]};
    } else {
        // MPEG-1: up to 16 stuffing bytes, an optional buffer size, then
        // the time stamps announced by the next byte's top bits.
        while (k < packet.size() && k < 16 && packet[k] == 0xFF) ++k;
        if (k < packet.size() && (packet[k] & 0xC0) == 0x40) k += 2;
        if (k >= packet.size()) return {};
        const uint8_t flags = packet[k];
        if ((flags & 0xF0) == 0x20)
            k += 5;
        else if ((flags & 0xF0) == 0x30)
            k += 10;
        else if (flags == 0x0F)
            k += 1;
        else
            return {};
    }
    if (k > packet.size()) return {};
    return packet.subspan(k);
}

// Parses the units of `b` from the start. Returns how many bytes were used
// up; the rest is the start of a unit still incomplete (unless at_end,
// when a cut-short video packet gives what it holds and all is used).
size_t parse_units(ps_demux& d, std::span<const uint8_t> b, bool at_end,
                   std::vector<uint8_t>& out) {
    size_t i = 0;
    for (;;) {
        const size_t j = next_start_code(b, i);
        if (j == b.size()) {
            // No start code: keep the last bytes, which may be the first of one.
            return at_end ? b.size() : std::max(i, b.size() - std::min<size_t>(b.size(), 2));
        }
        if (j + 4 > b.size()) return at_end ? b.size() : j;
        const uint8_t code = b[j + 3];
        if (code == PACK) {
            if (j + 5 > b.size()) return at_end ? b.size() : j;
            size_t length;
            if ((b[j + 4] & 0xC0) == 0x40) {
                // MPEG-2 pack: 14 bytes and up to 7 stuffing bytes.
                if (j + 14 > b.size()) return at_end ? b.size() : j;
                length = 14 + (b[j + 13] & 0x07);
            } else if ((b[j + 4] & 0xF0) == 0x20) {
                length = 12;  // MPEG-1 pack
            } else {
                i = j + 4;  // not a pack header after all
                continue;
            }
            if (j + length > b.size()) return at_end ? b.size() : j;
            i = j + length;
        } else if (code == PROGRAM_END) {
            i = j + 4;
        } else if (code >= FIRST_PACKET) {
            if (j + 6 > b.size()) return at_end ? b.size() : j;
            const size_t length = size_t{b[j + 4]} << 8 | b[j + 5];
            const bool complete = j + 6 + length <= b.size();
            if (!complete && !at_end) return j;
            const size_t end = std::min(j + 6 + length, b.size());
            if (code >= VIDEO_FIRST && code <= VIDEO_LAST) {
                if (d.video_id < 0) d.video_id = code;
                if (code == d.video_id) {
                    const auto payload = pes_payload(b.subspan(j + 6, end - (j + 6)));
                    out.insert(out.end(), payload.begin(), payload.end());
                }
            }
            // A packet of length 0 holds nothing: step over its start code.
            i = length == 0 ? j + 6 : end;
        } else {
            // A video start code outside any packet: out of step; look for
            // the next unit.
            i = j + 3;
        }
    }
}

void run(ps_demux& d, std::span<const uint8_t> in, bool at_end, std::vector<uint8_t>& out) {
    if (d.pending.empty()) {
        const size_t used = parse_units(d, in, at_end, out);
        d.pending.assign(in.begin() + static_cast<std::ptrdiff_t>(used), in.end());
        return;
    }
    d.pending.insert(d.pending.end(), in.begin(), in.end());
    const size_t used = parse_units(d, d.pending, at_end, out);
    d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace

stream_kind classify_stream(std::span<const uint8_t> head) {
    if (head.empty()) return stream_kind::empty;
    if (head[0] == 0x47 && head.size() > TS_PACKET && head[TS_PACKET] == 0x47 &&
        (head.size() <= 2 * TS_PACKET || head[2 * TS_PACKET] == 0x47))
        return stream_kind::transport;
    // Zero bytes may stand before the first start code.
    size_t i = 0;
    while (i < head.size() && head[i] == 0) ++i;
    if (i < 2 || i + 1 >= head.size() || head[i] != 1) return stream_kind::unknown;
    const uint8_t code = head[i + 1];
    if (code == PACK) return stream_kind::program;
    // Picture, slice, user data, sequence header, extension, sequence end,
    // group of pictures: what a video elementary stream starts with.
    if (code <= 0xAF || code == 0xB2 || code == 0xB3 || code == 0xB5 || code == 0xB7 ||
        code == 0xB8)
        return stream_kind::elementary;
    return stream_kind::unknown;
}

void ps_demux_push(ps_demux& d, std::span<const uint8_t> in, std::vector<uint8_t>& out) {
    run(d, in, false, out);
}

void ps_demux_end(ps_demux& d, std::vector<uint8_t>& out) {
    run(d, {}, true, out);
    d.pending.clear();
}

std::vector<uint8_t> ps_video_bytes(std::span<const uint8_t> ps) {
    ps_demux d;
    std::vector<uint8_t> out;
    ps_demux_push(d, ps, out);
    ps_demux_end(d, out);
    return out;
}
