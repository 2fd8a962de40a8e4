/*
 * Tests for the WAV writer and reader, built on small helpers that lay out little-endian RIFF
 * bytes by hand so the expected bytes do not come from write_wav itself. The writer tests check
 * exact chunk offsets and field values. The round-trip tests check that read_wav gives back what
 * write_wav wrote. Reader tests feed hand-made files with pad bytes, unknown, short, repeated or
 * damaged chunks and check each result or error text. A fixture gives each file test its own
 * temporary directory for write_wav_file.
 */
#include "common/dsp/wav.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/dsp/errors.h"

namespace vorlix::dsp {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Takes a 32-bit value so callers can pass promoted products like channels * bits / 8, but only
// the low two bytes are written, low byte first.
void append_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append_u32(Bytes& out, std::uint32_t v) {
  // Low byte first: 0x11223344 becomes 44 33 22 11.
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift because a byte of 0x80 or more shifted by
  // 24 as an int would overflow; the caller must keep at + 3 inside the buffer.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A raw chunk built by hand, independent of the writer under test; the
// length field may lie.
Bytes chunk(std::string_view id, const Bytes& body, std::optional<std::uint32_t> length = {}) {
  Bytes out;
  append_text(out, id);
  // An explicit length lets a test claim more bytes than the body holds, e.g. 100 with an empty
  // body, to reach the reader's truncation checks.
  append_u32(out, length.value_or(static_cast<std::uint32_t>(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  // The pad byte follows the real body size, not the claimed length, so a lying length still
  // leaves the bytes even.
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}

Bytes text_body(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes b;
  append_u16(b, tag);
  append_u16(b, channels);
  append_u32(b, rate);
  // For rate 44100, one channel and 32 bits this gives a byte rate of 176400 and a block align of
  // 4.
  append_u32(b, rate * channels * bits / 8);
  append_u16(b, channels * bits / 8);
  append_u16(b, bits);
  return b;
}

Bytes riff(std::initializer_list<Bytes> chunks) {
  Bytes out;
  append_text(out, "RIFF");
  append_u32(out, 0);  // ignored by the reader
  append_text(out, "WAVE");
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

Bytes float_data(std::initializer_list<float> samples) {
  Bytes b;
  // Each float is stored as its raw bit pattern, low byte first, as a 32-bit float data chunk
  // holds it.
  for (float s : samples) append_u32(b, std::bit_cast<std::uint32_t>(s));
  return b;
}

// Finds a chunk in a well-formed file; returns the offset of its header.
std::size_t find_chunk(const Bytes& file, std::string_view id) {
  // Starts after the 12-byte RIFF header and steps over each chunk header, body and pad byte; a
  // lying length would send the walk to a wrong offset.
  std::size_t p = 12;
  while (p + 8 <= file.size()) {
    if (std::string_view(reinterpret_cast<const char*>(&file[p]), 4) == id) return p;
    const std::uint32_t m = u32_at(file, p + 4);
    p += 8 + m + m % 2;
  }
  return std::string_view::npos;
}

TEST(WavWriter, LaysOutChunksAsTheFormatRequires) {
  WavData mono{.samples = std::vector<float>(1000, 0.25f), .sample_rate = 44100, .channels = 1};
  const Bytes file = write_wav(mono);
  // 4000 data bytes, plus the 12-byte header, the 26-byte fmt chunk, the 12-byte fact chunk and
  // the 8-byte data header, make 4058; the RIFF size excludes its own 8 bytes, giving 4050.
  ASSERT_EQ(file.size(), 4058u);
  EXPECT_EQ(u32_at(file, 4), 4050u);
  EXPECT_EQ(find_chunk(file, "fmt "), 12u);
  EXPECT_EQ(find_chunk(file, "fact"), 38u);
  EXPECT_EQ(find_chunk(file, "data"), 50u);
  EXPECT_EQ(find_chunk(file, "clm "), std::string_view::npos);
  EXPECT_EQ(find_chunk(file, "smpl"), std::string_view::npos);

  const Bytes expected_fmt = [] {
    Bytes b;
    append_u16(b, 3);
    append_u16(b, 1);
    append_u32(b, 44100);
    append_u32(b, 44100 * 4);
    append_u16(b, 4);
    append_u16(b, 32);
    // The zero extension size makes the fmt body 18 bytes, which is why fact begins at 12 + 26 =
    // 38.
    append_u16(b, 0);
    return chunk("fmt ", b);
  }();
  EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 38), expected_fmt);
  // The fact body starts at 38 + 8 = 46; the data length field sits at 50 + 4 = 54.
  EXPECT_EQ(u32_at(file, 46), 1000u);  // fact: frames
  EXPECT_EQ(u32_at(file, 54), 4000u);

  // The expected period is one billion divided by the rate, rounded to nearest: 44100 gives
  // 22675.7, so 22676; 48000 gives 20833.3, so 20833. A rate of 0 is expected to be written as 1.
  for (const auto& [rate, period] : {std::pair{44100u, 22676u}, {48000u, 20833u}, {0u, 1u}, {1u, 1000000000u}}) {
    SCOPED_TRACE(rate);
    WavData with_note = mono;
    with_note.sample_rate = rate;
    with_note.unity_note = 60;
    const Bytes noted = write_wav(with_note);
    // A unity note adds a 44-byte smpl chunk (8 header plus 36 body) placed before data, moving
    // data from 50 to 94.
    ASSERT_EQ(noted.size(), 4058u + 44u);
    const std::size_t smpl = find_chunk(noted, "smpl");
    ASSERT_EQ(smpl, 50u);
    EXPECT_EQ(u32_at(noted, smpl + 4), 36u);
    // Inside the smpl body the period is at offset 8 and the note at offset 12.
    EXPECT_EQ(u32_at(noted, smpl + 8 + 8), period);
    EXPECT_EQ(u32_at(noted, smpl + 8 + 12), 60u);
    EXPECT_EQ(find_chunk(noted, "data"), 94u);
  }
}

TEST(WavWriter, WritesTheCycleLengthTextWithItsPadByte) {
  const WavData data{.samples = {0.0f}, .cycle_len = 2048, .sample_rate = 48000, .channels = 1};
  const Bytes file = write_wav(data);
  const std::size_t clm = find_chunk(file, "clm ");
  ASSERT_EQ(clm, 50u);
  const std::string text = "<!>2048 00000000 wavetable (Kestrin)";
  ASSERT_EQ(u32_at(file, clm + 4), text.size());
  EXPECT_EQ(std::string(file.begin() + clm + 8, file.begin() + clm + 8 + text.size()), text);
  // 36 bytes of text: even, so "data" follows directly.
  EXPECT_EQ(find_chunk(file, "data"), clm + 8 + text.size());

  // A three-digit length makes the text one byte shorter, 35 bytes, so a zero pad byte must follow
  // and data starts 36 bytes after the clm body.
  const Bytes odd = write_wav({.samples = {0.0f}, .cycle_len = 256, .sample_rate = 48000, .channels = 1});
  const std::size_t odd_clm = find_chunk(odd, "clm ");
  ASSERT_EQ(u32_at(odd, odd_clm + 4), 35u);
  EXPECT_EQ(odd[odd_clm + 8 + 35], 0);
  EXPECT_EQ(find_chunk(odd, "data"), odd_clm + 8 + 36);
}

TEST(WavWriter, ZeroChannelsIsOneAndAPartialFrameIsDropped) {
  const Bytes zero = write_wav({.samples = {0.1f, 0.2f, 0.3f}, .sample_rate = 8000, .channels = 0});
  // Offset 22 is the channel field: 12 header bytes, 8 chunk header bytes, 2 bytes of format tag.
  EXPECT_EQ(zero[22], 1);  // fmt channels
  EXPECT_EQ(u32_at(zero, 46), 3u);

  // Seven samples over two channels make three whole frames; the seventh sample is dropped,
  // leaving 6 samples, or 24 data bytes.
  const Bytes stereo =
      write_wav({.samples = {1, 2, 3, 4, 5, 6, 7}, .sample_rate = 8000, .channels = 2});
  EXPECT_EQ(u32_at(stereo, 46), 3u);  // fact frames
  EXPECT_EQ(u32_at(stereo, 54), 24u);  // data bytes
  // The RIFF size has to track the shortened data, not the sample count passed in.
  EXPECT_EQ(u32_at(stereo, 4), stereo.size() - 8);
}

struct RoundTripCase {
  const char* name;
  WavData data;
  // The sample count expected back after a partial frame is dropped.
  std::size_t samples_back;
  // The channel count expected back; zero is written as one.
  std::uint16_t channels_back;
};

TEST(WavRoundTrip, ReadsBackWhatWasWritten) {
  const std::vector<float> ramp = {-1.0f, -0.5f, 0.0f, 0.125f, 0.999f, 1.0f, 1e-30f};
  // The extreme cycle length 4294967295 and note 255 show that both fields keep their full range,
  // and 0 shows that present-but-zero is kept apart from absent.
  const RoundTripCase cases[] = {
      {"mono plain", {.samples = ramp, .sample_rate = 44100, .channels = 1}, 7, 1},
      {"stereo, partial frame", {.samples = ramp, .sample_rate = 48000, .channels = 2}, 6, 2},
      {"zero channels", {.samples = ramp, .sample_rate = 96000, .channels = 0}, 7, 1},
      {"cycle and note",
       {.samples = ramp, .cycle_len = 4294967295u, .sample_rate = 44100, .unity_note = 255, .channels = 1},
       7,
       1},
      {"cycle zero, note zero", {.samples = ramp, .cycle_len = 0, .sample_rate = 8, .unity_note = 0, .channels = 3},
       6,
       3},
      {"empty", {.samples = {}, .sample_rate = 22050, .channels = 1}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto back = read_wav(write_wav(c.data));
    ASSERT_TRUE(back.ok()) << back.error();
    // Samples come back as the leading part of the ramp, cut to whole frames.
    EXPECT_EQ(back->samples, std::vector<float>(ramp.begin(), ramp.begin() + static_cast<long>(c.samples_back)));
    EXPECT_EQ(back->sample_rate, c.data.sample_rate);
    EXPECT_EQ(back->channels, c.channels_back);
    EXPECT_EQ(back->cycle_len, c.data.cycle_len);
    EXPECT_EQ(back->unity_note, c.data.unity_note);
  }
}

TEST(WavSampleConversion, ScalesPcmBySignedFullScale) {
  // 0x8000 is the most negative value and maps to exactly -1; the odd trailing byte 0x12 is
  // ignored, so 11 bytes give 5 samples.
  const Bytes pcm16 = {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x12};
  EXPECT_EQ(pcm16_to_f32(pcm16), (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 1.0f / 32768.0f,
                                                      -1.0f / 32768.0f, 0.0f}));
  // Fourteen bytes give four 24-bit samples; the two leftover bytes are ignored. 0x800000 maps to
  // -1 and 0xFFFFFF to -1/8388608.
  const Bytes pcm24 = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x34, 0x12};
  EXPECT_EQ(pcm24_to_f32(pcm24), (std::vector<float>{-1.0f, 8388607.0f / 8388608.0f, -1.0f / 8388608.0f,
                                                      1.0f / 8388608.0f}));
  std::vector<float> appended = {7.0f};
  // Appending keeps the 7.0 already present: 0x4000 is 16384/32768 = 0.5, and 0xC00000 is
  // -4194304/8388608 = -0.5.
  append_pcm16(appended, Bytes{0x00, 0x40});
  append_pcm24(appended, Bytes{0x00, 0x00, 0xC0});
  append_f32(appended, float_data({0.75f}));
  EXPECT_EQ(appended, (std::vector<float>{7.0f, 0.5f, -0.5f, 0.75f}));
}

TEST(WavReader, DecodesEachSampleFormat) {
  // 0xC000 read as signed is -16384, which is -0.5 of full scale.
  const auto pcm16 = read_wav(riff({chunk("fmt ", fmt_body(1, 1, 44100, 16)), chunk("data", {0x00, 0xC0})}));
  ASSERT_TRUE(pcm16.ok()) << pcm16.error();
  EXPECT_EQ(pcm16->samples, std::vector<float>{-0.5f});

  const auto pcm24 =
      read_wav(riff({chunk("fmt ", fmt_body(1, 2, 48000, 24)), chunk("data", {0, 0, 0x40, 0, 0, 0x80, 1})}));
  ASSERT_TRUE(pcm24.ok()) << pcm24.error();
  EXPECT_EQ(pcm24->samples, (std::vector<float>{0.5f, -1.0f}));
  EXPECT_EQ(pcm24->channels, 2);

  // The latest "fmt " before a "data" decides; a later "data" replaces the samples.
  const auto replaced = read_wav(riff({chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk("data", {0, 0x40}),
                                       chunk("fmt ", fmt_body(3, 1, 8000, 32)), chunk("data", float_data({0.25f}))}));
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  EXPECT_EQ(replaced->samples, std::vector<float>{0.25f});
}

TEST(WavReader, StepsOverThePadByteOfAnOddChunk) {
  // 7 bytes of 16-bit data give 3 samples; the "smpl" chunk after it starts
  // 16 bytes after the data chunk, behind the pad byte.
  Bytes smpl(36, 0);
  // Offset 12 of the smpl body holds the unity note read back below.
  smpl[12] = 72;
  const Bytes file = riff({chunk("fmt ", fmt_body(1, 1, 44100, 16)), chunk("data", {1, 0, 2, 0, 3, 0, 4}),
                           chunk("smpl", smpl)});
  // The data chunk takes 8 header bytes, 7 data bytes and 1 pad byte, 16 in all.
  ASSERT_EQ(find_chunk(file, "smpl") - find_chunk(file, "data"), 16u);
  const auto back = read_wav(file);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->samples.size(), 3u);
  EXPECT_EQ(back->unity_note, 72);

  // A missing pad byte at the very end of the file is not a fault.
  Bytes unpadded = riff({chunk("fmt ", fmt_body(1, 1, 44100, 16)), chunk("data", {1, 0, 2})});
  // Drops the pad byte that chunk() added, so the file ends straight after the odd data.
  unpadded.pop_back();
  EXPECT_TRUE(read_wav(unpadded).ok());
}

TEST(WavReader, SkipsUnknownAndShortChunks) {
  const auto back =
      read_wav(riff({chunk("LIST", text_body("INFOjunk")), chunk("fmt ", fmt_body(3, 1, 44100, 32)),
                     chunk("fmt ", Bytes(15, 0)), chunk("smpl", Bytes(15, 9)), chunk("data", float_data({0.5f})),
                     {'x', 'y', 'z'}}));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->sample_rate, 44100u);
  EXPECT_EQ(back->unity_note, std::nullopt);
  EXPECT_EQ(back->samples, std::vector<float>{0.5f});
}

TEST(WavReader, ReadsTheCycleLengthText) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> cycle_len;
  };
  // A length counts only when the text opens with the marker, is followed by optional Unicode
  // white space and an optional plus sign, and ends at white space or at the text's end. Signs
  // other than plus, trailing letters and values above 4294967295 give no length.
  const Case cases[] = {
      {"<!>2048 00000000 wavetable", 2048},
      {"<!>  2048", 2048},
      {"<!>\t\n2048\xC2\xA0rest", 2048},  // tab, line feed and no-break space are all white space
      {"<!>\xE3\x80\x80" "77", 77},       // ideographic space
      {"<!>+256", 256},
      {"<!>4294967295", 4294967295u},
      {"<!>-5", std::nullopt},
      {"<!>2048x", std::nullopt},
      {"<!>4294967296", std::nullopt},
      {"<!>+", std::nullopt},
      {"<!>", std::nullopt},
      {"<!>   ", std::nullopt},
      {"2048", std::nullopt},
      {" <!>2048", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto back = read_wav(riff({chunk("fmt ", fmt_body(3, 1, 44100, 32)), chunk("clm ", text_body(c.text)),
                                     chunk("data", {})}));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->cycle_len, c.cycle_len);
  }
}

