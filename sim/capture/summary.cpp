#include "sim/capture/summary.h"

#include <cstdio>
#include <memory>

#include "sim/capture/trace.h"

namespace sim {

bool summary_write(const std::string& path, const run_summary& s) {
    file_ptr f(fopen(path.c_str(), "w"));
    if (!f) return false;
    FILE* o = f.get();
    fprintf(o, "{\n");
    fprintf(o, "  \"pictures_shown\": %llu,\n", static_cast<unsigned long long>(s.pictures_shown));
    fprintf(o, "  \"sample_pairs\": %llu,\n", static_cast<unsigned long long>(s.sample_pairs));
    fprintf(o, "  \"underruns\": %llu,\n", static_cast<unsigned long long>(s.underruns));
    fprintf(o, "  \"overruns\": %llu,\n", static_cast<unsigned long long>(s.overruns));
    fprintf(o, "  \"bus_errors\": %llu,\n", static_cast<unsigned long long>(s.bus_errors));
    fprintf(o, "  \"guest_errors\": %llu,\n", static_cast<unsigned long long>(s.guest_errors));
    fprintf(o, "  \"board_seconds\": %.6f,\n", s.board_seconds);
    fprintf(o, "  \"codec_registers\": [");
    for (size_t i = 0; i < s.codec_registers.size(); ++i)
        fprintf(o, "%s%u", i ? ", " : "", unsigned(s.codec_registers[i]));
    fprintf(o, "],\n");
    fprintf(o, "  \"dac_rate\": %u,\n", s.dac_rate);
    fprintf(o, "  \"end\": \"%s\",\n", s.end.c_str());
    if (s.has_exit_status) fprintf(o, "  \"exit_status\": %d,\n", s.exit_status);
    fprintf(o, "  \"pace\": \"%s\",\n", s.pace.c_str());
    fprintf(o, "  \"wav_files\": [");
    for (size_t i = 0; i < s.wav_files.size(); ++i)
        fprintf(o, "%s\"%s\"", i ? ", " : "", s.wav_files[i].c_str());
    fprintf(o, "],\n");
    fprintf(o, "  \"snapshots\": %llu\n", static_cast<unsigned long long>(s.snapshots));
    fprintf(o, "}\n");
    return fflush(o) == 0;
}

}  // namespace sim
