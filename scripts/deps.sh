# Installs the Debian packages the build needs, only those missing.
# Sourced by run.sh, test.sh and bench.sh.
ORVO_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  # the linker: several times faster than ld.bfd on the large test programs
  mold
  # the fuzz targets: clang with libFuzzer and its sanitizer runtimes
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n qt6-svg-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-liberation2
  # TrueType CJK faces for the text tools; fonttools reads the test fonts' outlines as the oracle
  fonts-wqy-microhei python3-fonttools
  libtiff-dev libtiff-tools liblcms2-dev liblcms2-utils libjpeg-dev libjpeg-turbo-progs
  imagemagick python3-pil ghostscript
  libgs-dev zlib1g-dev libbz2-dev
  cups-client
  # the crash report's functions and source lines: the debug information reader
  libdw-dev
  # scanner acquisition: the SANE library and its headers; scanimage is the tests' oracle
  libsane1 libsane-dev sane-utils
  # locale sources: the job-file tests compile de_DE.UTF-8 to run under a comma decimal
  locales
)

# How long to wait for another package manager (an automatic update, apt in
# another terminal) to let go of the package database, in seconds.
ORVO_APT_LOCK_TIMEOUT=${ORVO_APT_LOCK_TIMEOUT:-600}
# The locks apt and dpkg hold while they work, separated by spaces.
ORVO_APT_LOCK_FILES=${ORVO_APT_LOCK_FILES:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock}

# Prints the first of the locks some process holds; fails when none is held.
# dpkg and apt take POSIX record locks, which /proc/locks lists by inode, so
# this needs no root rights.
orvo_held_apt_lock() {
  local f inode
  for f in $ORVO_APT_LOCK_FILES; do
    [ -e "$f" ] || continue
    inode=$(stat -L -c %i "$f" 2>/dev/null) || continue
    if grep -qE "^[0-9]+: +(POSIX|OFDLCK|FLOCK) +[A-Z]+ +WRITE +[-0-9]+ +[0-9a-f]+:[0-9a-f]+:${inode} " /proc/locks 2>/dev/null; then
      echo "$f"
      return 0
    fi
  done
  return 1
}

# Waits up to ORVO_APT_LOCK_TIMEOUT seconds until no package manager holds
# its locks; fails with a message that says which lock and what to do.
orvo_wait_for_apt_locks() {
  local lock waited=0
  while lock=$(orvo_held_apt_lock); do
    if [ "$waited" -ge "$ORVO_APT_LOCK_TIMEOUT" ]; then
      echo "Another package manager still holds $lock after ${ORVO_APT_LOCK_TIMEOUT} s." >&2
      echo "Let it finish (or stop it), then run this again; ORVO_APT_LOCK_TIMEOUT sets the wait in seconds." >&2
      return 1
    fi
    if [ "$waited" -eq 0 ]; then
      echo "Waiting for another package manager to finish (it holds $lock)..." >&2
    fi
    sleep 2
    waited=$((waited + 2))
  done
  return 0
}

orvo_install_packages() {
  local missing=()
  for p in "${ORVO_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # apt-get update does not wait for the lists lock by itself; install
    # waits for the dpkg lock with DPkg::Lock::Timeout, and the loop covers
    # the moments between another manager's steps.
    orvo_wait_for_apt_locks || return 1
    if ! $sudo apt-get -o DPkg::Lock::Timeout="$ORVO_APT_LOCK_TIMEOUT" update -qq; then
      echo "apt-get update failed (see above); the packages were not installed: ${missing[*]}" >&2
      return 1
    fi
    orvo_wait_for_apt_locks || return 1
    if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout="$ORVO_APT_LOCK_TIMEOUT" \
        install -y -qq "${missing[@]}"; then
      echo "Installing ${missing[*]} failed (see above)." >&2
      return 1
    fi
  fi
}

orvo_jobs() {
  nproc 2>/dev/null || echo 2
}
