// The library's one exported symbol.
#include "framework/plugin/entry.h"
#include "vorlix/descriptor.h"

using VorlixEntry = vorlix::framework::EntryGlue<&vorlix::strip_definition>;

// One declaration with extern "C" in front: in a braced extern "C" block the
// const would get internal linkage and silently not be exported.
extern "C" VORLIX_EXPORT const clap_plugin_entry clap_entry = {
    CLAP_VERSION, VorlixEntry::init, VorlixEntry::deinit, VorlixEntry::get_factory};