TEST(WavReader, RefusesDamagedFilesWithTheirError) {
  struct Case {
    const char* name;
    Bytes bytes;
    Error error;
  };
  // The valid fmt and data chunks are shared, so each case differs from a good file in one place.
  const Bytes fmt = chunk("fmt ", fmt_body(3, 1, 44100, 32));
  const Bytes data = chunk("data", float_data({0.5f}));
  Bytes not_wave = riff({fmt, data});
  // Offset 8 is the first letter of "WAVE".
  not_wave[8] = 'A';
  const Case cases[] = {
      {"empty", {}, errors::expected_riff_wave},
      {"11 bytes", [] { Bytes b = riff({}); b.pop_back(); return b; }(), errors::expected_riff_wave},
      {"RIFX", [] { Bytes b = riff({}); b[3] = 'X'; return b; }(), errors::expected_riff_wave},
      {"not WAVE", not_wave, errors::expected_riff_wave},
      {"header only", riff({}), errors::missing_fmt_chunk},
      {"header and 7 stray bytes", riff({Bytes(7, 'f')}), errors::missing_fmt_chunk},
      {"no fmt", riff({chunk("LIST", {}), chunk("fact", Bytes(4, 0))}), errors::missing_fmt_chunk},
      {"zero channels", riff({chunk("fmt ", fmt_body(3, 0, 44100, 32)), data}), errors::missing_fmt_chunk},
      {"zero rate", riff({chunk("fmt ", fmt_body(3, 1, 0, 32)), data}), errors::missing_fmt_chunk},
      {"no data", riff({fmt}), errors::missing_data_chunk},
      {"data before fmt", riff({data, fmt}), errors::unsupported_sample_format},
      {"8-bit pcm", riff({chunk("fmt ", fmt_body(1, 1, 8000, 8)), data}), errors::unsupported_sample_format},
      {"64-bit float", riff({chunk("fmt ", fmt_body(3, 1, 8000, 64)), data}), errors::unsupported_sample_format},
      {"32-bit pcm", riff({chunk("fmt ", fmt_body(1, 1, 8000, 32)), data}), errors::unsupported_sample_format},
      {"extensible tag", riff({chunk("fmt ", fmt_body(0xFFFE, 1, 8000, 16)), data}),
       errors::unsupported_sample_format},
      {"clm not utf-8", riff({fmt, chunk("clm ", text_body("<!>2048 \xFF")), data}), errors::bad_clm_chunk},
      {"clm overlong", riff({fmt, chunk("clm ", text_body("<!>\xC0\xA0" "1")), data}), errors::bad_clm_chunk},
      {"clm surrogate", riff({fmt, chunk("clm ", text_body("<!>1 \xED\xA0\x80")), data}), errors::bad_clm_chunk},
      {"clm cut sequence", riff({fmt, chunk("clm ", text_body("<!>1 \xE2\x82")), data}), errors::bad_clm_chunk},
      {"clm without marker not utf-8", riff({fmt, chunk("clm ", text_body("\x80")), data}), errors::bad_clm_chunk},
      // A later fault in the walk is never reached past an earlier one.
      {"bad clm before truncation", riff({fmt, chunk("clm ", text_body("\xFF")), chunk("data", {}, 100)}),
       errors::bad_clm_chunk},
      {"truncation before format", riff({chunk("data", {}, 1000), fmt}), errors::truncated_chunk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto back = read_wav(c.bytes);
    ASSERT_FALSE(back.ok());
    EXPECT_EQ(back.error(), c.error.text);
  }
}

TEST(WavReader, RefusesChunkLengthsPastTheEnd) {
  const Bytes fmt = chunk("fmt ", fmt_body(3, 1, 44100, 32));
  // These lengths include values near the point where adding the 8-byte header overflows 32 bits,
  // e.g. 0xFFFFFFF8 + 8; each must still be reported as a truncated chunk, whatever the chunk's
  // id.
  for (const std::uint32_t length : {5u, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFF7u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
    for (const char* id : {"data", "fmt ", "clm ", "smpl", "junk"}) {
      SCOPED_TRACE(std::string(id) + " " + std::to_string(length));
      const auto back = read_wav(riff({fmt, chunk(id, {1, 2, 3, 4}, length)}));
      ASSERT_FALSE(back.ok());
      EXPECT_EQ(back.error(), errors::truncated_chunk.text);
    }
  }
}

TEST(WavReader, EveryPrefixOfAFileReadsOrFailsCleanly) {
  Bytes smpl(36, 0);
  smpl[12] = 50;
  // A full file of 2 channels and 24-bit samples: 36 data bytes give 12 samples. Only the complete
  // file may succeed; every shorter prefix must fail with a non-empty error.
  const Bytes full = riff({chunk("fmt ", fmt_body(1, 2, 44100, 24)), chunk("clm ", text_body("<!>3 x")),
                           chunk("smpl", smpl), chunk("data", Bytes(12 * 3, 0x11))});
  for (std::size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE(n);
    // Copied so the reader sees exactly n bytes and a sanitizer sees any overrun.
    const Bytes prefix(full.begin(), full.begin() + static_cast<long>(n));
    const auto back = read_wav(prefix);
    if (back.ok()) {
      EXPECT_EQ(n, full.size());
      EXPECT_EQ(back->samples.size(), 12u);
    } else {
      EXPECT_FALSE(back.error().empty());
    }
  }
}

class WavFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so tests never share files; it is cleared first in case an
    // earlier run left files behind.
    dir_ = std::filesystem::temp_directory_path() /
           ("wav_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static Bytes slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte of the file, with no newline translation.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

TEST_F(WavFile, CreatesAndReplacesTheFile) {
  const std::filesystem::path path = dir_ / "table.wav";
  const WavData big{.samples = std::vector<float>(500, 0.5f), .cycle_len = 250, .sample_rate = 44100, .channels = 1};
  // write_wav_file returns an error code, so false means success.
  ASSERT_FALSE(write_wav_file(path, big));
  EXPECT_EQ(slurp(path), write_wav(big));

  const WavData small{.samples = {0.25f}, .sample_rate = 8000, .channels = 1};
  // Writing a much smaller file to the same path checks that the old contents are replaced, not
  // partly overwritten.
  ASSERT_FALSE(write_wav_file(path, small));
  EXPECT_EQ(slurp(path), write_wav(small));
}

TEST_F(WavFile, PassesTheSystemErrorThrough) {
  const std::error_code missing_dir = write_wav_file(dir_ / "no" / "such" / "dir.wav", {});
  EXPECT_TRUE(missing_dir);
  // The operating system's error is compared through the portable errc condition.
  EXPECT_EQ(missing_dir, std::errc::no_such_file_or_directory);
  // A directory path must fail too, though the expected code is left unchecked.
  EXPECT_TRUE(write_wav_file(dir_, {}));  // a directory is not a file
}

}  // namespace
}  // namespace vorlix::dsp
