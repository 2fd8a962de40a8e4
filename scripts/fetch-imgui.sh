#!/bin/sh
# Fetches the Dear ImGui sources from Debian's source package into a folder
# (default build/_deps/imgui); see fetch-source.sh.
set -eu
dest=${1:-build/_deps/imgui}
sh "$(dirname "$0")/fetch-source.sh" imgui "$dest" imgui.cpp
grep -q '#define IMGUI_VERSION  *"1.86"' "$dest/imgui.h" || echo "fetch-imgui: note: not ImGui 1.86" >&2
