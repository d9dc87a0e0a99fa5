# Sourced by the cross-build scripts: fetch BINARY_PACKAGE DIR unpacks the
# Debian source package that the installed BINARY_PACKAGE was built from into
# $work/DIR (the caller sets work).

# The source package and version that the installed binary package came from.
source_of() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }

# apt-get source of the installed version. Mirrors may list versions they do
# not serve (a security update listed but not downloadable) or no longer list
# the installed one: then the other listed versions of the same upstream
# release are tried, newest first.
fetch() {
  local package version dir="$2" v
  read -r package version <<<"$(source_of "$1")"
  local versions=("$version")
  while read -r v; do
    [ "$v" != "$version" ] && [ "${v%-*}" = "${version%-*}" ] && versions+=("$v")
  done < <(apt-cache showsrc --only-source "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -urV)
  for v in "${versions[@]}"; do
    rm -rf "$work/fetch" && mkdir -p "$work/fetch"
    if (cd "$work/fetch" && apt-get source --only-source -qq "$package=$v" >/dev/null 2>&1); then
      echo "   $package $v"
      mv "$(find "$work/fetch" -maxdepth 1 -mindepth 1 -type d | head -n1)" "$work/$dir"
      rm -rf "$work/fetch"
      return
    fi
  done
  echo "apt-get source $package: none of ${versions[*]} could be fetched" >&2
  exit 1
}
