#!/usr/bin/env bash
# Installs what the build needs, builds both targets in Release and installs the
# Linux plug-in into ~/.clap/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
sh scripts/fetch-imgui.sh build/_deps/imgui

jobs=$(nproc)
for preset in linux windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

if [ -f build/linux/plugins/vorlix/Vorlix.clap ]; then
  mkdir -p "$HOME/.clap"
  cp build/linux/plugins/vorlix/Vorlix.clap "$HOME/.clap/Vorlix.clap"
  echo "installed $HOME/.clap/Vorlix.clap"
fi
if [ -f build/windows/plugins/vorlix/Vorlix.clap ]; then
  echo "Windows plug-in: build/windows/plugins/vorlix/Vorlix.clap"
fi
