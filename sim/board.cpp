/*
 * Carries each register access of the program to the model of the block it addresses, and turns
 * what the models do into the run's captures. An access is decoded to a block and word, charged to
 * the calling thread's clock, then worked out by the model, for the register blocks mostly under
 * the video or audio side's lock. Sound goes out through the sink to the WAV, pictures to
 * snapshots, and the rest to events, trace and summary. A board is created, installed, finished
 * and destroyed in that order; once it is finished, further accesses hold their thread.
 */
#include "sim/virtual_board.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hw/window.h"
#include "sim/summary.h"

namespace sim {

namespace {

// The board that the process's hooks belong to. The release store in board_install pairs with the
// acquire load in board_current, so whoever gets the pointer also sees the board as board_create
// built it.
std::atomic<virtual_board*> installed{nullptr};

std::string hex32(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// ---- captures fed by the models ----

void dac_play(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate) {
    // ctx is the board itself: board_create puts it in the sink beside these two callbacks.
    wav_write(static_cast<virtual_board*>(ctx)->audio.wav, pairs, n, rate);
}

void dac_underrun(void* ctx, int64_t start_ns, int64_t length_ns, uint64_t silent, uint32_t rate) {
    auto* b = static_cast<virtual_board*>(ctx);
    event_underrun(b->events, start_ns, length_ns);
    // The listener hears the gap: the WAV keeps it as silence.
    wav_silence(b->audio.wav, silent, rate);
}

// ---- bus errors ----

void bus_error(virtual_board& b, int64_t now, bool is_write, uint32_t value, const std::string& what) {
    // Stray and undecoded accesses come here from any thread with neither side's lock held, hence
    // an atomic count. Relaxed order is enough, as nothing else is published through it.
    b.bus_errors.fetch_add(1, std::memory_order_relaxed);
    const std::string text = std::string(is_write ? "write" : "read") + " " + what;
    event_bus_error(b.events, now, value, text);
    if (b.settings.strict) {
        fprintf(stderr, "virtual board: bus error: %s (value %s); strict=1 ends the run\n", text.c_str(),
                hex32(value).c_str());
        abort();
    }
}

// ---- video side ----

void capture_picture(virtual_board& b, const frame_view& view, int64_t t_ns) {
    video_side& v = b.video;
    // Counted before the snap test, so pictures number from 1: with snap at 25 the first snapshot
    // is 000025.png, the next 000050.png.
    v.pictures++;
    if (v.frames_file && view.pixels) fwrite(view.pixels, 1, view.bytes(), v.frames_file.get());
    // Zero turns snapshots off and must be tested first, or the remainder would divide by zero.
    // The raw frames file above takes every picture that has pixels, whatever snap says.
    if (b.settings.snap == 0 || v.pictures % b.settings.snap != 0) return;
    mixer_compose(v.mix, view, v.scratch);
    char name[32];
    // The longest name fits: 6 characters of folder, 20 digits for the largest 64-bit count, 4 of
    // extension and the terminator make 31 of the 32 bytes.
    snprintf(name, sizeof name, "/snap/%06llu.png", static_cast<unsigned long long>(v.pictures));
    png_write(b.settings.out + name, v.scratch);
    v.snaps.push_back({v.pictures, t_ns, shrink(v.scratch, THUMB_FACTOR)});
}

// Called with the video lock held, which keeps the reader's and mixer's registers still while the
// picture is scanned, checksummed and composed.
void frame_select(virtual_board& b, fr_write_effect effect, int64_t t_ns) {
    video_side& v = b.video;
    const std::span<const uint8_t> memory = memdev_axi_memory(b.memdev);
    const frame_view view = frame_reader_scan(v.fr, memory);
    // The checksum is taken of the memory as it stands at the moment of selection; 0 stands for a
    // selection without pixels.
    const uint32_t crc = view.pixels ? uint32_t(crc32_z(0, view.pixels, view.bytes())) : 0;
    event_frame(b.events, t_ns, effect == fr_write_effect::start_frame, frame_reader_active(v.fr), crc,
                mixer_layer_x(v.mix, 2), mixer_layer_y(v.mix, 2));
    // Both effects leave a frame event, but just a picture is counted and captured.
    if (effect == fr_write_effect::picture) capture_picture(b, view, t_ns);
}

// ---- audio side ----

void update_dac(virtual_board& b, int64_t now) {
    audio_side& a = b.audio;
    const bool active = codec_active(a.chip);
    const uint32_t rate = codec_dac_rate(a.chip).hz;
    // Run after each codec write, whichever register it hit: activity and rate are worked out
    // afresh from the chip's registers, not from the value just written.
    fifo_set_dac(a.fifo, now, active, rate, a.sink);
    if (active) wav_prepare(a.wav, rate);
}

void codec_written(virtual_board& b, const codec_write& w, int64_t now) {
    event_codec_write(b.events, now, w.reg, w.value);
    // The test looks at the written value itself. An unknown one is still accepted: it adds a
    // warning, and update_dac goes on with the rate the chip's registers give.
    if (w.reg == CODEC_REG_SAMPLING && !codec_dac_rate(w.value).known)
        event_codec_warning(b.events, now, w.reg, w.value,
                            "sampling control value not in the rate table; the DAC plays at 48000 Hz");
    update_dac(b, now);
}

// ---- register access ----

uint32_t read_memory(virtual_board& b, unsigned word) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    uint32_t v = 0;
    // With no memory behind the window a read gives 0. The word index becomes a byte offset, so
    // word 3 is bytes 12 to 15; it is widened first so that the product cannot wrap at 32 bits.
    if (!mem.empty()) memcpy(&v, mem.data() + size_t(word) * 4, 4);
    return v;
}

void write_memory(virtual_board& b, unsigned word, uint32_t value) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    // Without memory the write is dropped, matching the 0 that read_memory gives.
    if (!mem.empty()) memcpy(mem.data() + size_t(word) * 4, &value, 4);
}

// The FIFO is polled and fed once per sample pair: its accesses are worked
// out in line, the other blocks' out of line.
[[gnu::always_inline]] inline uint32_t read_fifo(virtual_board& b, thread_clock& tc, const bus_target& t) {
    // The lock comes before the clock is read, in the write path too, so the time handed to the
    // model is taken once this thread has its turn.
    std::lock_guard lock(b.audio.mu);
    const uint32_t v = fifo_read(b.audio.fifo, t.word, clock_now(b.clock, tc), b.audio.sink);
    // A full FIFO moves the thread's clock on to the next take, so a loop polling for room does
    // not have to spin through the time between. The caller still gets the status from before the
    // wait and finds the room at a later poll.
    if (t.word == FIFO_STATUS && (v & FIFO_STATUS_FULL))
        clock_wait_until(b.clock, tc, fifo_next_take_ns(b.audio.fifo));
    return v;
}

[[gnu::always_inline]] inline void write_fifo(virtual_board& b, thread_clock& tc, const bus_target& t,
                                              uint32_t value) {
    // The left word only latches: no time, no lock.
    if (t.word == FIFO_LEFT) {
        // The time given is 0 because latching does not use it, and the result is ignored because
        // this word clears nothing.
        fifo_write(b.audio.fifo, t.word, value, 0, b.audio.sink);
        return;
    }
    std::lock_guard lock(b.audio.mu);
    const int64_t now = clock_now(b.clock, tc);
    // A true result means the write cleared the FIFO, which the event list records at the same
    // time the model was given.
    if (fifo_write(b.audio.fifo, t.word, value, now, b.audio.sink)) [[unlikely]]
        event_fifo_clear(b.events, now);
}

[[gnu::noinline]] uint32_t read_target(virtual_board& b, thread_clock& tc, const bus_target& t) {
    switch (t.block) {
        case block_id::mixer: {
            std::lock_guard lock(b.video.mu);
            return mixer_read(b.video.mix, t.word);
        }
        case block_id::frame_reader: {
            std::lock_guard lock(b.video.mu);
            return frame_reader_read(b.video.fr, t.word);
        }
        // board_read sends FIFO words straight to read_fifo, so this case just keeps the switch
        // complete.
        case block_id::fifo:
            return read_fifo(b, tc, t);
        case block_id::i2c: {
            std::lock_guard lock(b.audio.mu);
            const uint32_t v = i2c_master_read(b.audio.i2c, t.word, clock_now(b.clock, tc));
            // As with a full FIFO, a poll during a transfer moves the clock to the transfer's end.
            // The value returned still has TIP set; the next read is the one made after it.
            if (t.word == I2C_CMD_SR && (v & I2C_SR_TIP))
                clock_wait_until(b.clock, tc, i2c_master_done_ns(b.audio.i2c));
            return v;
        }
        case block_id::memory:
            return read_memory(b, t.word);
        case block_id::none:
            break;
    }
    return 0;
}

[[gnu::noinline]] void write_target(virtual_board& b, thread_clock& tc, const bus_target& t, uint32_t value) {
    switch (t.block) {
        case block_id::mixer: {
            std::lock_guard lock(b.video.mu);
            mixer_write(b.video.mix, t.word, value);
            return;
        }
        case block_id::frame_reader: {
            // The hold to the picture rate happens before the lock, so that a
            // thread held at the stop time holds no lock.
            const int64_t t_ns = t.word == FR_ACTIVE_FRAME ? clock_picture(b.clock, tc) : clock_now(b.clock, tc);
            // One lock spans the register write and frame_select, so no other thread can change
            // the reader or mixer between the selection and its capture.
            std::lock_guard lock(b.video.mu);
            const fr_write_effect effect = frame_reader_write(b.video.fr, t.word, value);
            if (effect != fr_write_effect::none) frame_select(b, effect, t_ns);
            return;
        }
        case block_id::fifo:
            write_fifo(b, tc, t, value);
            return;
        case block_id::i2c: {
            std::lock_guard lock(b.audio.mu);
            const int64_t now = clock_now(b.clock, tc);
            // Most writes to the master yield nothing here; one that completes a codec register
            // write returns it, and the DAC is updated under the same lock and at the same time.
            if (auto w = i2c_master_write(b.audio.i2c, b.audio.bus, t.word, value, now)) codec_written(b, *w, now);
            return;
        }
        case block_id::memory:
            write_memory(b, t.word, value);
            return;
        case block_id::none:
            return;
    }
}

// The rare ends of an access, kept out of its path.
[[gnu::noinline, gnu::cold]] void no_device(virtual_board& b, thread_clock& tc, uint32_t phys, bool is_write,
                                            uint32_t value) {
    // Alignment is looked at first: an address ending in 2 has its low two bits set to 2 and is
    // reported as misaligned, while one ending in 4 passes that test and is reported as having no
    // device.
    bus_error(b, clock_now(b.clock, tc), is_write, value,
              hex32(phys) + ((phys & 3) ? ": not 4-byte aligned" : ": no device"));
}

[[gnu::noinline]] void trace(virtual_board& b, thread_clock& tc, bool is_write, uint32_t phys, uint32_t value,
                             const bus_target& t) {
    trace_access(b.trace, clock_now(b.clock, tc), is_write, phys, value, t);
}

// After the captures are finished nothing more is recorded: a thread still
// running waits for the process to end.
void hold_if_finished(virtual_board& b) {
    // The acquire pairs with the release store at the end of board_finish.
    if (b.finished.load(std::memory_order_acquire)) clock_hold_forever();
}

// ---- the seam's operations ----

uint32_t op_read(void* ctx, uint32_t phys) { return board_read(*static_cast<virtual_board*>(ctx), phys); }

void op_write(void* ctx, uint32_t phys, uint32_t value) {
    board_write(*static_cast<virtual_board*>(ctx), phys, value);
}

// Reached when the pointer lies in no registered window. There is no physical address to decode,
// so the pointer itself goes into the text, and the access is not charged to the clock.
void op_stray(void* ctx, const volatile void* where, bool is_write, uint32_t value) {
    auto& b = *static_cast<virtual_board*>(ctx);
    hold_if_finished(b);
    thread_clock& tc = clock_self(b.clock);
    char what[96];
    snprintf(what, sizeof what, "through %p: outside every mapped window", const_cast<const void*>(where));
    bus_error(b, clock_now(b.clock, tc), is_write, value, what);
}

void op_pause(void* ctx, unsigned usec) {
    auto& b = *static_cast<virtual_board*>(ctx);
    hold_if_finished(b);
    clock_pause(b.clock, clock_self(b.clock), usec);
}

void note_refusal(virtual_board& b) {
    // The callers hold memdev_mu from the operation until here, so no other thread's call can come
    // between a refusal and its event.
    if (b.memdev.refusal) event_memdev_refusal(b.events, clock_now(b.clock, clock_self(b.clock)), b.memdev.refusal);
}

int op_open(void* ctx, const char* path, int flags) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    const int r = memdev_open(b.memdev, path, flags);
    // Recording a refusal may change errno, and the program must see the one the open left. The
    // other three operations save it for the same reason.
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

void* op_mmap(void* ctx, void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    void* r = memdev_mmap(b.memdev, addr, length, prot, flags, fd, offset);
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

int op_munmap(void* ctx, void* addr, size_t length) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    const int r = memdev_munmap(b.memdev, addr, length);
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

int op_close(void* ctx, int fd) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    const int r = memdev_close(b.memdev, fd);
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

// ---- the capture folder ----

bool make_dirs(const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The return value of create_directories is no test, as it is false for a folder that already
    // exists; the error code and a look at the result decide.
    if (ec || !std::filesystem::is_directory(path)) {
        *error = "cannot make the capture folder " + path + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

// Files an earlier run left that this run might not write again.
void remove_stale_captures(const std::string& out) {
    // Passing an error code keeps these calls from throwing. It is not looked at: a file that is
    // not there is the usual case, and clearing up is best effort.
    std::error_code ec;
    namespace fs = std::filesystem;
    for (const char* name : {"audio.wav", "contact.png", "shown.bgr0", "trace.csv", "events.csv", "summary.json"})
        fs::remove(fs::path(out) / name, ec);
    // The first WAV has no number, so numbered ones start at 2. The search ends at the first gap:
    // with 2, 3 and 5 present, 5 stays.
    for (int i = 2; fs::exists(fs::path(out) / ("audio-" + std::to_string(i) + ".wav"), ec); ++i)
        fs::remove(fs::path(out) / ("audio-" + std::to_string(i) + ".wav"), ec);
    // Just the .png files go; anything else kept in the folder is left alone.
    for (const auto& e : fs::directory_iterator(fs::path(out) / "snap", ec))
        if (e.path().extension() == ".png") fs::remove(e.path(), ec);
}

std::string end_name(run_end end) {
    switch (end) {
        case run_end::program: return "program";
        case run_end::stop: return "stop";
        case run_end::signal: return "signal";
    }
    return "program";
}

// Where board time stands at the end: the DAC plays up to there.
int64_t end_time(virtual_board& b, run_end end) {
    // A stop time of 0 means none was set; then, as for the other ends, the latest clock counts.
    if (end == run_end::stop && b.clock.stop_ns != 0) return b.clock.stop_ns;
    return clock_latest(b.clock);
}

void finish_audio(virtual_board& b, run_end end, int64_t t_end) {
    audio_side& a = b.audio;
    // The order matters: play up to the end time, then what is left in the FIFO, and close the WAV
    // last, because both steps send their pairs through the sink into it.
    fifo_advance(a.fifo, t_end, a.sink);
    // A program that ended by itself leaves the DAC to play out the FIFO, as
    // on the board; a stopped run ends where board time stands.
    if (end == run_end::program) fifo_play_out(a.fifo, a.sink);
    wav_close(a.wav, codec_dac_rate(a.chip).hz);
}

void finish_video(virtual_board& b) {
    video_side& v = b.video;
    // Resetting closes the raw frames file, so what is still buffered reaches the disk now rather
    // than when the board is deleted.
    v.frames_file.reset();
    if (!v.snaps.empty()) png_write(b.settings.out + "/contact.png", contact_sheet(v.snaps));
}

run_summary summarise(virtual_board& b, run_end end, int exit_status, int64_t t_end) {
    run_summary s;
    s.pictures_shown = b.video.pictures;
    s.sample_pairs = b.audio.fifo.played;
    s.underruns = b.audio.fifo.underruns;
    s.overruns = b.audio.fifo.overruns;
    // Bus errors are counted outside both sides' locks, so this figure alone is loaded from an
    // atomic.
    s.bus_errors = b.bus_errors.load();
    // Board time is in nanoseconds: 1500000000 becomes 1.5 seconds.
    s.board_seconds = double(t_end) / 1e9;
    for (size_t i = 0; i < s.codec_registers.size(); ++i) s.codec_registers[i] = b.audio.chip.regs[i];
    s.dac_rate = codec_dac_rate(b.audio.chip).hz;
    s.end = end_name(end);
    // The status means something just when the program ended by itself; the flag tells the reader
    // of the summary whether to heed it.
    s.has_exit_status = end == run_end::program;
    s.exit_status = exit_status;
    s.pace = b.settings.pace == board_pace::fast ? "fast" : "realtime";
    s.wav_files = b.audio.wav.names;
    s.snapshots = b.video.snaps.size();
    return s;
}

void print_end_line(const virtual_board& b, const run_summary& s) {
    if (b.settings.quiet) return;
    const std::string why = s.end == "program" ? "the program ended (status " + std::to_string(s.exit_status) + ")"
                            : s.end == "stop"  ? "stopped"
                                               : "ended by a signal";
    fprintf(stderr,
            "virtual board: %s after %.3f s of board time: %llu pictures, %llu sample pairs, "
            "%llu underruns, %llu overruns, %llu bus errors; captures in %s\n",
            why.c_str(), s.board_seconds, static_cast<unsigned long long>(s.pictures_shown),
            static_cast<unsigned long long>(s.sample_pairs), static_cast<unsigned long long>(s.underruns),
            static_cast<unsigned long long>(s.overruns), static_cast<unsigned long long>(s.bus_errors),
            b.settings.out.c_str());
}

}  // namespace

virtual_board* board_current() { return installed.load(std::memory_order_acquire); }

// The checks run in a fixed order: hold if finished, decode, charge the clock, then act. Charging
// first means the model sees the time with this access included.
uint32_t board_read(virtual_board& b, uint32_t phys) {
    hold_if_finished(b);
    thread_clock& tc = clock_self(b.clock);
    const bus_target t = bus_decode(phys);
    // The flag tells memory from the rest, so an access that hits no device is charged as a
    // register access is.
    clock_access(b.clock, tc, t.block != block_id::memory);
    if (t.block == block_id::none) [[unlikely]] {
        no_device(b, tc, phys, false, 0);
        return 0;
    }
    const uint32_t v = t.block == block_id::fifo ? read_fifo(b, tc, t) : read_target(b, tc, t);
    // Traced after the access, since the value is known only then; the time stamp therefore
    // follows any wait the read made.
    if (b.settings.trace) [[unlikely]]
        trace(b, tc, false, phys, v, t);
    return v;
}

void board_write(virtual_board& b, uint32_t phys, uint32_t value) {
    hold_if_finished(b);
    thread_clock& tc = clock_self(b.clock);
    const bus_target t = bus_decode(phys);
    clock_access(b.clock, tc, t.block != block_id::memory);
    if (t.block == block_id::none) [[unlikely]] {
        no_device(b, tc, phys, true, value);
        return;
    }
    // Traced before the write takes effect, so an active-frame write is stamped before its hold to
    // the picture rate, while its frame event carries the time after it.
    if (b.settings.trace) [[unlikely]]
        trace(b, tc, true, phys, value, t);
    if (t.block == block_id::fifo)
        write_fifo(b, tc, t, value);
    else
        write_target(b, tc, t, value);
}

// Returns a board the caller must hand to board_destroy, or null with *error set. The folders come
// first, so a failure there leaves nothing to free.
virtual_board* board_create(const board_settings& s, std::string* error) {
    if (!make_dirs(s.out, error) || !make_dirs(s.out + "/snap", error)) return nullptr;
    // This must come before any capture is opened, or it would delete this run's own files.
    remove_stale_captures(s.out);

    auto* b = new virtual_board;
    b->settings = s;
    // The clock is given the semaphore's address next, so the semaphore has to exist first.
    sem_init(&b->wake, 0, 0);
    clock_init(b->clock, s, &b->wake);
    memdev_reset(b->memdev, s.fault);
    mixer_reset(b->video.mix);
    frame_reader_reset(b->video.fr);
    fifo_reset(b->audio.fifo, s.fifo_depth, s.fault.fifo_full);
    i2c_master_reset(b->audio.i2c, s.fault.i2c_busy);
    codec_reset(b->audio.chip);
    // The bus keeps company with the chip by address, and the sink and the operation tables below
    // point at the board too, so a board must stay where it was allocated.
    i2c_bus_reset(b->audio.bus, &b->audio.chip, s.fault.i2c_nack_from, s.fault.i2c_nack_once);
    wav_open(b->audio.wav, s.out);
    b->audio.sink = {dac_play, dac_underrun, b};

    if (s.frames) {
        b->video.frames_file.reset(fopen((s.out + "/shown.bgr0").c_str(), "wb"));
        if (!b->video.frames_file) {
            *error = "cannot write " + s.out + "/shown.bgr0: " + strerror(errno);
            // Destroying a board that was not installed is fine: board_uninstall finds another
            // pointer, or none, and leaves the hooks alone.
            board_destroy(b);
            return nullptr;
        }
    }
    if (s.trace && !trace_open(b->trace, s.out + "/trace.csv")) {
        *error = "cannot write " + s.out + "/trace.csv: " + strerror(errno);
        board_destroy(b);
        return nullptr;
    }
    b->bus_ops = {op_read, op_write, op_stray, b};
    b->memdev_ops = {op_open, op_mmap, op_munmap, op_close, b};
    b->pause_ops = {op_pause, b};
    return b;
}

// The hooks are given the addresses of tables inside the board, so it must outlive its
// installation. The bus goes in last and comes out first.
void board_install(virtual_board& b) {
    installed.store(&b, std::memory_order_release);
    hw_install_memdev(&b.memdev_ops);
    hw_install_pause(&b.pause_ops);
    hw_install_bus(&b.bus_ops);
}

void board_uninstall(virtual_board& b) {
    virtual_board* expected = &b;
    // Just the board that is installed may take the hooks out. The exchange overwrites its
    // expected value on failure, hence the local copy.
    if (!installed.compare_exchange_strong(expected, nullptr)) return;
    hw_install_bus(nullptr);
    hw_install_pause(nullptr);
    hw_install_memdev(nullptr);
}

// True for the one call that did the work. A second caller gets false at once, perhaps while the
// first is still writing.
bool board_finish(virtual_board& b, run_end end, int exit_status) {
    if (b.finishing.exchange(true)) return false;
    // Video before audio: the register paths take one side at a time, and code that needs both
    // must keep this order to avoid a deadlock. Both are held to the end, so the captures and the
    // summary agree.
    std::lock_guard video_lock(b.video.mu);
    std::lock_guard audio_lock(b.audio.mu);
    const int64_t t_end = end_time(b, end);
    finish_audio(b, end, t_end);
    finish_video(b);
    trace_close(b.trace);
    events_write(b.events, b.settings.out + "/events.csv");
    // Taken after finish_audio, so that pairs played out at the end are in the count.
    const run_summary s = summarise(b, end, exit_status, t_end);
    summary_write(b.settings.out + "/summary.json", s);
    // Set once the files are written; from here on a new access holds its thread instead of
    // reaching a model.
    b.finished.store(true, std::memory_order_release);
    print_end_line(b, s);
    return true;
}

// Null is accepted. The hooks go first, so that no new access finds the board through them, and
// the semaphore goes after the clock that was given its address. The captures are not finished
// here: board_finish has to come before.
void board_destroy(virtual_board* b) {
    if (!b) return;
    board_uninstall(*b);
    clock_release(b->clock);
    memdev_release(b->memdev);
    sem_destroy(&b->wake);
    delete b;
}

}  // namespace sim
