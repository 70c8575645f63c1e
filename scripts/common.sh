# Shared by scripts/run, scripts/test and scripts/test-sanitized: the Debian
# packages the program needs, an incremental build (in build/ unless
# MORLENTA_BUILD_DIR names another folder) and the tests' PostgreSQL server.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MORLENTA_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config python3-html5lib
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-serialport-dev qt6-translations-l10n
  libsqlite3-dev libsodium-dev libzip-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils socat
  fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  dpkg-dev file
)
# The sanitizer build and the fuzz programs: clang with its runtime libraries (libFuzzer).
SANITIZER_PACKAGES=(clang libclang-rt-14-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# What `build` builds: the targets named here, or every target when none is
# named (scripts/run names the program alone, so a first start does not wait
# for the tests, benchmarks and fuzz programs).
BUILD_TARGETS=()

# Configures the build folder once (arguments go to that cmake run), then builds.
build() {
  # ccache shares objects between clones of the project on this machine:
  # paths are taken relative to the clone, so a fresh clone hits the cache.
  export CCACHE_BASEDIR="$ROOT"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLENTA_WERROR=ON "$@"
  fi
  local targets=()
  if [ ${#BUILD_TARGETS[@]} -gt 0 ]; then targets=(--target "${BUILD_TARGETS[@]}"); fi
  cmake --build "$BUILD" -j "$(nproc)" ${targets[@]+"${targets[@]}"}
}

# The PostgreSQL server the database tests run on: one already answering on
# the port is used as it is and left running; otherwise one is started here
# (data under /tmp) and stopped when the calling script ends.
start_test_server() {
  PGPORT="${MORLENTA_PG_PORT:-54329}"
  PGDIR="${MORLENTA_PG_DIR:-/tmp/morlenta-pg-$PGPORT}"
  PGBIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
  PG_STARTED=0
  if ! "$PGBIN/pg_isready" -q -h 127.0.0.1 -p "$PGPORT"; then
    if [ ! -f "$PGDIR/PG_VERSION" ]; then
      rm -rf "$PGDIR"
      mkdir -p "$PGDIR"
      [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$PGDIR"
      as_pg "$PGBIN/initdb" -D "$PGDIR" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    fi
    as_pg "$PGBIN/pg_ctl" -D "$PGDIR" -l "$PGDIR/server.log" -w -t 60 \
      -o "-p $PGPORT -k $PGDIR -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null
    PG_STARTED=1
  fi
  trap stop_test_server EXIT
  export MORLENTA_TEST_PG="postgresql://postgres@127.0.0.1:$PGPORT/postgres"
}

stop_test_server() {
  if [ "${PG_STARTED:-0}" -eq 1 ]; then as_pg "$PGBIN/pg_ctl" -D "$PGDIR" -m fast stop >/dev/null || true; fi
}

as_pg() {
  # The server refuses to run as root: use the postgres system user then.
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# The sanitizers' run-time settings; suppressions name faults of libraries
# outside the program only.
sanitizer_env() {
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1:suppressions=$ROOT/scripts/asan.supp"
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/scripts/ubsan.supp"
}
