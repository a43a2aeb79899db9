#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless: once under
# AddressSanitizer + UndefinedBehaviorSanitizer and once under ThreadSanitizer, each inside Xvfb
# with Mesa's software OpenGL. Exits non-zero when anything fails.
#
#   bash scripts/test.sh          the whole suite (what CI runs)
#   bash scripts/test.sh --quick  for daily work: the ASan + UBSan pass only, without the tests
#                                 that need a display (labels "gl" and "e2e"), and no Xvfb
set -euo pipefail
quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "usage: bash scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "$(id -u)" -eq 0 ]; then
  scripts/setup.sh
fi

jobs=$(nproc)
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1"

status=0
bash scripts/check_layers.sh || status=1
# Every test folder (tests/CMakeLists.txt lists them) under ASan + UBSan; the ThreadSanitizer pass
# builds only the folders with threads or X/GL/sound code: the catalogue, world-generation, asset
# and tool tests run on one thread and gain nothing from it.
threaded_dirs="ui;audio;net;render;e2e;server"
variants=("asan:address,undefined:all" "tsan:thread:$threaded_dirs")
$quick && variants=("asan:address,undefined:all")
for variant in "${variants[@]}"; do
  IFS=: read -r name sanitize dirs <<< "$variant"
  build="build/test-$name"
  mkdir -p build
  echo "=== $name: configure and build ($sanitize)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVEN_SANITIZE="$sanitize" -DZVEN_TESTS=ON -DZVEN_WERROR=ON -DZVEN_TEST_DIRS="$dirs" > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
  cmake --build "$build" -j "$jobs"
  echo "=== $name: tests"
  if $quick; then
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 -LE 'gl|e2e' || status=1
  elif ! xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300; then
    status=1
  fi
done
exit $status
