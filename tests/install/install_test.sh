#!/usr/bin/env bash
# Installs the built library into a scratch prefix and builds hosts against it as the README
# says: the C++ consumer and the C example host through the CMake package, then the C host (as
# C and as C++) and every program of the guide through plain pkg-config with a run path. None of
# them is given LD_LIBRARY_PATH, except the one host built without a run path. First it checks
# that the README's host and the guide's programs are the files they show.
set -euo pipefail
build=$1
source_dir=$(dirname "$(readlink -f "$0")")
root=$(readlink -f "$source_dir/../..")
examples=$root/examples
python3 "$source_dir/docs_match.py" README.md docs/guide.md --all examples/guide
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
unset LD_LIBRARY_PATH

cmake --install "$build" --prefix "$prefix" >/dev/null
pkgconfig_dir=$(ls -d "$prefix"/lib*/pkgconfig | head -n 1)
export PKG_CONFIG_PATH=$pkgconfig_dir

for project in "$source_dir/consumer" "$examples/host"; do
  name=$(basename "$project")
  cmake -S "$project" -B "$scratch/$name" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$scratch/$name" >/dev/null
done
"$scratch/consumer/consumer"
"$scratch/host/host" >/dev/null

flags=$(pkg-config --cflags --libs rip)
for flag in $flags; do
  case $flag in
    -I* | -L*) [[ $(readlink -f "${flag:2}") == "$prefix"/* ]] || { echo "install: $flag lies outside the prefix" >&2; exit 1; } ;;
  esac
done
run_path=-Wl,-rpath,$(pkg-config --variable=libdir rip)
cc -std=c11 -Wall -Wextra -Werror "$examples/host/host.c" $flags "$run_path" -o "$scratch/pc-host"
"$scratch/pc-host" >/dev/null
c++ -x c++ -std=c++20 -Wall -Wextra -Werror "$examples/host/host.c" $flags "$run_path" -o "$scratch/cxx-host"
"$scratch/cxx-host" >/dev/null
for program in "$examples"/guide/*.c; do
  name=$(basename "$program" .c)
  cc -std=c11 -Wall -Wextra -Werror "$program" $flags "$run_path" -o "$scratch/guide-$name"
  "$scratch/guide-$name" >/dev/null || { echo "install: the guide's $name failed" >&2; exit 1; }
done
cc -std=c11 "$examples/host/host.c" $flags -o "$scratch/bare-host"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir rip) "$scratch/bare-host" >/dev/null
echo "install: the package and plain pkg-config both work, for C++ and C hosts and the guide"
