# Sourced by tools/dev and the .ci steps: installs the Debian packages that are missing,
# with sudo unless already root.
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return
  # Before sudo asks for a password, so that the user knows what for.
  echo "Installing ${missing[*]}" >&2
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  # Another install may hold dpkg's lock for a while; wait for it.
  local lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${lock[@]}" update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" > /dev/null
}

# Lets need_packages install packages of other Debian architectures
# (package:architecture).
need_architectures() {
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  for architecture in "$@"; do
    [[ $architecture == "$(dpkg --print-architecture)" ]] && continue
    dpkg --print-foreign-architectures | grep -qx "$architecture" ||
      "${sudo[@]}" dpkg --add-architecture "$architecture"
  done
}
