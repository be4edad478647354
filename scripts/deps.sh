# Sourced by scripts/test and .ci/run: the Debian packages the build and the tests need, installed
# when missing.
VX_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libdeflate-dev libacl1-dev libpcre2-dev nlohmann-json3-dev
  acl zip unzip python3 python3-xlib
  qt6-base-dev libxcb1-dev qt6-image-formats-plugins libgif-dev fonts-dejavu-core xvfb xauth xdotool openbox
  librsvg2-dev
  # Bench-only (it comes with librsvg2-dev): cairo fills the shape benchmark's reference paths.
  libcairo2-dev
  libagg-dev
  libpugixml-dev
  # Test-only: a loop-mounted ext4 without birth times for the part journal's tests.
  e2fsprogs mount
  # Test-only: an independent reference for the drawing-context camera.
  libglm-dev
  # Test-only: real SVG files for the SVG gate's corpus test (about 30 MB).
  adwaita-icon-theme gnome-icon-theme-gartoon
  # Opened at run time from the FFmpeg6 folder the build makes beside each executable.
  libavutil57 libswscale6 libswresample4 libavcodec59 libavformat59 libavfilter8 libavdevice59 libsoundtouch1
)

# The fuzz run of .ci/run builds with clang and its libFuzzer runtime.
VX_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# The formatter, pinned: another version lays the same .clang-format out differently.
VX_FORMAT_PACKAGES=(clang-format-14)
VX_CLANG_FORMAT=clang-format-14

vx_install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 \
    --no-install-recommends "${missing[@]}"
}
