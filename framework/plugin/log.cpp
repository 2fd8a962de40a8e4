// The process-wide logger and the panic path.
#include "framework/plugin/log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#if defined(_WIN32)
#include "framework/win32.h"
#endif

namespace vorlix::framework {
namespace {

// The mutex guards destination and file. file stays null unless a file destination opened
// successfully.
struct Logger {
  std::mutex mutex;
  LogDestination destination = LogDestination::StandardError;
  std::FILE* file = nullptr;
};

// A function-local static is built on first use, and its construction is thread-safe.
Logger& logger() {
  static Logger instance;
  return instance;
}

// Makes the body of install_logger run once per process, even when called repeatedly or from
// several threads.
std::once_flag install_once;

bool debugger_attached() noexcept {
#if defined(_WIN32)
  return IsDebuggerPresent() != 0;
#else
  // Outside Windows no debugger is detected, so an unset variable always selects standard error.
  return false;
#endif
}

std::string_view level_text(LogLevel level) noexcept {
  switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Error: return "ERROR";
  }
  return "ERROR";
}

void write_record(Logger& l, const std::string& record) {
  switch (l.destination) {
    case LogDestination::Debugger:
#if defined(_WIN32)
      OutputDebugStringA(record.c_str());
      return;
#else
      break;
#endif
    case LogDestination::File:
      if (l.file) {
        std::fwrite(record.data(), 1, record.size(), l.file);
        std::fflush(l.file);
        return;
      }
      break;
    case LogDestination::StandardError:
      break;
  }
  // Reached for standard error, for Debugger outside Windows, and for a File destination with no
  // open file.
  std::fwrite(record.data(), 1, record.size(), stderr);
  std::fflush(stderr);
}

// Installed as the terminate handler, so an uncaught exception is logged before abort.
[[noreturn]] void on_terminate() noexcept { panic("unhandled failure"); }

}  // namespace

LogChoice choose_log_destination(const char* variable, bool debugger) {
  if (variable == nullptr || *variable == '\0') {
    return {debugger ? LogDestination::Debugger : LogDestination::StandardError, {}};
  }
  const std::string_view v = variable;
  if (v == "stderr") return {LogDestination::StandardError, {}};
  if (v == "debugger") return {LogDestination::Debugger, {}};
  // Any other non-empty value is taken as a path. Example: "plugin.log" selects File with that
  // path.
  return {LogDestination::File, std::string(v)};
}

void install_logger() {
  std::call_once(install_once, [] {
    const LogChoice choice = choose_log_destination(std::getenv(log_variable.data()),
                                                    debugger_attached());
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    l.destination = choice.destination;
    if (choice.destination == LogDestination::File) {
      l.file = std::fopen(choice.path.c_str(), "a");
      // A file that fails to open in append mode falls back to standard error.
      if (!l.file) l.destination = LogDestination::StandardError;
    }
    std::set_terminate(on_terminate);
  });
}

void log(LogLevel level, std::string_view target, std::string_view message) {
  // Debug records are always dropped.
  if (level < LogLevel::Info) return;
  std::string record;
  // The 12 extra bytes cover the fixed text: "[" (1), the level (up to 5), a space (1), "] " (2)
  // and "\n" (1), which makes 10.
  record.reserve(target.size() + message.size() + 12);
  record.append("[").append(level_text(level)).append(" ").append(target).append("] ");
  record.append(message).append("\n");
  Logger& l = logger();
  std::lock_guard lock(l.mutex);
  write_record(l, record);
}

void panic(std::string_view message) {
  // Error passes the level filter, so the message is written before the process aborts.
  log(LogLevel::Error, "panic", message);
  std::abort();
}

}  // namespace vorlix::framework
