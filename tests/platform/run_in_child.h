// Runs a piece of a test in a forked child, optionally as another user, and hands
// back the text the child produced. The child never returns into the test framework:
// it ends with _exit, so nothing is reported or torn down twice.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

struct UserIds {
  uid_t uid;
  gid_t gid;
};

// The text body returned in the child, which ran as user unless that is null (only
// root can switch); "child failed" when the child could not switch or did not end well.
inline std::string RunInChild(const UserIds* user, const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "child failed";
  pid_t child = fork();
  if (child < 0) return "child failed";
  if (child == 0) {
    close(pipeEnds[0]);
    if (user && (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
                 setresuid(user->uid, user->uid, user->uid) != 0))
      _exit(1);
    std::string text = body();
    bool sent = write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0) text.append(chunk, n);
  close(pipeEnds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child failed";
  return text;
}
