// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/control/control_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

// The socket is made under this name beside PATH and takes PATH's name
// once it listens: a client that finds PATH can connect at once.
std::string making_name(const std::string& path) {
    return path + "~";
}

bool address_of(const std::string& path, sockaddr_un& a) {
    a = {};
    a.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof a.sun_path) return false;
    memcpy(a.sun_path, path.data(), path.size());
    return true;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a process accepts connections at the socket `path`.
bool someone_listens(const sockaddr_un& a) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool yes = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return yes;
}

}  // namespace

std::string control_path_problem(const std::string& path) {
    sockaddr_un a;
    if (!address_of(making_name(path), a) || !address_of(path, a))
        return path.empty() ? "is empty"
                            : "is longer than " + std::to_string(sizeof a.sun_path - 2) + " bytes";
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return "exists and is not a socket";
        if (someone_listens(a)) return "another run listens there";
    } else if (errno != ENOENT) {
        return strerror(errno);
    }
    const std::string folder = folder_of(path);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot make a socket in " + folder + ": " + strerror(errno);
    return "";
}

int control_listen(const std::string& path, std::string* error) {
    sockaddr_un a;
    auto fail = [&](const char* what) {
        *error = "control=" + path + ": " + what + ": " + strerror(errno);
        return -1;
    };
    const std::string making = making_name(path);
    if (!address_of(making, a)) {
        errno = ENAMETOOLONG;
        return fail("socket");
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail("socket");
    // The file takes the socket's mode at bind (less the umask): it is never
    // open to others, not even for a moment.
    if (fchmod(fd, 0600) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return fail("fchmod");
    }
    struct stat st {};
    if (lstat(making.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(making.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return fail("bind");
    }
    // A socket left at PATH by a run that was killed is replaced at once.
    if (listen(fd, 16) != 0 || rename(making.c_str(), path.c_str()) != 0) {
        const int err = errno;
        close(fd);
        unlink(making.c_str());
        errno = err;
        return fail("listen");
    }
    return fd;
}

}  // namespace sim
