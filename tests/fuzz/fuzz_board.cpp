// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/fuzz/fuzz_board.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/audio_control.h"
#include "hw/memdev.h"
#include "hw/memory_map.h"
#include "sim/board/virtual_board.h"

namespace {

// The fuzzer's one capture folder, under TMPDIR, removed when it exits.
struct folder {
    std::string dir;
    folder() {
        const char* base = getenv("TMPDIR");
        // mkdtemp overwrites the six X characters in place, so the path is built in a writable
        // string. An empty TMPDIR counts as unset and gives /tmp.
        std::string name = std::string(base && *base ? base : "/tmp") + "/float-fuzz-XXXXXX";
        if (!mkdtemp(name.data())) abort();
        dir = name;
    }
    ~folder() {
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // a destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The static is made on the first call and shared by later boards, so one process makes one
// folder.
const std::string& board_folder() {
    static const folder f;
    return f.dir;
}

}  // namespace

fuzz_board::fuzz_board() {
    const std::string list = "pace=fast,quiet=1,snap=0,out=" + board_folder();
    const sim::parsed_settings c = sim::parse_board_settings(list.c_str());
    std::string error;
    b = sim::board_create(c.settings, &error);
    if (!b) {
        fprintf(stderr, "fuzz board: %s\n", error.c_str());
        abort();
    }
    sim::board_install(*b);
    fd = hw_open("/dev/mem", O_RDWR | O_SYNC);
    regs = hw_mmap(nullptr, HW_REGS_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, fd, HW_REGS_BASE);
    axi = hw_mmap(nullptr, AXI_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, fd, AXI_BASE);
    if (regs == MAP_FAILED || axi == MAP_FAILED) abort();
    auto* base = static_cast<char*>(regs);
    // The offset is counted in bytes, hence the char pointer: 0xFF200200 - 0xFC000000 = 0x3200200
    // into the window.
    audio_addr = reinterpret_cast<volatile uint32_t*>(base + (AUDIO_FIFO_PHYS - HW_REGS_BASE));
    oc_i2c_audio_addr =
        reinterpret_cast<volatile uint32_t*>(base + (OC_I2C_AUDIO_PHYS - HW_REGS_BASE));
    // The codec set up as the programs set it up, so that its DAC drains the
    // FIFO and playback runs at the codec's rate.
    oc_i2c_audio_init();
    AUDIO_Init();
    init_audio();
}

fuzz_board::~fuzz_board() {
    audio_addr = nullptr;
    oc_i2c_audio_addr = nullptr;
    sim::board_finish(*b, sim::run_end::program, 0);
    sim::board_destroy(b);
}

fuzz_file::fuzz_file(const uint8_t* data, size_t size) {
    fd = memfd_create("fuzz-input", 0);
    if (fd < 0) abort();
    // write may take fewer bytes than asked, so the loop goes on from what is done. An empty input
    // skips it and leaves an empty file.
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) abort();
        done += size_t(n);
    }
    // The name resolves only while fd stays open. Opening it gives a new file offset at 0, so
    // nothing has to rewind after the writes.
    path = "/proc/self/fd/" + std::to_string(fd);
}

fuzz_file::~fuzz_file() {
    close(fd);
}
