// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/deflater.h"

namespace sim {

deflater::~deflater() {
    if (ready) deflateEnd(&z);
}

bool deflater_open(deflater& d, int level, int window_bits, int mem_level, int strategy) {
    // A stream already open keeps the settings it was made with; the arguments of a later call are
    // ignored.
    if (d.ready) return true;
    d.z = {};
    d.ready = deflateInit2(&d.z, level, Z_DEFLATED, window_bits, mem_level, strategy) == Z_OK;
    return d.ready;
}

bool deflater_run(deflater& d, const uint8_t* in, size_t n, bool sync, std::vector<uint8_t>& out) {
    if (!d.ready || deflateReset(&d.z) != Z_OK) return false;
    const size_t start = out.size();
    // A sync flush adds at most an empty stored block to the bound.
    const size_t room = deflateBound(&d.z, uLong(n)) + 16;
    // The bound leaves room for the whole result, so a single deflate call is enough.
    out.resize(start + room);
    d.z.next_in = const_cast<Bytef*>(in);
    d.z.avail_in = uInt(n);
    d.z.next_out = out.data() + start;
    d.z.avail_out = uInt(room);
    const int rc = deflate(&d.z, sync ? Z_SYNC_FLUSH : Z_FINISH);
    // A finished stream reports Z_STREAM_END; a sync flush reports Z_OK, and must also have
    // consumed the whole input.
    const bool ok = sync ? rc == Z_OK && d.z.avail_in == 0 : rc == Z_STREAM_END;
    // On failure `out` is cut back to what it held before the call.
    out.resize(ok ? start + (room - d.z.avail_out) : start);
    return ok;
}

}  // namespace sim
