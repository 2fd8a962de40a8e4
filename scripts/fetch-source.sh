#!/bin/sh
# Fetches the upstream sources of a Debian source package (its .orig tarball)
# into a folder: fetch-source.sh PACKAGE DEST FILE, where FILE is a path under
# DEST that the sources hold; it is left alone when FILE is already there. It
# builds deb-src entries from the machine's own apt sources in a private state
# folder and touches nothing of the system's apt.
set -eu
[ $# -eq 3 ] || { echo "usage: fetch-source.sh PACKAGE DEST FILE" >&2; exit 2; }
package=$1 dest=$2 file=$3
[ -f "$dest/$file" ] && exit 0
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/out"
for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/parts/$(basename "$f")"; done
[ -f /etc/apt/sources.list ] && sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$work/parts/from-sources-list.list"
for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" > "$work/parts/$(basename "$f")"; done
set -- -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/parts" -o Dir::State::Lists="$work/lists" \
       -o Dir::Cache="$work/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root
apt-get "$@" -qq update
(cd "$work/out" && apt-get "$@" -qq --download-only source "$package")
mkdir -p "$dest"
tar -xf "$(ls "$work/out/${package}_"*.orig.tar.* | head -n1)" -C "$dest" --strip-components=1
test -f "$dest/$file"
