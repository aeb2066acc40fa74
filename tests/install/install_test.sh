#!/usr/bin/env bash
# Installs the built library into a scratch prefix and builds a host against it, once through
# the CMake package and once through pkg-config.
set -euo pipefail
build=$1
source_dir=$(dirname "$(readlink -f "$0")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$source_dir/consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
LD_LIBRARY_PATH="$scratch/prefix/lib:$scratch/prefix/lib64" "$scratch/consumer/consumer"

libdir=$(ls -d "$scratch/prefix"/lib*/pkgconfig | head -n 1)
flags=$(PKG_CONFIG_PATH="$libdir" pkg-config --define-prefix --cflags --libs rip)
c++ -std=c++20 "$source_dir/consumer/main.cpp" $flags -o "$scratch/pc-consumer"
LD_LIBRARY_PATH="$scratch/prefix/lib:$scratch/prefix/lib64" "$scratch/pc-consumer"
echo "install: the package and pkg-config both work"
