// The process-wide logger: one destination chosen once per process, records
// at Info and above, and the panic path for unexpected internal failures.
//
// Never call it from the audio thread: writing a record may allocate and wait
// for the destination.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::framework {

enum class LogLevel : unsigned char { Debug = 0, Info = 1, Warn = 2, Error = 3 };

enum class LogDestination : unsigned char { StandardError, Debugger, File };

// The environment variable that chooses the destination: "stderr",
// "debugger", or a file path (appended to; standard error when it cannot be
// opened). Unset: the debugger channel when a debugger is attached, else
// standard error.
inline constexpr std::string_view log_variable = "VORLIX_LOG";

// What a value of the variable selects; a null value means unset.
struct LogChoice {
  LogDestination destination = LogDestination::StandardError;
  std::string path;
};
[[nodiscard]] LogChoice choose_log_destination(const char* variable, bool debugger_attached);

// Installs the logger and the failure hook (std::terminate ends in panic).
// Idempotent and thread-safe; later calls change nothing.
void install_logger();

// Writes one record "[LEVEL target] message" when the level is Info or above.
// Before install_logger, records go to standard error.
void log(LogLevel level, std::string_view target, std::string_view message);

// An unexpected internal failure: logged at error level under the target
// "panic", then the process ends.
[[noreturn]] void panic(std::string_view message);

}  // namespace vorlix::framework
