#pragma once
// For a child process of a test: no new thread can start from now on, to show how code copes with a
// system that has no thread left to give.

#include "foundation/VX.Thread.h"
#include "runtime/Exceptions.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vx::test {

// For a child process: no new thread can start from now on. The process limit counts the processes of
// the real user and does not hold for root nor for a process that may raise it, so root passes its real
// user to nobody (it keeps its file access) and gives up that right first. False when that cannot be set.
inline bool AllowNoMoreThreads() {
    if (::getuid() == 0) {
        constexpr uid_t kNobody = 65534;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::setresuid(kNobody, static_cast<uid_t>(-1), static_cast<uid_t>(-1)) != 0 ||
            ::syscall(SYS_capget, &header, data) != 0)
            return false;
        for (const int capability : {CAP_SYS_ADMIN, CAP_SYS_RESOURCE}) {
            const __u32 bit = 1u << (capability % 32);
            data[capability / 32].effective &= ~bit;
            data[capability / 32].permitted &= ~bit;
        }
        if (::syscall(SYS_capset, &header, data) != 0) return false;
    }
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) return false;
    try {
        vx::StartThread([] {}).join();
        return false;
    } catch (const vx::EThread&) {
        return true;
    }
}

} // namespace vx::test
