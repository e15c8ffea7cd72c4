// Status lines on standard error: written where someone reads, never a hang where nobody does.
#include "app/StatusMirror.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace qv::app {
namespace {

// Standard error led into a pipe for one test; the pipe's read end stays with the test.
class StderrPipe {
 public:
  StderrPipe() {
    EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    saved_ = dup(STDERR_FILENO);
    dup2(fds_[1], STDERR_FILENO);
  }
  ~StderrPipe() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(fds_[0]);
    close(fds_[1]);
  }
  // Writes until the pipe takes no more (without blocking), as a reader that stopped leaves it.
  void Fill() {
    fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    const std::string chunk(4096, 'x');
    while (write(fds_[1], chunk.data(), chunk.size()) > 0) {
    }
  }
  std::string Read() {
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
      all.append(buffer, static_cast<size_t>(n));
    return all;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(StatusMirror, LineReachesAReadPipe) {
  StderrPipe pipe;
  MirrorStatusLine("Tue 15 17:01:33 Seriale Com1 ricollegata dopo 4 s");
  EXPECT_EQ(pipe.Read(), "Tue 15 17:01:33 Seriale Com1 ricollegata dopo 4 s\n");
}

TEST(StatusMirror, FullPipeDropsTheLineInsteadOfBlocking) {
  StderrPipe pipe;
  pipe.Fill();
  MirrorStatusLine("dropped");  // returning at all is the point
  EXPECT_EQ(pipe.Read().find("dropped"), std::string::npos);
}

}  // namespace
}  // namespace qv::app
