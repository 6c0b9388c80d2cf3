#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root, or with sudo available):
#   bash run.sh          install what is missing, build, convert the sample book
#   bash run.sh test     install what is missing, check formatting, build, run every test
#                        (plain, ASan/UBSan, and the threaded ones under ThreadSanitizer)
#   bash run.sh bench    install, build optimised, run the benchmarks (books, metafiles)
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-main}"

PACKAGES=(
  cmake g++ make pkg-config git fontconfig
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev
  libinih-dev libcli11-dev libuchardet-dev qt6-base-dev libgtest-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-arphic-uming fonts-arphic-ukai
  fonts-wqy-microhei fonts-wqy-zenhei fonts-urw-base35 fonts-hanazono
  fonts-symbola fonts-tibetan-machine fonts-ukij-uyghur fonts-sil-nuosusil fonts-noto-core
  fonts-noto-cjk libharfbuzz-subset0 fonts-lxgw-wenkai
  qpdf poppler-utils mupdf-tools python3 python3-fonttools libtiff-tools libtiff-dev
  xvfb xauth paps clang-format emf2svg librsvg2-bin libfaketime python3-numpy python3-pil
  libssl-dev libicu-dev python3-pikepdf libopencc-dev opencc libdeflate-dev libisal-dev
  qt6-pdf-dev qt6-tools-dev qt6-l10n-tools
)
# The other metafile converters bench/emf_bench.sh and tools/emf_compare.py set beside
# emf2pdf: installed for the benchmarks only.
BENCH_PACKAGES=(inkscape libreoffice-draw-nogui)

install_missing() {  # install_missing PACKAGE...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Each kind of build has a folder of its own (build: the programs; build-test: warnings as
# errors; build-asan, build-tsan: the sanitizers; build-release: the benchmarks), so that
# neither throws away what another compiled.
configure() {  # configure DIR [cmake options...]
  local dir="$1"; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
build() {  # build DIR [cmake options...]: everything the folder's options turn on
  configure "$@"
  cmake --build "$1" -j"$(nproc)"
}

# Without the shared corpus beside the repository the tests that read it (label "corpus")
# are skipped; say so where it is seen, not only in the tests' own output.
corpus_notice() {
  local corpus="${FOLIMER_CORPUS_DIR:-../shared/corpus}"
  [ -d "$corpus" ] || echo "CORPUS NOT RUN: no corpus at $corpus; the tests labelled corpus are skipped" \
    "(FOLIMER_REQUIRE_CORPUS=1 makes them fail)" >&2
}

install_missing "${PACKAGES[@]}"
case "$mode" in
  main)
    configure build
    cmake --build build -j"$(nproc)" --target folimer-cli
    mkdir -p ebook
    build/app/cli/folimer-cli --output-dir ebook samples/chinese-sample.txt
    build/app/cli/folimer-cli --english --output-dir ebook samples/english-sample.txt
    ls -l ebook
    ;;
  test)
    tools/format.sh --check
    corpus_notice
    build build-test -DFOLIMER_WERROR=ON
    (cd build-test && ctest --output-on-failure -j"$(nproc)")
    build build-asan -DFOLIMER_WERROR=ON -DFOLIMER_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       ctest --output-on-failure -j"$(nproc)")
    # ThreadSanitizer: only the tests labelled "threaded" (tests/CMakeLists.txt), which run
    # threads of their own. The window's tests stay out: Qt is not built with
    # -fsanitize=thread, so its own thread pool shows up as races.
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DFOLIMER_WERROR=ON -DFOLIMER_TSAN=ON \
      -DFOLIMER_GUI=OFF >/dev/null
    cmake --build build-tsan -j"$(nproc)" --target vellary_tests
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/../tools/tsan.supp" \
       ctest --output-on-failure -j"$(nproc)" -L threaded)
    ;;
  bench)
    install_missing "${BENCH_PACKAGES[@]}"
    build build-release -DCMAKE_BUILD_TYPE=Release
    bench/run_bench.sh build-release
    bench/emf_bench.sh build-release
    bench/pictures_bench.sh build-release
    ;;
  *)
    echo "usage: bash run.sh [main|test|bench]" >&2
    exit 2
    ;;
esac
