// tracker-score: runs the note tracker over the eight synthetic test signals
// and prints, per signal, its length, the surplus and total note starts per
// second and the fractions of scored samples with a wrong or a missed note.
//
//   tracker-score [--rate HZ] [--source audio|midi|note] [--csv]
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/dsp/scoring.h"
#include "common/dsp/signals.h"
#include "common/dsp/tracker.h"
#include "common/dsp/types.h"

namespace {

using vorlix::Source;
namespace dsp = vorlix::dsp;

// The rates a tracker is made for; a rate outside them would size the
// tracker's analysis window from a meaningless figure.
constexpr float min_rate_hz = 8000.0f;
// The bounds are inclusive; parse_rate rejects anything outside them.
constexpr float max_rate_hz = 768000.0f;

// These are the values used when a flag is not given.
struct Options {
  float sample_rate = 48000.0f;
  Source source = Source::Audio;
  bool csv = false;
};

// Help goes to stdout, and errors go to stderr.
void usage(std::FILE* to) {
  std::fputs(
      "usage: tracker-score [--rate HZ] [--source audio|midi|note] [--csv]\n"
      "  --rate HZ      sample rate of the signals, 8000 to 768000 (default 48000)\n"
      "  --source S     where the tracker takes its note from (default audio)\n"
      "  --csv          print comma-separated values with a header line\n",
      to);
}

// The text must be a number with nothing after it, so "48000x" fails. A NaN also fails, because
// the negated range test is true for NaN.
std::optional<float> parse_rate(std::string_view text) {
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (!(value >= min_rate_hz && value <= max_rate_hz)) return std::nullopt;
  return value;
}

// Matches only these exact lowercase words.
std::optional<Source> parse_source(std::string_view text) {
  if (text == "audio") return Source::Audio;
  if (text == "midi") return Source::Midi;
  if (text == "note") return Source::Note;
  return std::nullopt;
}

// Reads the options; on a bad one says why and returns nothing.
std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--rate" && has_value) {
      // Pre-incrementing i consumes the value, so the loop does not read it again as an argument.
      // If an option is repeated, the last one wins.
      const std::optional<float> rate = parse_rate(argv[++i]);
      if (!rate) {
        std::fprintf(stderr, "tracker-score: unsupported sample rate: %s\n", argv[i]);
        return std::nullopt;
      }
      options.sample_rate = *rate;
    } else if (arg == "--source" && has_value) {
      const std::optional<Source> source = parse_source(argv[++i]);
      if (!source) {
        std::fprintf(stderr, "tracker-score: unknown source: %s\n", argv[i]);
        return std::nullopt;
      }
      options.source = *source;
    } else if ((arg == "--rate" || arg == "--source") && !has_value) {
      std::fprintf(stderr, "tracker-score: %s needs a value\n", argv[i]);
      return std::nullopt;
    } else {
      std::fprintf(stderr, "tracker-score: unexpected argument: %s\n", argv[i]);
      return std::nullopt;
    }
  }
  return options;
}

std::string_view source_id(Source source) {
  switch (source) {
    case Source::Audio: return "audio";
    case Source::Midi: return "midi";
    default: return "note";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Help is checked before anything is parsed, so "--rate bad --help" still prints the usage and
  // exits with 0.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    }
  }
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    // After the specific error, the usage is printed and the program exits with 2.
    usage(stderr);
    return 2;
  }

  // The chain's tracker settings: the default gate and note, legato stamped.
  dsp::TrackerSettings settings;
  // Only the source and legato stamping are changed; the other tracker settings keep their
  // defaults.
  settings.source = options->source;
  settings.legato_stamp = true;

  const std::vector<dsp::TestSignal> signals = dsp::test_signals(options->sample_rate);
  if (options->csv) {
    std::puts("signal,seconds,extra_starts_per_second,starts_per_second,wrong_fraction,missed_fraction");
  } else {
    // The precision argument bounds the output, because a string_view need not end in a null.
    std::printf("tracker score at %g Hz, source %.*s\n", static_cast<double>(options->sample_rate),
                static_cast<int>(source_id(options->source).size()), source_id(options->source).data());
    std::printf("%-12s %8s %10s %10s %8s %8s\n", "signal", "seconds", "extra/s", "starts/s", "wrong", "missed");
  }
  for (const dsp::TestSignal& signal : signals) {
    // Each signal is scored against its own labels with one shared config and one shared set of
    // settings.
    const dsp::TrackerScore s =
        dsp::score_tracker(options->sample_rate, dsp::default_tracker_config, settings, signal.samples, signal.labels);
    const auto d = [](float x) { return static_cast<double>(x); };
    if (options->csv) {
      std::printf("%s,%.6g,%.6g,%.6g,%.6g,%.6g\n", signal.name.c_str(), d(s.seconds), d(s.extra_starts_per_second),
                  d(s.starts_per_second), d(s.wrong_fraction), d(s.missed_fraction));
    } else {
      std::printf("%-12s %8.3f %10.3f %10.3f %8.4f %8.4f\n", signal.name.c_str(), d(s.seconds),
                  d(s.extra_starts_per_second), d(s.starts_per_second), d(s.wrong_fraction), d(s.missed_fraction));
    }
  }
  // Returns 0 once every signal has been printed; scoring has no failure path here.
  return 0;
}
