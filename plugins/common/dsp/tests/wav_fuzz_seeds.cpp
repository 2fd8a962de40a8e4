// Writes wav_fuzz's seed inputs: files write_wav makes (mono and stereo, with
// and without a cycle length and a unity note, one frame to a full wavetable)
// and the PCM forms it only reads.
//   wav_fuzz_seeds <directory>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/dsp/wav.h"

namespace {

bool write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

int main(int argc, char** argv) {
  using vorlix::dsp::WavData;
  if (argc != 2) {
    std::fprintf(stderr, "usage: wav_fuzz_seeds <directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  // One cycle of a saw with its first harmonics, `frames` long.
  const auto cycle = [](std::uint32_t frames, std::uint16_t channels) {
    std::vector<float> s(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
      const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(frames);
      for (std::uint16_t c = 0; c < channels; ++c) {
        s[i * channels + c] = 0.6f * std::sin(t) + 0.3f * std::sin(2.0f * t + static_cast<float>(c));
      }
    }
    return s;
  };
  struct Seed {
    const char* name;
    WavData data;
  };
  const Seed seeds[] = {
      {"wavetable-mono", {cycle(256, 1), 256, 48000, 60, 1}},
      {"wavetable-stereo", {cycle(128, 2), 128, 44100, std::nullopt, 2}},
      {"no-metadata", {cycle(64, 1), std::nullopt, 96000, std::nullopt, 1}},
      {"one-frame", {{0.25f}, 1, 8000, 127, 1}},
      {"empty", {{}, std::nullopt, 48000, std::nullopt, 2}},
  };
  int count = 0;
  for (const Seed& s : seeds) {
    if (!write(dir / s.name, vorlix::dsp::write_wav(s.data))) return 1;
    ++count;
  }
  // PCM 16 and 24 bits, and float with a cycle chunk, as other programs write them.
  using namespace std::string_view_literals;
  const std::vector<std::uint8_t> pcm[] = {
      bytes_of(
          "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\0\0\x10\0data\x04\0\0\0\x01\x02\x03\x04"sv),
      bytes_of(
          "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x03\0\x02\0\x80\xbb\0\0\0\0\0\0\0\0\x20\0clm \x09\0\0\0<!>2048 x\0data\x08\0\0\0\0\0\x80\x3f\0\0\0\0"sv),
      bytes_of(
          "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\0\0\x18\0smpl\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x3c\0\0\0data\x03\0\0\0\x01\x02\x03\0"sv),
  };
  const char* pcm_names[] = {"pcm16", "float-clm", "pcm24"};
  for (std::size_t k = 0; k < std::size(pcm); ++k) {
    if (!write(dir / pcm_names[k], pcm[k])) return 1;
    ++count;
  }
  std::printf("%d seed inputs in %s\n", count, argv[1]);
  return 0;
}
