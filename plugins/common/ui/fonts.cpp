// Views of the font files compiled into the editor.
#include "common/ui/fonts.h"

// These are declarations only: the arrays and their sizes are linked in at global scope, so these
// names must match their definitions exactly.
extern const unsigned char vorlix_font_regular[];
extern const std::size_t vorlix_font_regular_size;
extern const unsigned char vorlix_font_medium[];
extern const std::size_t vorlix_font_medium_size;
extern const unsigned char vorlix_font_symbols[];
extern const std::size_t vorlix_font_symbols_size;
extern const unsigned char vorlix_font_monospace[];
extern const std::size_t vorlix_font_monospace_size;

namespace vorlix::ui {

// Each span views the static bytes in place with nothing copied, so a returned span stays valid
// for the whole program.
std::span<const unsigned char> font_regular() { return {vorlix_font_regular, vorlix_font_regular_size}; }
std::span<const unsigned char> font_medium() { return {vorlix_font_medium, vorlix_font_medium_size}; }
std::span<const unsigned char> font_symbols() { return {vorlix_font_symbols, vorlix_font_symbols_size}; }
std::span<const unsigned char> font_monospace() { return {vorlix_font_monospace, vorlix_font_monospace_size}; }

}  // namespace vorlix::ui
