#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a staging folder (DESTDIR, prefix /usr) and checks the installation as a user
# of the package meets it: every program with its manual and its bash, zsh and fish completions (and
# not the benchmark, a developer's tool), the demo world and its textures, the copyright file and the
# changelog, the desktop entry, its icon and the AppStream metainfo (validated), and the installed
# programs run from
# there on the installed data: orb-render renders the installed world, orb-mkworld builds the demo
# world from the installed textures, orb runs headless on the installed world (as the desktop entry
# starts it, its log in $XDG_STATE_HOME/orb; and with --world and --dir) and leaves.
# Usage: check_install.sh BUILD_DIR STAGE_DIR   (STAGE_DIR is emptied first)
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$2
rm -rf "$stage"
mkdir -p "$stage"
stage=$(cd "$stage" && pwd)
fail() {
    echo "FAIL: $*"
    exit 1
}

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage/install.log" || {
    cat "$stage/install.log"
    fail "cmake --install"
}
root=$stage/usr
# The AppStream id (ORB_APP_ID) names the desktop entry.
id=$(basename "$(ls "$root"/share/applications/*.desktop)" .desktop)
for p in orb orb-render orb-world orb-mkworld orb-bmp; do
    [ -x "$root/bin/$p" ] || fail "bin/$p is not installed"
    [ -s "$root/share/man/man1/$p.1.gz" ] || fail "the manual of $p is not installed"
    [ -s "$root/share/bash-completion/completions/$p" ] || fail "the bash completion of $p is not installed"
    [ -s "$root/share/zsh/vendor-completions/_$p" ] || fail "the zsh completion of $p is not installed"
    [ -s "$root/share/fish/vendor_completions.d/$p.fish" ] || fail "the fish completion of $p is not installed"
done
[ ! -e "$root/bin/orb-bench" ] || fail "orb-bench is installed by default"
[ -s "$root/share/doc/orb/copyright" ] || fail "share/doc/orb/copyright is not installed"
zcat "$root/share/doc/orb/changelog.gz" | sed -n 1p | grep -q "^orb ($(cd "$build" && ./orb --version | cut -d' ' -f2)) " ||
    fail "share/doc/orb/changelog.gz does not start with this version"
[ -s "$root/share/orb/SWORLD1.DAT" ] || fail "share/orb/SWORLD1.DAT is not installed"
ls "$root/share/orb/textures/"*.bmp >/dev/null || fail "share/orb/textures/ holds no textures"
[ -s "$root/share/icons/hicolor/256x256/apps/$id.png" ] || fail "the icon is not installed"
desktop-file-validate "$root/share/applications/$id.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --pedantic --no-net "$root/share/metainfo/$id.metainfo.xml" >"$stage/appstream.log" || {
    cat "$stage/appstream.log"
    fail "the AppStream metainfo does not validate"
}

# The installed programs, started in a folder of their own, on the installed data.
work=$stage/work
mkdir "$work"
cd "$work"
"$root/bin/orb-render" --world "$root/share/orb/SWORLD1.DAT" -o frame.png >render.log ||
    fail "the installed orb-render failed: $(cat render.log)"
grep -q "^orb-render: wrote frame.png (640 x 480, view 0)$" render.log || fail "orb-render said: $(cat render.log)"
[ -s frame.png ] || fail "orb-render wrote no frame.png"
"$root/bin/orb-mkworld" -o world.dat >mkworld.log || fail "the installed orb-mkworld failed: $(cat mkworld.log)"
grep -q "demo world from $root/share/orb/textures:" mkworld.log ||
    fail "orb-mkworld did not take the installed textures: $(cat mkworld.log)"
cmp -s world.dat "$root/share/orb/SWORLD1.DAT" || fail "the world built from the installed textures differs"
# Started as the desktop entry starts it, in a folder without a world: the installed world, and the
# log in the per-user state folder.
mkdir desktop
(cd desktop && XDG_STATE_HOME="$stage/state" "$root/bin/orb" --headless --keys Esc,Y) >orb.log 2>&1 ||
    fail "the installed orb failed: $(cat orb.log)"
[ -s "$stage/state/orb/SWORLD1.LOG" ] || fail "the installed orb wrote no log to \$XDG_STATE_HOME/orb: $(cat orb.log)"
[ ! -e desktop/SWORLD1.LOG ] || fail "the installed orb wrote its log into the current directory"
# Told where the world and its folder are.
mkdir run
"$root/bin/orb" --world "$root/share/orb/SWORLD1.DAT" --dir run --headless --keys Esc,Y >orb.log 2>&1 ||
    fail "the installed orb --world --dir failed: $(cat orb.log)"
[ -s run/SWORLD1.LOG ] || fail "orb --dir run wrote no run/SWORLD1.LOG"
echo "installation in $stage: all checks passed"
