// SPDX-License-Identifier: GPL-2.0-or-later
// The capture folder: made when missing, cleared of the files an earlier
// run of the board wrote there (and of those only).

#include <filesystem>
#include <string_view>
#include <vector>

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

// The files an earlier run of the board left, by their names: anything
// else in the folder is the user's and stays.
void remove_earlier_captures(const std::string& out) {
    namespace fs = std::filesystem;
    auto remove_own = [](const fs::path& dir, bool (*own)(std::string_view)) {
        std::error_code ec;
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (!e.is_directory(ec) && own(e.path().filename().native())) found.push_back(e.path());
        for (const auto& p : found) fs::remove(p, ec);
    };
    remove_own(fs::path(out), is_board_capture_name);
    remove_own(fs::path(out) / SNAP_DIR, is_board_snapshot_name);
}

}  // namespace

bool prepare_capture_folder(const std::string& out, std::string* error) {
    if (!make_dirs(out, error) || !make_dirs(out + "/" + SNAP_DIR, error)) return false;
    remove_earlier_captures(out);
    return true;
}

}  // namespace sim
