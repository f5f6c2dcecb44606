#include "bench/blends/peak_growth.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvi::bench {

double peakGrowthKiB(const std::function<void()>& work) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const long growth = after.ru_maxrss - before.ru_maxrss;
        (void)!write(channel[1], &growth, sizeof growth);
        _exit(0);
    }
    close(channel[1]);
    long growth = -1;
    if (child < 0 || read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return static_cast<double>(growth);
}

}  // namespace morvi::bench
