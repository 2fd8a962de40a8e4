// The host library against a small fixture plug-in: loading, blocks, event timing, state streams, threads.
#include "tools/clap-host/host.h"

#include <gtest/gtest.h>

#include <random>

namespace vorlix::host {
namespace {

constexpr clap_id gain_id = 7;

class HostFixture : public ::testing::Test {
 protected:
  // Each test gets its own library and instance. A failed ASSERT here ends the test and prints the
  // loader's error text.
  void SetUp() override {
    std::string error;
    library_ = Library::load(FIXTURE_PLUGIN_PATH, error);
    ASSERT_TRUE(library_) << error;
    instance_ = Instance::create(library_, "", error);
    ASSERT_TRUE(instance_) << error;
  }

  // Interleaved stereo data, frames × 2 values of (i % 101) / 128, so the values run from 0 to
  // 100/128. These multiples of 1/128 stay exact when multiplied by 0.5 and when integer marks are
  // added, so the exact ASSERT_EQs below need no tolerance.
  static std::vector<float> ramp(std::size_t frames) {
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(i % 101) / 128.0f;
    return out;
  }

  std::shared_ptr<Library> library_;
  std::unique_ptr<Instance> instance_;
};

TEST(HostLibrary, ReportsAFileThatIsNoPlugin) {
  std::string error;
  EXPECT_FALSE(Library::load("/nonexistent/none.clap", error));
  EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
}

TEST(HostParamIds, HashTheIdTextIntoThirtyOneBits) {
  // The expected hash is h = h × 31 + byte over the text, with the top bit then cleared. "ab"
  // gives 97 × 31 + 98 = 3105.
  EXPECT_EQ(param_id_of(""), 0u);
  EXPECT_EQ(param_id_of("a"), 97u);
  EXPECT_EQ(param_id_of("ab"), 97u * 31u + 98u);
  // Long texts wrap at 32 bits before the top bit is cleared.
  std::uint32_t h = 0;
  for (const char c : std::string_view("tessik_level-jitter")) h = h * 31u + static_cast<std::uint8_t>(c);
  EXPECT_EQ(param_id_of("tessik_level-jitter"), h & 0x7FFFFFFFu);
}

TEST_F(HostFixture, FindsTheFactoryAndCreatesOnlyByKnownId) {
  ASSERT_EQ(library_->descriptors().size(), 1u);
  EXPECT_STREQ(library_->descriptors()[0]->id, "org.example.fixture");
  std::string error;
  // An unknown id must fail with a message, not return a default instance.
  EXPECT_FALSE(Instance::create(library_, "org.example.other", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(HostFixture, RenderIsTheSameWhateverTheBlocks) {
  RenderRequest whole;
  whole.input = ramp(3000);
  whole.blocks = {4096};
  whole.events.note_on(0, 3, 1.0);
  whole.events.note_on(1000, 60, 1.0);
  whole.events.note_on(1000, 2, 1.0);  // same time: both delivered
  whole.events.param_value(1500, gain_id, 0.5);
  whole.events.note_on(2999, 9, 1.0);
  whole.events.note_on(3000, 99, 1.0);  // at the end: never sent
  const RenderResult reference = render(*instance_, whole);
  ASSERT_TRUE(reference.ok) << reference.error;

  for (std::size_t i = 0; i < 3000; ++i) {
    // The gain switches at frame 1500. Channel 0 gets marks of 3 at frame 0, 62 at frame 1000 (60
    // + 2) and 9 at frame 2999; channel 1 is only scaled.
    const float gain = i < 1500 ? 1.0f : 0.5f;
    const float mark = i == 0 ? 3.0f : i == 1000 ? 62.0f : i == 2999 ? 9.0f : 0.0f;
    ASSERT_EQ(reference.output[i * 2], whole.input[i * 2] * gain + mark) << i;
    ASSERT_EQ(reference.output[i * 2 + 1], whole.input[i * 2 + 1] * gain) << i;
  }
  // Only the parameter event is echoed, and at its own time.
  ASSERT_EQ(reference.out_events.size(), 1u);
  EXPECT_EQ(reference.out_events.time(0), 1500u);

  const unsigned seed = std::random_device{}();
  // The seed goes into every failure message, so a failing random split can be rerun.
  SCOPED_TRACE("SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<uint32_t> blocks(17);
  // 17 block sizes, each from 1 to 700 frames.
  for (auto& b : blocks) b = std::uniform_int_distribution<uint32_t>(1, 700)(rng);
  for (const bool separate : {false, true}) {
    RenderRequest split = whole;
    split.blocks = blocks;
    split.separate_buffers = separate;
    std::string error;
    // A new instance is needed because the reference run left the fixture's gain at 0.5. Reusing
    // that instance would scale the first 1500 frames wrongly.
    auto fresh = Instance::create(library_, "", error);
    ASSERT_TRUE(fresh) << error;
    const RenderResult result = render(*fresh, split);
    ASSERT_TRUE(result.ok) << result.error;
    // Identical output means the event times were placed correctly inside each block, with shared
    // and with separate buffers alike.
    EXPECT_EQ(result.output, reference.output);
    ASSERT_EQ(result.out_events.size(), 1u);
    EXPECT_EQ(result.out_events.time(0), 1500u);
  }
}

TEST_F(HostFixture, StateSurvivesOneByteStreams) {
  EventList set;
  set.param_value(0, gain_id, 1.75);
  OutputEvents out;
  // Sets the gain through the params flush, outside any render.
  instance_->flush_params(set, out);
  ASSERT_EQ(instance_->param_value(gain_id), 1.75);
  const auto saved = instance_->save_state(1);
  ASSERT_TRUE(saved);
  // The fixture saves exactly the raw double.
  EXPECT_EQ(saved->size(), sizeof(double));

  std::string error;
  auto other = Instance::create(library_, "", error);
  ASSERT_TRUE(other) << error;
  // The loaded gain can only be 1.75 if all 8 bytes arrived.
  ASSERT_TRUE(other->load_state(*saved, 1));
  EXPECT_EQ(other->param_value(gain_id), 1.75);
  // A stream that ends early fails the load.
  EXPECT_FALSE(other->load_state(std::span(*saved).first(5), 1));
}

TEST_F(HostFixture, ConvertsParameterTexts) {
  const auto params = instance_->params();
  ASSERT_EQ(params.size(), 1u);
  EXPECT_STREQ(params[0].name, "Gain");
  // %g gives "0.25 x"; "loud" fails to parse, and id 8 is unknown to the fixture.
  EXPECT_EQ(instance_->value_to_text(gain_id, 0.25), "0.25 x");
  EXPECT_EQ(instance_->text_to_value(gain_id, "1.5"), 1.5);
  EXPECT_EQ(instance_->text_to_value(gain_id, "loud"), std::nullopt);
  EXPECT_EQ(instance_->value_to_text(gain_id + 1, 0.0), std::nullopt);
}

TEST_F(HostFixture, ProcessRunsAsTheAudioThread) {
  RenderRequest request;
  request.input = ramp(64);
  ASSERT_TRUE(render(*instance_, request).ok);
  // The fixture reports bit 0 when the thread check said audio, bit 1 when it said main.
  EXPECT_EQ(instance_->tail(), 1u);
  // The fixture asks for the thread-check extension inside process.
  EXPECT_EQ(instance_->calls().extensions_asked().count(CLAP_EXT_THREAD_CHECK), 1u);
}

}  // namespace
}  // namespace vorlix::host
