# shellcheck shell=bash
# Sourced by the scripts that need Debian packages.

# What the library needs, and what configuring and building any preset of the host does.
readonly LIBRARY_PACKAGES=(g++ cmake libboost-thread-dev libboost-filesystem-dev libfftw3-dev)
# shellcheck disable=SC2034
readonly BUILD_PACKAGES=("${LIBRARY_PACKAGES[@]}" ninja-build libgtest-dev libgmock-dev
  libbenchmark-dev libstb-dev locales)

# install_packages PACKAGE...
#
# Installs those that are missing, as root or through a sudo that asks for no password. Failing
# that, prints the command to run and fails. Without dpkg the packages are taken to be there.
install_packages() {
  command -v dpkg-query >/dev/null || return 0

  local package missing=()
  for package in "$@"; do
    dpkg-query --show --showformat='${db:Status-Status}\n' "$package" 2>/dev/null |
      grep -qx installed || missing+=("$package")
  done
  ((${#missing[@]})) || return 0

  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=300)
  if ((EUID != 0)); then
    if ! sudo --non-interactive true 2>/dev/null; then
      echo "Some packages are missing. Install them with:" >&2
      echo "  sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
      return 1
    fi
    apt=(sudo --non-interactive "${apt[@]}")
  fi
  echo "Installing ${missing[*]}"
  # One unreachable repository fails the update, though the others may have all that is needed.
  "${apt[@]}" update || true
  "${apt[@]}" install --yes --no-install-recommends "${missing[@]}"
}

# fetch_sources FOLDER PACKAGE...
#
# Unpacks Debian source packages as FOLDER/<package>-<version>. The source lists are private copies
# of the machine's binary ones, so this needs no privileges and changes nothing outside FOLDER.
fetch_sources() {
  local folder=$1 list
  shift
  mkdir -p "$folder"/apt/{sources,lists/partial,cache}
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.{list,sources}; do
    [[ -r $list ]] || continue
    sed -E '/^deb-src\s/d; s/^deb(\s)/deb-src\1/; s/^Types:.*/Types: deb-src/' "$list" \
      >"$folder/apt/sources/${list##*/}"
  done

  local apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$folder/apt/sources" -o Dir::State::Lists="$folder/apt/lists"
    -o Dir::Cache="$folder/apt/cache")
  # Repositories that carry no sources fail the update.
  "${apt[@]}" update || true
  (cd "$folder" && "${apt[@]}" source "$@")
}
