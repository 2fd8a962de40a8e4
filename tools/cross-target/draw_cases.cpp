// The editor's draw data in a few views, built headlessly: each module's
// panel in MAIN and ADVANCED over a snapshot of a chain that ran a seeded
// line, and the Grisk transfer curve for each curve and a few drives.
#include <imgui.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/ui/tests/headless.h"
#include "grisk/ui/plots.h"
#include "tools/cross-target/cases.h"
#include "tools/cross-target/signal.h"
#include "vorlix/core/chain.h"
#include "vorlix/ui/editor_frame.h"

namespace vorlix::cross {
namespace {

// Used both as the chain's rate and as the seeded line's rate, so one second of line is 48000
// frames.
constexpr float snapshot_rate_hz = 48000.0f;
constexpr int settle_frames = 3;  // popups and auto-sized parts stand where they are drawn from then on

// Every section of every module at work.
ChainSettings busy_settings() {
  // Starts from the default settings, so any field not set below keeps its default value.
  ChainSettings s;
  s.helvane.harmonics = 32;
  s.helvane.tilt = 3.0f;
  s.helvane.between = -6.0f;
  s.helvane.snap = false;
  s.helvane.gains[2] = 6.0f;
  s.helvane.gains[5] = -12.0f;
  s.grisk.curve = Curve::Tube;
  s.grisk.drive = 30.0f;
  s.grisk.bias = 20.0f;
  s.grisk.floor = 0.5f;
  s.grisk.push = 6.0f;
  s.grisk.bright = 16.0f;
  s.tessik.steps = 16;
  s.tessik.grit = -6.0f;
  s.tessik.level_jitter = 3.0f;
  s.tessik.levels[7] = -9.0f;
  return s;
}

// Stores the float's bit pattern rather than its value, so a compare of the words is exact to the
// bit: 0.0 and -0.0 give different words. The memcpy reads the bits without breaking aliasing
// rules.
void append(std::vector<std::uint32_t>& words, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  words.push_back(bits);
}

// Every draw list of the last rendered frame: vertices (position, uv, colour),
// indices and commands (clip rectangle, texture, offsets and counts).
std::vector<std::uint32_t> draw_words(const ImDrawData& data) {
  std::vector<std::uint32_t> words;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    // Each list is preceded by its vertex count, and its index list by the index count, so the
    // same values divided differently between lists or buffers give a different stream.
    words.push_back(static_cast<std::uint32_t>(list.VtxBuffer.Size));
    for (const ImDrawVert& v : list.VtxBuffer) {
      append(words, v.pos.x);
      append(words, v.pos.y);
      append(words, v.uv.x);
      append(words, v.uv.y);
      words.push_back(v.col);
    }
    words.push_back(static_cast<std::uint32_t>(list.IdxBuffer.Size));
    for (const ImDrawIdx i : list.IdxBuffer) words.push_back(i);
    for (const ImDrawCmd& c : list.CmdBuffer) {
      for (const float f : {c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w}) append(words, f);
      // The texture id is cut to its low 32 bits to fit one word.
      words.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c.TextureId)));
      words.push_back(c.VtxOffset);
      words.push_back(c.IdxOffset);
      words.push_back(c.ElemCount);
    }
  }
  return words;
}

// The snapshot a chain with these settings sends after a second of a line.
CaseResult snapshot_of(const ChainSettings& settings, ChainSnapshot& snapshot) {
  CaseResult result;
  auto created = Chain::create(snapshot_rate_hz, 2);
  if (!created.ok()) {
    result.error = "the chain was not created";
    return result;
  }
  Chain chain = std::move(created).value();
  if (!chain.set_settings(settings).ok()) {
    result.error = "the chain refused the settings";
    return result;
  }
  // With the default 0.05 s lead this gives 48000 frames, which is 96000 interleaved floats, and
  // the first 2400 frames are silent.
  const std::vector<float> line = saw_line({.rate_hz = snapshot_rate_hz, .seconds = 1.0, .seed = 7});
  // The interleaved line is split into separate left and right buffers for the chain.
  std::vector<float> left(line.size() / 2);
  std::vector<float> right(line.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = line[2 * i];
    right[i] = line[2 * i + 1];
  }
  // The whole second goes through as one block, processed in place, so left and right end up
  // holding the output.
  chain.process_block(left.data(), right.data(), left.data(), right.data(), left.size());
  // Taken only after the block has run, so the snapshot reflects a chain that has processed the
  // line.
  snapshot = chain.snapshot();
  result.ok = true;
  return result;
}

