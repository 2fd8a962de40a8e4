#!/bin/sh
# Fetches the Dear ImGui sources from Debian's source package into a folder
# (default build/_deps/imgui). It builds deb-src entries from the machine's own
# apt sources in a private state folder and touches nothing of the system's apt.
set -eu
dest=${1:-build/_deps/imgui}
[ -f "$dest/imgui.cpp" ] && exit 0
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/out"
for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/parts/$(basename "$f")"; done
[ -f /etc/apt/sources.list ] && sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$work/parts/from-sources-list.list"
for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" > "$work/parts/$(basename "$f")"; done
set -- -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/parts" -o Dir::State::Lists="$work/lists" \
       -o Dir::Cache="$work/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root
apt-get "$@" -qq update
(cd "$work/out" && apt-get "$@" -qq --download-only source imgui)
mkdir -p "$dest"
tar -xf "$(ls "$work"/out/imgui_*.orig.tar.* | head -n1)" -C "$dest" --strip-components=1
grep -q '#define IMGUI_VERSION  *"1.86"' "$dest/imgui.h" || echo "fetch-imgui: note: not ImGui 1.86" >&2
test -f "$dest/imgui.cpp"
