#include "platform/system/shell_open.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* Openers[] = {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open", "/bin/xdg-open"};

} // namespace

int ShellExecute(const char*, const char* File) {
    const char* opener = nullptr;
    for (const char* candidate : Openers)
        if (::access(candidate, X_OK) == 0) {
            opener = candidate;
            break;
        }
    if (opener == nullptr) return 2;
    // Two forks, so that the opener belongs to no one here and leaves no zombie.
    const pid_t child = ::fork();
    if (child < 0) return 31;
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        // The signals this program ignores are the player's to handle.
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        ::execl(opener, opener, File, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return 42;
}
