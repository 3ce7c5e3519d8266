// How soon the application ends while a background job waits on a service that never answers:
// from "quit" on the standard input of the exit child (tests/support/background_exit_child.cpp,
// which ends as main.cpp does) to the end of its process, for a record search whose request is
// held by a server that takes the connection and never answers.
//
//   bench_background_exit [RUNS]   median and slowest of RUNS exits (default 20)
//
// The end itself waits at most BACKGROUND_UNWIND_MS for stopped work; the rest is the process's
// own teardown. Run it in a Release build (scripts/bench does).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"

using orb::bench::median;

namespace {

// A listening socket on 127.0.0.1 that answers nothing; its port.
int silent_listener(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        std::exit(2);
    }
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<double> exit_ms;
    for (int run = 0; run < runs; ++run) {
        // A fresh server each run: no connection of an earlier child waits in its queue.
        int port = 0;
        const int listener = silent_listener(&port);
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QProcess child;
        child.setProgram(QStringLiteral(ORB_EXIT_CHILD));
        child.setArguments({QStringLiteral("search"), address});
        child.start();
        if (!child.waitForStarted(10000)) {
            std::fprintf(stderr, "the child did not start\n");
            return 2;
        }
        // The search's first request has reached the server: the job waits on it.
        const int connection = ::accept(listener, nullptr, nullptr);
        QElapsedTimer clock;
        clock.start();
        child.write("quit\n");
        child.waitForFinished(60000);
        exit_ms.push_back(clock.nsecsElapsed() / 1e6);
        if (!child.readAllStandardOutput().contains("UNWOUND"))
            std::fprintf(stderr, "run %d: not unwound\n", run);
        ::close(connection);
        ::close(listener);
    }
    std::printf("%-44s %8.1f ms\n", "exit with a search held (median)", median(exit_ms));
    std::printf("%-44s %8.1f ms\n", "exit with a search held (slowest)",
                *std::max_element(exit_ms.begin(), exit_ms.end()));
    return 0;
}
