#!/usr/bin/env bash
# Installs the built library into a scratch prefix and builds hosts against it: the C++ consumer
# and the C example host through the CMake package, and the C host again through plain
# pkg-config, as a host's own Makefile would call it.
set -euo pipefail
build=$1
source_dir=$(dirname "$(readlink -f "$0")")
examples=$(readlink -f "$source_dir/../../examples")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
pkgconfig_dir=$(ls -d "$prefix"/lib*/pkgconfig | head -n 1)
export LD_LIBRARY_PATH="$(dirname "$pkgconfig_dir")"

for project in "$source_dir/consumer" "$examples/host"; do
  name=$(basename "$project")
  cmake -S "$project" -B "$scratch/$name" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$scratch/$name" >/dev/null
done
"$scratch/consumer/consumer"
"$scratch/host/host" >/dev/null

flags=$(PKG_CONFIG_PATH="$pkgconfig_dir" pkg-config --cflags --libs rip)
for flag in $flags; do
  case $flag in
    -I* | -L*) [[ $(readlink -f "${flag:2}") == "$prefix"/* ]] || { echo "install: $flag lies outside the prefix" >&2; exit 1; } ;;
  esac
done
cc -std=c11 -Wall -Wextra -Werror "$examples/host/host.c" $flags -o "$scratch/pc-host"
"$scratch/pc-host" >/dev/null
echo "install: the package and plain pkg-config both work, for C++ and C hosts"
