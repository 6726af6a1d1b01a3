#pragma once
// A virtual X server of a test's own: Xvfb at 800x600, 24 bits, on a free
// display number, ended (by its process id) when the object goes.  Not
// running where Xvfb is not installed (see REQUIRE_REFERENCE).
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class XvfbServer {
 public:
  XvfbServer() {
    const char* paths[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string binary;
    for (const char* p : paths)
      if (access(p, X_OK) == 0) binary = p;
    if (binary.empty()) return;
    for (int n = 40 + getpid() % 200; n < 400; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      struct stat st;
      if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
      name_ = ":" + std::to_string(n);
      pid_ = fork();
      if (pid_ == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(binary.c_str(), "Xvfb", name_.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
        _exit(127);
      }
      // Up once a client can connect.
      for (int i = 0; i < 200; ++i) {
        if (Display* d = XOpenDisplay(name_.c_str())) {
          XCloseDisplay(d);
          return;
        }
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) break;
        usleep(25000);
      }
      Stop();
    }
  }
  ~XvfbServer() { Stop(); }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  bool Running() const { return pid_ > 0; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
