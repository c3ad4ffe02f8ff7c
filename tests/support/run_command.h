// Runs a program through the shell and collects what it prints, or runs one directly under a time
// limit.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kx::test {

struct CommandResult {
  int status;          // the exit status; -1 when a signal ended the command
  std::string output;  // standard output
};

inline CommandResult RunCommand(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  for (int c; (c = std::fgetc(pipe)) != EOF;) output.push_back(static_cast<char>(c));
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct ProgramResult {
  int status = -1;         // the exit status; -1 when a signal ended the program
  int signal = 0;          // the signal that ended it
  bool timed_out = false;  // it was killed at the time limit
  std::string output;      // standard output
  std::string errors;      // standard error
};

// Runs `arguments`, the program's path first, without a shell. `environment` holds "NAME=value"
// entries that replace or add to this process's own.
inline ProgramResult RunProgram(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment,
                                std::chrono::milliseconds limit) {
  using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
  const File output(std::tmpfile(), &std::fclose), errors(std::tmpfile(), &std::fclose);
  if (!output || !errors) throw std::runtime_error("cannot make temporary files");

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.data()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  const auto replaced = [&](std::string_view entry) {
    for (const std::string& added : environment) {
      if (entry.starts_with(added.substr(0, added.find('=') + 1))) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!replaced(*entry)) envp.push_back(*entry);
  }
  for (const std::string& added : environment) envp.push_back(const_cast<char*>(added.data()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(output.get()), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(errors.get()), STDERR_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run " + arguments[0]);

  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (pid_t ended; (ended = waitpid(child, &status, WNOHANG)) != child;) {
    if (ended < 0 && errno != EINTR) throw std::runtime_error("cannot wait for " + arguments[0]);
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);

  const auto read_all = [](std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  };
  result.output = read_all(output.get());
  result.errors = read_all(errors.get());
  return result;
}

}  // namespace kx::test