// Each case builds its own chain and headless context, so no case depends on another case or on
// the order the cases run in.
CaseResult editor_view(const ChainSettings& settings, std::uint8_t module, bool advanced) {
  ChainSnapshot snapshot;
  CaseResult result = snapshot_of(settings, snapshot);
  if (!result.ok) return result;
  EditorState state;
  state.selected = module;
  state.advanced = advanced;
  apply_snapshot(state, snapshot);
  ui::testing::Headless ui;
  for (int f = 0; f < settle_frames; ++f) {
    ui.frame([&] {
      // Each frame draws from a fresh copy, so anything draw_editor does to the settings never
      // carries into the next frame.
      ChainSettings edited = settings;
      draw_editor(edited, state);
    });
  }
  // Reads the draw data left by the last of the settle frames.
  result.words = draw_words(*ImGui::GetDrawData());
  return result;
}

// Needs no chain and no ImGui context, only the curve's points. The bias is fixed at 20 dB, the
// same value the busy settings use.
CaseResult transfer_line(Curve curve, float drive_db) {
  GriskSettings settings;
  settings.curve = curve;
  settings.drive = drive_db;
  settings.bias = 20.0f;
  CaseResult result;
  // Each point appends x then y, so result.words has twice as many entries as there are points.
  for (const ImVec2& p : transfer_curve(settings, ImVec2(118.0f, 118.0f), 100.0f)) {
    append(result.words, p.x);
    append(result.words, p.y);
  }
  result.ok = true;
  return result;
}

}  // namespace

std::vector<Case> draw_cases() {
  constexpr std::array<const char*, 3> modules{"Helvane", "Grisk", "Tessik"};
  constexpr std::array<const char*, 4> curves{"soft", "hard", "fold", "tube"};
  std::vector<Case> cases;
  char key[8];
  for (int busy = 0; busy < 2; ++busy) {
    for (std::uint8_t m = 0; m < modules.size(); ++m) {
      for (const bool advanced : {false, true}) {
        // Keys count up across both loops: the 12 editor cases (2 × 3 × 2) become d00 to d11, and
        // the 12 transfer cases (4 × 3) become d12 to d23.
        std::snprintf(key, sizeof key, "d%02zu", cases.size());
        const ChainSettings settings = busy != 0 ? busy_settings() : ChainSettings{};
        cases.push_back({key,
                         std::string(modules[m]) + (advanced ? " ADVANCED" : " MAIN") +
                             (busy != 0 ? ", busy settings" : ", defaults"),
                         0, [settings, m, advanced] { return editor_view(settings, m, advanced); }});
      }
    }
  }
  for (std::size_t c = 0; c < curves.size(); ++c) {
    for (const float drive_db : {0.0f, 12.0f, 36.0f}) {
      std::snprintf(key, sizeof key, "d%02zu", cases.size());
      char name[64];
      std::snprintf(name, sizeof name, "transfer curve %s, drive %.0f dB", curves[c], drive_db);
      // The name comes from curves[c], while the curve that is drawn is the Curve with the value
      // c.
      cases.push_back({key, name, 0, [c, drive_db] { return transfer_line(static_cast<Curve>(c), drive_db); }});
    }
  }
  return cases;
}

}  // namespace vorlix::cross
