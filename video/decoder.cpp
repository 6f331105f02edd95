// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/decoder.h"

#include <cstdlib>

namespace {

// The same layout as libmpeg2's own allocator (64-byte aligned, the block's
// start stored in the word before), so that a block from either one can be
// released by zeroed_free.
constexpr size_t alignment = 64;

void* zeroed_malloc(unsigned size, mpeg2_alloc_t) {
    if (size == 0) return nullptr;
    char* block = static_cast<char*>(std::calloc(1, size + alignment + sizeof(void*)));
    if (!block) return nullptr;
    uintptr_t aligned = reinterpret_cast<uintptr_t>(block + alignment + sizeof(void*));
    aligned -= aligned % alignment;
    void** start = reinterpret_cast<void**>(aligned);
    start[-1] = block;
    return start;
}

int zeroed_free(void* buf) {
    if (buf) std::free(static_cast<void**>(buf)[-1]);
    return 1;
}

}  // namespace

mpeg2dec_t* (*mpeg_decoder_init)() = mpeg2_init;

decoder_handle open_decoder() {
    // The hooks are process-wide in libmpeg2; set them once, before the
    // first decoder exists.
    static const bool hooked = (mpeg2_malloc_hooks(zeroed_malloc, zeroed_free), true);
    (void)hooked;
    return decoder_handle(mpeg_decoder_init());
}
