// Stand-in for the station program in the updater's tests. Each start appends
// "<pid>\t<executable>\t<working folder>" to the file named by
// VELMOR_STANDIN_MARKER, then waits until it is ended.
// "--ignore-term" makes it ignore SIGTERM, like a station that hangs.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--ignore-term") == 0)
        std::signal(SIGTERM, SIG_IGN);

    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0)
        exe[n] = '\0';
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';

    if (const char *marker = std::getenv("VELMOR_STANDIN_MARKER")) {
        if (FILE *f = std::fopen(marker, "a")) {
            std::fprintf(f, "%d\t%s\t%s\n", int(getpid()), exe, cwd);
            std::fclose(f);
        }
    }
    for (;;)
        pause();
}
