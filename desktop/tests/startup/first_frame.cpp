// One start of a window program, measured: starts PROGRAM with the first-frame probe preloaded,
// waits for its first frame, lets it settle, reads its resident memory, and closes it.
//   first_frame PROBE.so SETTLE_MS PROGRAM [ARGS...]
// prints "<milliseconds from exec to the first frame> <resident KiB SETTLE_MS after it>".
// Exit status 1 when the program ends or shows no frame within 60 s.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>

namespace {

long long now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int fail(pid_t pid, const char* why) {
  std::fprintf(stderr, "first_frame: %s\n", why);
  if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: first_frame PROBE.so SETTLE_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* probe = argv[1];
  const int settle_ms = std::atoi(argv[2]);
  int fds[2];
  if (pipe(fds) != 0) return fail(0, "no pipe");
  const long long t0 = now_ns();
  const pid_t pid = fork();
  if (pid < 0) return fail(0, "no fork");
  if (pid == 0) {
    close(fds[0]);
    setenv("LD_PRELOAD", probe, 1);
    setenv("OL_FIRST_FRAME_FD", std::to_string(fds[1]).c_str(), 1);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1), dup2(devnull, 2);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  if (poll(&p, 1, 60000) <= 0) return fail(pid, "no first frame within 60 s");
  char buf[64] = {};
  const ssize_t n = read(fds[0], buf, sizeof buf - 1);
  if (n <= 0) return fail(pid, "the program ended before its first frame");
  const long long t1 = std::atoll(buf);
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != 0) return fail(-1, "the program ended after its first frame");
  const long rss = rss_kib(pid);
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  std::printf("%.1f %ld\n", static_cast<double>(t1 - t0) / 1e6, rss);
  return 0;
}
