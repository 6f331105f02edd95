// SPDX-License-Identifier: GPL-2.0-or-later
// The capture folder: made when missing, cleared of an earlier run's files.

#include <filesystem>

#include "sim/board/board_parts.h"

namespace sim {

namespace {

bool make_dirs(const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path)) {
        *error = "cannot make the capture folder " + path + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

// Files an earlier run left that this run might not write again.
void remove_stale_captures(const std::string& out) {
    std::error_code ec;
    namespace fs = std::filesystem;
    for (const char* name :
         {AUDIO_FILE, CONTACT_FILE, FRAMES_FILE, TRACE_FILE, EVENTS_FILE, SUMMARY_FILE})
        fs::remove(fs::path(out) / name, ec);
    for (int i = 2; fs::exists(fs::path(out) / audio_file_name(i), ec); ++i)
        fs::remove(fs::path(out) / audio_file_name(i), ec);
    for (const auto& e : fs::directory_iterator(fs::path(out) / SNAP_DIR, ec))
        if (e.path().extension() == ".png") fs::remove(e.path(), ec);
}

}  // namespace

bool prepare_capture_folder(const std::string& out, std::string* error) {
    if (!make_dirs(out, error) || !make_dirs(out + "/" + SNAP_DIR, error)) return false;
    remove_stale_captures(out);
    return true;
}

}  // namespace sim
