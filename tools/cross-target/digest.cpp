// cross-digest: prints a digest of every output word of the runs two builds
// of the plug-in must compute alike, writes the words of chosen runs, and
// compares two builds' digests down to the first word that differs.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cross-target/cases.h"

namespace {

using vorlix::cross::Case;
using vorlix::cross::CaseResult;

// fail prints this text on any command line that matches no mode.
constexpr const char* usage = R"(usage: cross-digest digests PLUGIN.clap
       cross-digest words PLUGIN.clap DIR KEY...
       cross-digest compare A.txt B.txt [A_DIR B_DIR]

  digests  one line per run: KEY DIGEST WORD_COUNT CHANNELS NAME (channels
           0 for draw data)
  words    each named run's words, little-endian, into DIR/KEY.words
  compare  the runs whose digests differ between two builds' digest files
           (each build named by its file's stem), with the first differing
           word of each when both builds' words are given; a last line
           "differing: KEY..." lists them. Exit 0 when all agree, 1 when any
           differ.)";

// Exit codes: 0 when everything succeeded or all digests agree, 1 when any run differs, 2 on
// errors.
constexpr int exit_differ = 1;
constexpr int exit_error = 2;

// Writes the message to stderr and returns exit_error, so a caller can just return fail(...).
int fail(const std::string& message) {
  std::fprintf(stderr, "cross-digest: %s\n", message.c_str());
  return exit_error;
}

// FNV-1a, 64 bits, over the words' bytes.
std::uint64_t digest(const std::vector<std::uint32_t>& words) {
  // FNV-1a's offset basis and prime. Bytes are taken low to high by shifting, so the digest does
  // not depend on the machine's byte order: 0x01020304 feeds 04, 03, 02, 01.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const std::uint32_t w : words)
    for (int b = 0; b < 4; ++b) h = (h ^ ((w >> (8 * b)) & 0xFFu)) * 0x100000001B3ull;
  return h;
}

std::optional<std::vector<Case>> all_cases(const std::string& plugin_path, std::string& error) {
  auto library = vorlix::host::Library::load(plugin_path, error);
  // The audio cases come first and the draw cases are appended. An empty audio list counts as
  // failure, carrying audio_cases' error text.
  if (!library) return std::nullopt;
  std::vector<Case> cases = vorlix::cross::audio_cases(library, error);
  if (cases.empty()) return std::nullopt;
  for (Case& c : vorlix::cross::draw_cases()) cases.push_back(std::move(c));
  return cases;
}

int run_digests(const std::string& plugin_path) {
  std::string error;
  const auto cases = all_cases(plugin_path, error);
  if (!cases) return fail(error);
  // Stops at the first run that fails and returns exit_error, so a partial list is never mistaken
  // for a full one.
  for (const Case& c : *cases) {
    const CaseResult r = c.run();
    if (!r.ok) return fail(c.key + " (" + c.name + "): " + r.error);
    // The digest is printed as 16 zero-padded hex digits, so equal digests compare as equal text.
    std::printf("%s %016" PRIx64 " %zu %u %s\n", c.key.c_str(), digest(r.words), r.words.size(), c.channels,
                c.name.c_str());
  }
  return 0;
}

int run_words(const std::string& plugin_path, const std::filesystem::path& dir,
              const std::vector<std::string_view>& keys) {
  std::string error;
  const auto cases = all_cases(plugin_path, error);
  if (!cases) return fail(error);
  std::error_code ec;
  // A failure here is ignored. An unusable directory shows up as the write failure below.
  std::filesystem::create_directories(dir, ec);
  for (const std::string_view key : keys) {
    const Case* found = nullptr;
    // Scans every case and keeps the last match; the keys are meant to be unique.
    for (const Case& c : *cases) found = c.key == key ? &c : found;
    if (found == nullptr) return fail("no run " + std::string(key));
    const CaseResult r = found->run();
    if (!r.ok) return fail(found->key + ": " + r.error);
    std::ofstream out(dir / (found->key + ".words"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(r.words.data()),
              static_cast<std::streamsize>(r.words.size() * sizeof(std::uint32_t)));
    // Checked after the write, so this catches both a file that would not open and a failed write.
    if (!out) return fail("cannot write the words of " + found->key);
  }
  return 0;
}

struct Line {
  std::string digest;
  std::uint32_t channels = 0;
  // The rest of the line is kept whole: compare treats a change in word count, channels or name as
  // a difference too.
  std::string rest;  // word count, channels and name
};

std::optional<std::map<std::string, Line>> read_digests(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::map<std::string, Line> lines;
  for (std::string text; std::getline(in, text);) {
    // Strips the \r from lines written in text mode on Windows, since the comparison is textual.
    if (!text.empty() && text.back() == '\r') text.pop_back();  // written in text mode on Windows
    std::istringstream fields(text);
    std::string key;
    Line line;
    // Lines with fewer than two fields are skipped. For a duplicate key, the later line wins.
    if (!(fields >> key >> line.digest)) continue;
    // The name contains spaces, so everything after the digest is kept. For "a07 0123456789abcdef
    // 48000 2 48000 Hz, ...", rest is "48000 2 48000 Hz, ..." and channels becomes 2; the word
    // count is read only to get past it.
    std::getline(fields >> std::ws, line.rest);
    std::size_t words = 0;
    std::istringstream(line.rest) >> words >> line.channels;
    lines[key] = line;
  }
  return lines;
}

std::optional<std::vector<std::uint32_t>> read_words(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint32_t> words;
  // A trailing partial word of 1 to 3 bytes is dropped.
  for (std::uint32_t w; in.read(reinterpret_cast<char*>(&w), sizeof w);) words.push_back(w);
  return words;
}

float as_float(std::uint32_t bits) {
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The first differing word of one run, as a frame and channel for audio.
void print_first_difference(const std::string& key, std::uint32_t channels, const std::string& name_a,
                            const std::string& name_b, const std::filesystem::path& dir_a,
                            const std::filesystem::path& dir_b) {
  const auto a = read_words(dir_a / (key + ".words"));
  const auto b = read_words(dir_b / (key + ".words"));
  if (!a || !b) {
    std::printf("    (no words to compare)\n");
    return;
  }
  std::size_t first = 0;
  std::size_t count = 0;
  const std::size_t n = std::min(a->size(), b->size());
  // Scanning backward makes the last assignment the lowest differing index while still counting
  // every difference. Differences at words 10 and 3 give first = 3 and count = 2.
  for (std::size_t i = n; i-- > 0;)
    if ((*a)[i] != (*b)[i]) first = i, ++count;
  // Only the common prefix is compared, so this case means the lengths differ or the runs differ
  // only in their digest line.
  if (count == 0) {
    std::printf("    %s has %zu words, %s %zu; the common ones agree\n", name_a.c_str(), a->size(), name_b.c_str(),
                b->size());
    return;
  }
  const std::uint32_t wa = (*a)[first];
  const std::uint32_t wb = (*b)[first];
  std::printf("    %zu of %zu words differ; the first is word %zu", count, n, first);
  // Audio words are interleaved: word 7 with 2 channels is frame 3, channel 1. Draw data has 0
  // channels and gets no frame.
  if (channels != 0) std::printf(" (frame %zu, channel %zu)", first / channels, first % channels);
  // %.9g prints enough digits to tell any two different floats apart.
  std::printf(": %s 0x%08" PRIx32 " (%.9g), %s 0x%08" PRIx32 " (%.9g)\n", name_a.c_str(), wa, as_float(wa),
              name_b.c_str(), wb, as_float(wb));
}

int run_compare(const std::vector<std::string_view>& args) {
  const std::string path_a(args[0]);
  const std::string path_b(args[1]);
  const auto a = read_digests(path_a);
  const auto b = read_digests(path_b);
  if (!a || a->empty()) return fail("no digests in " + path_a);
  if (!b || b->empty()) return fail("no digests in " + path_b);
  // Builds are named by their file stems: "out/linux.txt" becomes "linux".
  const std::string name_a = std::filesystem::path(path_a).stem().string();
  const std::string name_b = std::filesystem::path(path_b).stem().string();
  std::vector<std::string> differing;
  std::size_t audio = 0;
  std::size_t audio_differing = 0;
  for (const auto& [key, line] : *a) {
    const auto other = b->find(key);
    // Audio totals are taken from A's lines.
    audio += line.channels != 0 ? 1 : 0;
    // A run agrees only if B has it with the same digest and the same rest of line.
    if (other != b->end() && other->second.digest == line.digest && other->second.rest == line.rest) continue;
    differing.push_back(key);
    audio_differing += line.channels != 0 ? 1 : 0;
    std::printf("%s %s: differs%s\n", key.c_str(), line.rest.c_str(),
                other == b->end() ? (" (not run by " + name_b + ")").c_str() : "");
    // Word-level detail is shown only when both word directories were given and B has the run.
    if (args.size() == 4 && other != b->end())
      print_first_difference(key, line.channels, name_a, name_b, std::filesystem::path(args[2]),
                             std::filesystem::path(args[3]));
  }
  // Runs only B has also count as differing.
  for (const auto& [key, line] : *b) {
    if (a->count(key) != 0) continue;
    differing.push_back(key);
    std::printf("%s %s: not run by %s\n", key.c_str(), line.rest.c_str(), name_a.c_str());
  }
  // The draw totals are what remains once the audio runs are taken out.
  std::printf("%zu of %zu audio setups and %zu of %zu draw views differ between %s and %s\n", audio_differing, audio,
              differing.size() - audio_differing, a->size() - audio, name_a.c_str(), name_b.c_str());
  std::printf("differing:");
  for (const std::string& key : differing) std::printf(" %s", key.c_str());
  std::printf("\n");
  return differing.empty() ? 0 : exit_differ;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is dropped, so args[0] is the mode.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "digests") return run_digests(std::string(args[1]));
  if (args.size() >= 4 && args[0] == "words")
    return run_words(std::string(args[1]), std::filesystem::path(args[2]), {args.begin() + 3, args.end()});
  // After "compare" come two digest files, optionally followed by two word directories.
  if ((args.size() == 3 || args.size() == 5) && args[0] == "compare")
    return run_compare({args.begin() + 1, args.end()});
  return fail(usage);
}
