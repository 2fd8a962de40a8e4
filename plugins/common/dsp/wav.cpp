// Wavetable RIFF/WAVE reader and writer.
#include "common/dsp/wav.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/dsp/errors.h"
#include "common/dsp/numeric.h"

namespace vorlix::dsp {
namespace {

// Format tags of the WAVE fmt chunk: 1 is integer PCM and 3 is IEEE float. read_wav accepts only
// 16- and 24-bit PCM and 32-bit float.
inline constexpr std::uint16_t format_pcm = 1;
inline constexpr std::uint16_t format_float = 3;
// The RIFF header is "RIFF", the 32-bit RIFF size and "WAVE"; the first chunk follows at this
// offset.
inline constexpr std::size_t riff_header_bytes = 12;
// Each chunk header is a four-byte id followed by a little-endian 32-bit body length.
inline constexpr std::size_t chunk_header_bytes = 8;
// This is enough of fmt to reach the bits-per-sample field at offset 14; a shorter fmt chunk is
// skipped.
inline constexpr std::size_t fmt_min_bytes = 16;
// This is enough of smpl to reach the unity note field at offset 12, where write_wav puts it.
inline constexpr std::size_t smpl_min_bytes = 16;
inline constexpr std::size_t smpl_unity_note_offset = 12;
// Room for the RIFF header and every chunk but the sample data.
inline constexpr std::size_t header_reserve_bytes = 256;
// Turns the sample rate into the smpl chunk's sample period in nanoseconds.
inline constexpr double nanoseconds_per_second = 1e9;

// The cycle-length text: marker, length in frames, then this tail.
inline constexpr std::string_view clm_marker = "<!>";
// Written after the length. parse_clm reads only the first piece after the marker, so this text
// never affects what is read back.
inline constexpr std::string_view clm_tail = " 00000000 wavetable (Kestrin)";

// Little-endian, low byte first, as RIFF requires; put_u32 does the same over four bytes.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_id(std::vector<std::uint8_t>& out, const ChunkId& id) {
  for (const std::uint8_t b : id) out.push_back(b);
}

// The caller keeps at + 1 inside b (at + 3 for get_u32).
std::uint16_t get_u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Needs four bytes from at. read_wav calls it at 0 and 8 only once n >= 12, and at p only while a
// whole chunk header remains.
bool is_id(std::span<const std::uint8_t> b, std::size_t at, const ChunkId& id) {
  return std::equal(id.begin(), id.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Decodes one UTF-8 sequence at text[i], advancing i. Rejects overlong forms,
// surrogates and values past U+10FFFF, as a strict decoder must.
std::optional<char32_t> next_code_point(std::span<const std::uint8_t> text, std::size_t& i) {
  // Precondition: i < text.size(). Example: C3 A9 gives extra 1 and cp 0x03, then (0x03 << 6) |
  // 0x29 = 0xE9, and i advances by 2.
  const std::uint8_t lead = text[i];
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // Needs the lead byte plus extra continuation bytes: with 2 bytes left and extra 2, the test 2
  // <= 2 rejects the sequence.
  if (text.size() - i <= extra) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const std::uint8_t cont = text[i + k];
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (cont & 0x3F);
  }
  // The minimum for each length catches overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return cp;
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// An unsigned 32-bit decimal: optional '+', then one or more digits, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view piece) {
  // from_chars accepts no '+', so it is stripped here. The digit check then rejects '-', a second
  // '+' or any other character before from_chars runs.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // A value above 4294967295 makes from_chars report out of range, so the piece yields no length
  // instead of a wrapped number.
  if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// The cycle length carried by a "clm " body; an error when it is not UTF-8.
Result<std::optional<std::uint32_t>> parse_clm(std::span<const std::uint8_t> body) {
  // Find the first white-space-separated piece after the marker while checking
  // the whole body is valid UTF-8.
  std::size_t piece_begin = 0;
  std::size_t piece_end = 0;
  bool in_piece = false;
  bool piece_done = false;
  // The loop runs over the whole body even after the piece is complete, so invalid UTF-8 anywhere
  // in the body is an error.
  for (std::size_t i = 0; i < body.size();) {
    const std::size_t at = i;
    const auto cp = next_code_point(body, i);
    if (!cp) return errors::bad_clm_chunk;
    // Code points that start inside the marker's three bytes are not part of the piece; the marker
    // itself is checked only after the loop.
    if (piece_done || at < clm_marker.size()) continue;
    if (is_white_space(*cp)) {
      if (in_piece) piece_end = at, in_piece = false, piece_done = true;
    } else if (!in_piece) {
      piece_begin = at, in_piece = true;
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  // A body without the marker must still be valid UTF-8, but it carries no cycle length and is not
  // an error.
  if (!text.starts_with(clm_marker)) return std::optional<std::uint32_t>{};
  // A piece that runs to the end of the body ends there. Example: "<!>256" gives the piece "256"
  // and the length 256, while "<!>abc" gives no length and no error.
  if (in_piece) piece_end = body.size(), piece_done = true;
  if (!piece_done) return std::optional<std::uint32_t>{};
  return parse_u32(text.substr(piece_begin, piece_end - piece_begin));
}

}  // namespace

void write_chunk(std::vector<std::uint8_t>& out, const ChunkId& id, std::span<const std::uint8_t> body) {
  put_id(out, id);
  put_u32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  // RIFF chunks start on even offsets. The pad byte is not counted in the stored length.
  if (body.size() % 2 != 0) out.push_back(0);
}

std::vector<std::uint8_t> write_wav(const WavData& data) {
  const std::uint16_t channels = data.channels == 0 ? std::uint16_t{1} : data.channels;
  // Example: 7 samples with 2 channels give 3 frames, so 6 samples are written and the seventh is
  // dropped.
  const std::size_t frames = data.samples.size() / channels;
  const std::size_t sample_count = frames * channels;

  // The RIFF size is patched in once the body is complete.
  std::vector<std::uint8_t> body;
  body.reserve(sample_count * 4 + header_reserve_bytes);
  put_id(body, chunk_id("RIFF"));
  // A placeholder for the RIFF size, patched at the end.
  put_u32(body, 0);
  put_id(body, chunk_id("WAVE"));

  std::vector<std::uint8_t> part;
  put_u16(part, format_float);
  put_u16(part, channels);
  put_u32(part, data.sample_rate);
  // Samples are 4 bytes wide. For example, 2 channels at 48000 Hz give 384000 bytes per second and
  // a block align of 8.
  put_u32(part, static_cast<std::uint32_t>(std::uint32_t{channels} * data.sample_rate * 4u));
  put_u16(part, static_cast<std::uint16_t>(channels * 4u));
  put_u16(part, 32);
  // An extension size of 0 makes the fmt body 18 bytes long.
  put_u16(part, 0);
  write_chunk(body, chunk_id("fmt "), part);

  part.clear();
  // The fact chunk holds the frame count, not the sample count.
  put_u32(part, static_cast<std::uint32_t>(frames));
  write_chunk(body, chunk_id("fact"), part);

  if (data.cycle_len) {
    std::string text(clm_marker);
    text += std::to_string(*data.cycle_len);
    text += clm_tail;
    write_chunk(body, chunk_id("clm "),
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  if (data.unity_note) {
    // Example: 48000 Hz gives 1e9 / 48000 ≈ 20833.3 ns before nearest_as. A rate of 0 writes 1
    // instead of dividing by zero.
    const std::uint32_t period_ns =
        data.sample_rate == 0
            ? 1u
            : nearest_as<std::uint32_t>(nanoseconds_per_second / static_cast<double>(data.sample_rate));
    part.clear();
    // Nine 32-bit fields make a 36-byte body. The fourth field, at offset 12, carries the unity
    // note that read_wav reads back.
    for (const std::uint32_t field : {0u, 0u, period_ns, std::uint32_t{*data.unity_note}, 0u, 0u, 0u, 0u, 0u})
      put_u32(part, field);
    write_chunk(body, chunk_id("smpl"), part);
  }

  // The data chunk is written in place to avoid a second copy of the samples.
  put_id(body, chunk_id("data"));
  // The data size is always a multiple of 4, so the data chunk never needs a pad byte.
  put_u32(body, static_cast<std::uint32_t>(sample_count * 4));
  for (std::size_t i = 0; i < sample_count; ++i) put_u32(body, std::bit_cast<std::uint32_t>(data.samples[i]));

  // The RIFF size counts every byte after its own 8-byte header, "WAVE" included.
  const auto riff_size = static_cast<std::uint32_t>(body.size() - chunk_header_bytes);
  for (int k = 0; k < 4; ++k) body[4 + k] = static_cast<std::uint8_t>(riff_size >> (8 * k));
  return body;
}

std::error_code write_wav_file(const std::filesystem::path& path, const WavData& data) {
  const std::vector<std::uint8_t> bytes = write_wav(data);
  // Cleared first, so a failure that leaves errno unset reports EIO and not a stale value.
  errno = 0;
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"wb");
#else
  std::FILE* file = std::fopen(path.c_str(), "wb");
#endif
  if (file == nullptr) return {errno != 0 ? errno : EIO, std::generic_category()};
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  // A short write takes errno, or EIO if errno is unset.
  int error = written == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
  // The file is closed even after a failed write, and the first error is the one kept.
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  // An error value of 0 in the generic category is success and tests false.
  return {error, std::generic_category()};
}

Result<WavData> read_wav(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n < riff_header_bytes || !is_id(bytes, 0, chunk_id("RIFF")) || !is_id(bytes, 8, chunk_id("WAVE")))
    return errors::expected_riff_wave;

  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  WavData out;
  bool have_data = false;

  std::size_t p = riff_header_bytes;
  // n - p cannot wrap, because the pad step never moves p past n.
  while (n - p >= chunk_header_bytes) {
    const std::size_t m = get_u32(bytes, p + 4);
    const std::size_t begin = p + chunk_header_bytes;
    // Compared as remaining room, so a length near 2^32 cannot wrap.
    if (m > n - begin) return errors::truncated_chunk;
    const auto body = bytes.subspan(begin, m);

    // A later fmt chunk overwrites an earlier one. A fmt shorter than 16 bytes leaves the earlier
    // values in place.
    if (is_id(bytes, p, chunk_id("fmt "))) {
      if (m >= fmt_min_bytes) {
        tag = get_u16(body, 0);
        channels = get_u16(body, 2);
        rate = get_u32(body, 4);
        bits = get_u16(body, 14);
      }
    } else if (is_id(bytes, p, chunk_id("data"))) {
      // A data chunk that comes before any fmt sees tag 0 and is rejected as unsupported. A later
      // data chunk replaces the samples of an earlier one.
      if (tag == format_pcm && bits == 16) {
        out.samples = pcm16_to_f32(body);
      } else if (tag == format_pcm && bits == 24) {
        out.samples = pcm24_to_f32(body);
      } else if (tag == format_float && bits == 32) {
        // Cleared first, because append_f32 appends rather than replaces.
        out.samples.clear();
        append_f32(out.samples, body);
      } else {
        return errors::unsupported_sample_format;
      }
      have_data = true;
    } else if (is_id(bytes, p, chunk_id("clm "))) {
      auto cycle = parse_clm(body);
      if (!cycle) return Error{cycle.error()};
      out.cycle_len = cycle.value();
    } else if (is_id(bytes, p, chunk_id("smpl"))) {
      // Takes only the low byte of the 32-bit unity note field.
      if (m >= smpl_min_bytes) out.unity_note = body[smpl_unity_note_offset];
    }
    // The pad byte may be missing at the very end; the loop test then stops.
    p = begin + m;
    // The min keeps p <= n, which the loop test depends on.
    if (m % 2 != 0) p = std::min(p + 1, n);
  }

  // A fmt chunk that gives zero channels or a zero rate counts as missing.
  if (channels == 0 || rate == 0) return errors::missing_fmt_chunk;
  if (!have_data) return errors::missing_data_chunk;
  out.sample_rate = rate;
  out.channels = channels;
  return out;
}

std::vector<float> pcm16_to_f32(std::span<const std::uint8_t> bytes) {
  std::vector<float> out;
  append_pcm16(out, bytes);
  return out;
}

std::vector<float> pcm24_to_f32(std::span<const std::uint8_t> bytes) {
  std::vector<float> out;
  append_pcm24(out, bytes);
  return out;
}

void append_pcm16(std::vector<float>& out, std::span<const std::uint8_t> bytes) {
  // Example: 0x8000 reads as -32768 and becomes -1.0; 0x7FFF becomes 32767 / 32768.
  constexpr float scale = 1.0f / 32768.0f;
  const std::size_t count = bytes.size() / 2;
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(static_cast<float>(static_cast<std::int16_t>(get_u16(bytes, i * 2))) * scale);
}

void append_pcm24(std::vector<float>& out, std::span<const std::uint8_t> bytes) {
  constexpr float scale = 1.0f / 8388608.0f;
  const std::size_t count = bytes.size() / 3;
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t raw = static_cast<std::uint32_t>(bytes[i * 3]) |
                              (static_cast<std::uint32_t>(bytes[i * 3 + 1]) << 8) |
                              (static_cast<std::uint32_t>(bytes[i * 3 + 2]) << 16);
    // Move the sign bit to the top, then shift back arithmetically.
    const std::int32_t value = static_cast<std::int32_t>(raw << 8) >> 8;
    // Example: FF FF FF gives raw 0xFFFFFF; shifted left it is 0xFFFFFF00, or -256 as an int32,
    // and shifting back gives -1.
    out.push_back(static_cast<float>(value) * scale);
  }
}

void append_f32(std::vector<float>& out, std::span<const std::uint8_t> bytes) {
  const std::size_t count = bytes.size() / 4;
  out.reserve(out.size() + count);
  // Each 4-byte group is reinterpreted as a float without scaling; trailing bytes that do not fill
  // a group are ignored.
  for (std::size_t i = 0; i < count; ++i) out.push_back(std::bit_cast<float>(get_u32(bytes, i * 4)));
}

}  // namespace vorlix::dsp
