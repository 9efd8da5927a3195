# Installs the Debian packages the build needs, only those missing.
# Sourced by run.sh, test.sh and bench.sh.
ORVO_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-liberation2
  libtiff-dev libtiff-tools
  imagemagick python3-pil ghostscript
)

orvo_install_packages() {
  local missing=()
  for p in "${ORVO_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

orvo_jobs() {
  nproc 2>/dev/null || echo 2
}
