#pragma once
// What the board's parts share inside the virtual board: the hooks that feed
// the captures from the models, the seam's operations and the capture folder.

#include <cstdint>
#include <string>

#include "hw/thread.h"
#include "sim/board/virtual_board.h"

namespace sim {

std::string hex32(uint32_t v);

// The DAC's output and its dry spells, to the WAV capture and the events.
void dac_play(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate);
void dac_underrun(void* ctx, int64_t start_ns, int64_t length_ns, uint64_t silent, uint32_t rate);
// A frame reader write that selected a frame or started the reader.
void frame_select(virtual_board& b, fr_write_effect effect, int64_t t_ns);
// A codec register written over I2C: logged, and the DAC follows it.
void codec_written(virtual_board& b, const codec_write& w, int64_t now);
void bus_error(virtual_board& b, int64_t now, bool is_write, uint32_t value,
               const std::string& what);

// After the captures are finished nothing more is recorded: a thread still
// running waits for the process to end.
void hold_if_finished(virtual_board& b);

// The seam's operations on the board.
uint32_t op_read(void* ctx, uint32_t phys);
void op_write(void* ctx, uint32_t phys, uint32_t value);
void op_stray(void* ctx, const volatile void* where, bool is_write, uint32_t value);
void op_pause(void* ctx, unsigned usec);
int op_open(void* ctx, const char* path, int flags);
void* op_mmap(void* ctx, void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int op_munmap(void* ctx, void* addr, size_t length);
int op_close(void* ctx, int fd);
// Thread creation and joining on the board (thread_wrap.cpp).
extern const hw_thread_ops board_thread_ops;

// Makes the capture folder (and its snap/) and removes what an earlier run
// left there.
bool prepare_capture_folder(const std::string& out, std::string* error);

}  // namespace sim
