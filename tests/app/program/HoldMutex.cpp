// Holds a named cross-process mutex, as a running Vesperan holds its marker, until its standard
// input closes: the program under Xvfb then takes Vesperan for running. Says "held" once it holds.

#include "foundation/VX.Mutex.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <mutex name>\n", argv[0]);
        return 2;
    }
    const std::shared_ptr<vx::IvxMutex> mutex = vx::TvxMutex::Create(argv[1]);
    if (!mutex) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
