#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

// While it lives, this thread's file permission checks are made as the user nobody when the
// process runs as root, who would pass them all; a folder without write permission is then
// read-only for the code under test as it is for a player. Without root it changes nothing.
class UnprivilegedFiles {
public:
    static constexpr uid_t kNobody = 65534;

    UnprivilegedFiles() : m_root(::geteuid() == 0) {
        if (m_root)
            ::setfsuid(kNobody);
    }
    ~UnprivilegedFiles() {
        if (m_root)
            ::setfsuid(0);
    }
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

private:
    bool m_root;
};
