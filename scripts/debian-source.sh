# Fetches files of Debian source packages through a temporary deb-src list
# that names the mirror of this machine's own apt configuration, each checked
# against its pinned SHA-256. Sourced by the scripts that need sources Debian
# does not ship as binary packages for the target.

# The Debian mirror that the machine's apt configuration names.
debian_mirror() {
    local mirror
    mirror=$( (grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}';
               grep -h -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
                   awk '{for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; break}}') |
             grep -v -e security -e '\.gpg' | grep -E '/debian/?$' | head -n 1) || true
    if [ -z "$mirror" ]; then
        echo "no Debian mirror found in the apt configuration" >&2
        return 1
    fi
    echo "${mirror%/}"
}

# fetch_debian_source SUITE PACKAGE=VERSION DEST SHA256 FILE [SHA256 FILE...]
# Downloads the named files of the source package into DEST. Only the files
# named are fetched (a mirror may keep an older package's tarball alone).
fetch_debian_source() {
    local suite=$1 package=$2 dest=$3
    shift 3
    local work mirror
    work=$(mktemp -d)
    mirror=$(debian_mirror)
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$dest"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
        > "$work/sources.list"
    local apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
                    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
                    -o APT::Sandbox::User=root)
    apt-get "${apt_opts[@]}" update -qq
    local uris
    uris=$(cd "$work" && apt-get "${apt_opts[@]}" source --print-uris -qq "$package")
    while [ $# -gt 0 ]; do
        local sum=$1 file=$2 uri
        shift 2
        uri=$(awk -v f="$file" '$2 == f {gsub("\047", "", $1); print $1}' <<<"$uris")
        if [ -z "$uri" ]; then
            echo "$package has no file $file in $suite" >&2
            rm -rf "$work"
            return 1
        fi
        /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file "$uri" "$dest/$file" \
            "SHA256:$sum" >/dev/null
    done
    rm -rf "$work"
}
