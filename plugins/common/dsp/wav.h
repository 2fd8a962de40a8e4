// Wavetable audio in RIFF/WAVE: written as 32-bit float, read from 16/24-bit PCM or 32-bit float.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "common/dsp/result.h"

namespace vorlix::dsp {

// Interleaved samples, full scale ±1. cycle_len is the number of frames in one
// wavetable cycle and unity_note the MIDI note at which the data plays at its
// own pitch, each when known.
struct WavData {
  std::vector<float> samples;
  std::optional<std::uint32_t> cycle_len;
  std::uint32_t sample_rate = 0;
  std::optional<std::uint8_t> unity_note;
  std::uint16_t channels = 0;
};

using ChunkId = std::array<std::uint8_t, 4>;

// A four-character chunk id from a literal such as "fmt ".
constexpr ChunkId chunk_id(const char (&text)[5]) noexcept {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

// Appends id, the body length (low 32 bits), the body and a zero pad byte
// when the length is odd.
void write_chunk(std::vector<std::uint8_t>& out, const ChunkId& id, std::span<const std::uint8_t> body);

// The bytes of a complete file: "fmt ", "fact", "clm " (with a cycle length),
// "smpl" (with a unity note) and "data". A channel count of 0 is written as 1;
// a trailing partial frame is left out.
[[nodiscard]] std::vector<std::uint8_t> write_wav(const WavData& data);

// Creates or replaces the file at path with write_wav's bytes; the error is
// the operating system's, unchanged.
[[nodiscard]] std::error_code write_wav_file(const std::filesystem::path& path, const WavData& data);

// Parses untrusted bytes. Every chunk length is checked against the input
// before use, and the sample list never outgrows the data chunk it comes from.
[[nodiscard]] Result<WavData> read_wav(std::span<const std::uint8_t> bytes);

// Little-endian sample conversions; a trailing partial sample is ignored.
// pcm16 is scaled by 2^-15, pcm24 (sign-extended) by 2^-23; f32 is copied.
[[nodiscard]] std::vector<float> pcm16_to_f32(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::vector<float> pcm24_to_f32(std::span<const std::uint8_t> bytes);
void append_pcm16(std::vector<float>& out, std::span<const std::uint8_t> bytes);
void append_pcm24(std::vector<float>& out, std::span<const std::uint8_t> bytes);
void append_f32(std::vector<float>& out, std::span<const std::uint8_t> bytes);

}  // namespace vorlix::dsp
