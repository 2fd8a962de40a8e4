// The C tables through which a host reaches an EditorHost: "clap.gui",
// "clap.timer-support" and "clap.posix-fd-support". Lookup maps the host's
// plug-in pointer to the plug-in's editor host (nullptr when it has none), so
// one static table serves every instance.
#pragma once

#include <string_view>

#include "framework/clap/ext/gui.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/host_support.h"

namespace vorlix::framework {

using EditorLookup = EditorHost* (*)(const clap_plugin* plugin) noexcept;

// Every function looks up the instance's editor host and forwards the call. With no editor host,
// the bool calls answer false and the void calls do nothing, so a plug-in without an editor
// refuses each request instead of failing. Lookup is a template argument, so the tables below are
// compile-time constants, one set per lookup function.
template <EditorLookup Lookup>
struct EditorExtensions {
  static bool is_api_supported(const clap_plugin* p, const char* api, bool floating) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->is_api_supported(api, floating);
  }
  static bool get_preferred_api(const clap_plugin* p, const char** api, bool* floating) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->get_preferred_api(api, floating);
  }
  static bool create(const clap_plugin* p, const char* api, bool floating) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->create(api, floating);
  }
  static void destroy(const clap_plugin* p) {
    if (EditorHost* e = Lookup(p)) e->destroy();
  }
  static bool set_scale(const clap_plugin* p, double scale) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->set_scale(scale);
  }
  // w and h are handed to the editor host untouched; with no editor host they are never written,
  // so the caller's values stand and the call answers false.
  static bool get_size(const clap_plugin* p, uint32_t* w, uint32_t* h) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->get_size(w, h);
  }
  static bool can_resize(const clap_plugin* p) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->can_resize();
  }
  static bool get_resize_hints(const clap_plugin* p, clap_gui_resize_hints* hints) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->get_resize_hints(hints);
  }
  static bool adjust_size(const clap_plugin* p, uint32_t* w, uint32_t* h) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->adjust_size(w, h);
  }
  static bool set_size(const clap_plugin* p, uint32_t w, uint32_t h) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->set_size(w, h);
  }
  static bool set_parent(const clap_plugin* p, const clap_window* window) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->set_parent(window);
  }
  static bool set_transient(const clap_plugin* p, const clap_window* window) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->set_transient(window);
  }
  static void suggest_title(const clap_plugin* p, const char* title) {
    if (EditorHost* e = Lookup(p)) e->suggest_title(title);
  }
  static bool show(const clap_plugin* p) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->show();
  }
  static bool hide(const clap_plugin* p) {
    EditorHost* e = Lookup(p);
    return e != nullptr && e->hide();
  }
  // Timer and descriptor calls can arrive only through the tables that editor_extension hands out,
  // and it hands them out only where editor_uses_host_loop holds.
  static void on_timer(const clap_plugin* p, clap_id id) {
    if (EditorHost* e = Lookup(p)) e->on_timer(id);
  }
  static void on_fd(const clap_plugin* p, int fd, clap_posix_fd_flags_t flags) {
    if (EditorHost* e = Lookup(p)) e->on_fd(fd, flags);
  }

  // This is positional aggregate initialisation, so the order must follow the field order of
  // clap_plugin_gui. A swapped signature fails to compile, but swapping two entries of the same
  // type, such as show and hide, compiles and routes the host's call to the wrong function.
  static constexpr clap_plugin_gui gui{&is_api_supported, &get_preferred_api, &create,     &destroy,
                                       &set_scale,        &get_size,          &can_resize, &get_resize_hints,
                                       &adjust_size,      &set_size,          &set_parent, &set_transient,
                                       &suggest_title,    &show,              &hide};
  static constexpr clap_plugin_timer_support timer{&on_timer};
  static constexpr clap_plugin_posix_fd_support fd{&on_fd};
};

// The table for extension id, or nullptr when the editor answers none by
// that id. The timer and file-descriptor tables are answered only where the
// host drives the editor through them (editor_uses_host_loop: Linux).
template <EditorLookup Lookup>
const void* editor_extension(std::string_view id) noexcept {
  // The comparison is by content, so any string spelling the id matches, not only this constant's
  // own storage.
  if (id == CLAP_EXT_GUI) return &EditorExtensions<Lookup>::gui;
  if constexpr (editor_uses_host_loop) {
    if (id == CLAP_EXT_TIMER_SUPPORT) return &EditorExtensions<Lookup>::timer;
    if (id == CLAP_EXT_POSIX_FD_SUPPORT) return &EditorExtensions<Lookup>::fd;
  }
  return nullptr;
}

template <EditorLookup Lookup>
const void* editor_extension(const char* id) noexcept {
  // Building a string_view from a null pointer is undefined, so a null id is answered with nullptr
  // before any comparison.
  return id != nullptr ? editor_extension<Lookup>(std::string_view(id)) : nullptr;
}

}  // namespace vorlix::framework
