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
  # apt's own lines (debconf's notes among them) only when it fails.
  local log status=0
  log=$(mktemp)
  { "${sudo[@]}" apt-get "${lock[@]}" update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -qq \
      --no-install-recommends "${missing[@]}"; } > "$log" 2>&1 || status=$?
  ((status == 0)) || { cat "$log" >&2; echo "Installing ${missing[*]} failed" >&2; }
  rm -f "$log"
  return "$status"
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
