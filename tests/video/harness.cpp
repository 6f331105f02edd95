#include "tests/video/harness.h"

#include <cstdio>
#include <regex>

#include <gtest/gtest.h>

#include "app/main.h"
#include "video/mpeg.h"

namespace {

struct capture {
    recording_bus* bus;
    decode_run* run;
    const uint32_t* frames[2];
    bool keep;
};

uint32_t capture_read(void* ctx, uint32_t phys) {
    static_cast<capture*>(ctx)->bus->log.push_back({'R', phys, 0});
    return 0;
}

void capture_write(void* ctx, uint32_t phys, uint32_t value) {
    auto* c = static_cast<capture*>(ctx);
    c->bus->log.push_back({'W', phys, value});
    if (phys != FR_ACTIVE_FRAME) return;
    c->run->selects.push_back(value);
    if (c->keep && value < 2) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c->frames[value]);
        c->run->shown.emplace_back(bytes, bytes + FRAME_PIXELS * 4);
    }
}

void capture_stray(void*, const volatile void* where, bool is_write, uint32_t) {
    ADD_FAILURE() << (is_write ? "write" : "read") << " outside every window at "
                  << const_cast<const void*>(where);
}

}  // namespace

decode_run decode_file(const std::string& path, int passes, bool keep_pictures,
                       bool capture_output) {
    decode_run run;
    recording_bus bus;  // reserves the window that block pointers point into
    std::vector<uint32_t> frame0(FRAME_PIXELS, 0xDEADBEEF), frame1(FRAME_PIXELS, 0xDEADBEEF);
    capture c{&bus, &run, {frame0.data(), frame1.data()}, keep_pictures};
    const hw_bus_ops ops{capture_read, capture_write, capture_stray, &c};
    hw_install_bus(&ops);

    volatile uint32_t* const saved_mix = h2p_vip_mix_addr;
    volatile uint32_t* const saved_fr = h2p_vip_frame_reader0_addr;
    h2p_vip_mix_addr = bus.block_at(MIX_CONTROL);
    h2p_vip_frame_reader0_addr = bus.block_at(0xFF200100);

    if (capture_output) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    for (int i = 0; i < passes; ++i) {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) {
            ADD_FAILURE() << "cannot open " << path;
            break;
        }
        mpg_decode(f, 0, frame0.data(), frame1.data());
        fclose(f);
    }
    fflush(stdout);
    if (capture_output) {
        run.out = testing::internal::GetCapturedStdout();
        run.err = testing::internal::GetCapturedStderr();
    }

    h2p_vip_mix_addr = saved_mix;
    h2p_vip_frame_reader0_addr = saved_fr;
    run.log = bus.log;
    return run;  // the recording bus uninstalls itself
}

std::string media(const std::string& name) {
    return std::string(FLOAT_MEDIA_DIR) + "/video/" + name;
}

std::string mask_figures(const std::string& text) {
    static const std::regex figure("[0-9]+\\.[0-9]{3}");
    return std::regex_replace(text, figure, "#");
}

uint32_t crc32_of(const picture& p) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : p) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
