#include "video/alloc.h"

namespace {
void* calloc_bytes(size_t bytes) {
    return std::calloc(1, bytes);
}
}  // namespace

void* (*mpeg_calloc)(size_t bytes) = calloc_bytes;
