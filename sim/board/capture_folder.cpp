// SPDX-License-Identifier: GPL-2.0-or-later
// The capture folder: made when missing, held for the run against a second
// run, guarded against inputs and outputs that are its captures, and cleared
// of the files an earlier run of the board wrote there (and of those only).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "sim/board/board_parts.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

bool make_dirs(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) {
        *error = "cannot make the capture folder " + path + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

// Each name `path` goes through: itself and, for a symbolic link, where it
// leads, link by link (a dangling one included: a name the board is still
// to write counts as well as one it wrote), each with its folder resolved.
std::vector<fs::path> names_on_the_way(const fs::path& path) {
    std::vector<fs::path> names;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    for (int links = 0; links < 40; ++links) {
        names.push_back(fs::weakly_canonical(p.parent_path(), ec) / p.filename());
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return names;
}

struct file_id {
    dev_t dev;
    ino_t ino;
};

bool id_of(const fs::path& p, file_id* id) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

// Whether `name`, in `dir` (the folder itself or its snap/), is the board's.
bool board_name_in(std::string_view dir_kind, std::string_view name) {
    return dir_kind == "." ? is_board_capture_name(name) : is_board_snapshot_name(name);
}

// The board's files in the folder now, as the file system knows them: a
// hard link elsewhere reaches the same file.
std::vector<file_id> board_files(const std::string& out) {
    std::vector<file_id> ids;
    for (const char* kind : {".", SNAP_DIR}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(out) / kind, ec)) {
            file_id id{};
            if (board_name_in(kind, e.path().filename().native()) && id_of(e.path(), &id))
                ids.push_back(id);
        }
    }
    return ids;
}

// Whether `path` is, or reaches, a file the board writes or removes in
// `out` (resolved).
bool is_capture(const fs::path& out, const std::vector<file_id>& ids, const std::string& path) {
    for (const fs::path& p : names_on_the_way(path)) {
        const fs::path dir = p.parent_path();
        if (dir == out && is_board_capture_name(p.filename().native())) return true;
        if (dir == out / SNAP_DIR && is_board_snapshot_name(p.filename().native())) return true;
    }
    file_id id{};
    if (!id_of(path, &id)) return false;
    for (const auto& own : ids)
        if (own.dev == id.dev && own.ino == id.ino) return true;
    return false;
}

}  // namespace

bool capture_folder_hold(const std::string& out, int* lock_fd, std::string* error) {
    if (!make_dirs(out, error) || !make_dirs(out + "/" + SNAP_DIR, error)) return false;
    const std::string path = out + "/" + LOCK_FILE;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    // A record lock rather than flock: the kernel tells a second run who
    // holds it, and the lock goes with the process however it ends.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &whole) != 0) {
        int err = errno;
        struct flock held = whole;
        if ((err == EACCES || err == EAGAIN) && fcntl(fd, F_GETLK, &held) == 0) {
            *error =
                "the capture folder " + out + " is in use by another run (process " +
                (held.l_type == F_UNLCK ? std::string("now gone") : std::to_string(held.l_pid)) +
                ")";
        } else {
            *error = "cannot lock " + path + ": " + strerror(err);
        }
        close(fd);
        return false;
    }
    *lock_fd = fd;
    return true;
}

bool capture_folder_guard(const std::string& out, const std::vector<std::string>& inputs,
                          const std::vector<capture_output>& outputs, std::string* error) {
    std::error_code ec;
    fs::path dir = fs::weakly_canonical(fs::absolute(out, ec), ec);
    if (!dir.has_filename()) dir = dir.parent_path();
    const std::vector<file_id> ids = board_files(out);
    for (const auto& in : inputs) {
        if (!is_capture(dir, ids, in)) continue;
        *error = "the program's input " + in + " is a capture in " + out +
                 ", which the run would overwrite; move it out of the folder";
        return false;
    }
    for (const auto& [key, to] : outputs) {
        if (to.empty() || !is_capture(dir, ids, to)) continue;
        *error = std::string(key) + "=" + to + " is one of the captures in " + out +
                 "; name a file outside them";
        return false;
    }
    return true;
}

void capture_folder_clear(const std::string& out, const std::string& keep) {
    auto remove_own = [&](const fs::path& dir, bool (*own)(std::string_view)) {
        std::error_code ec;
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().native();
            if (!e.is_directory(ec) && own(name) && name != keep) found.push_back(e.path());
        }
        for (const auto& p : found) fs::remove(p, ec);
    };
    remove_own(fs::path(out), is_board_capture_name);
    remove_own(fs::path(out) / SNAP_DIR, is_board_snapshot_name);
}

}  // namespace sim
