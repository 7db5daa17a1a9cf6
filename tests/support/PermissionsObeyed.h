#pragma once
// Root reads and writes whatever the permissions say; a test of what a user is refused gives that
// override up for a while.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// While it lives, the calling thread obeys file permissions even as root: the override is taken
// from its effective capabilities (it stays permitted, so it is given back at the end).
class PermissionsObeyed {
public:
    PermissionsObeyed() {
        if (::geteuid() != 0)
            return;
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~PermissionsObeyed() {
        if (dropped)
            ::syscall(SYS_capset, &header, saved);
    }
    PermissionsObeyed(const PermissionsObeyed&) = delete;
    PermissionsObeyed& operator=(const PermissionsObeyed&) = delete;
    bool Obeyed() const { return ::geteuid() != 0 || dropped; }

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

} // namespace testsupport
