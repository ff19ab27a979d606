#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES at the repository's root from the installed packages: for every work
# of others that the program embeds, is linked with or loads, its name, its version as built, what
# the program uses it for, the files of it that the program takes in, and its licence notice copied
# whole from the package's copyright file; then the full texts of the common licences that those
# notices refer to, copied whole as well. Run it after a change of what the program uses (the
# notices test, desktop/tests/notices_test.cpp, fails while a work the build takes in has no
# entry) and commit the file it writes; the build embeds that file, it never runs this script.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=THIRD-PARTY-NOTICES
RULE_WORK=$(printf '=%.0s' {1..80})
RULE_TEXT=$(printf -- '-%.0s' {1..80})

die() { echo "third-party-notices: $*" >&2; exit 1; }
deb_version() { dpkg-query -W -f='${Version}' "$1"; }
# The upstream version of a package's source, without Debian's repacking suffix (+dfsg, +ds).
upstream() { dpkg-query -W -f='${source:Upstream-Version}' "$1" | sed -E 's/\+(dfsg|ds)[0-9]*$//'; }
system_version() { echo "$(upstream "$1") (Debian package $1 $(deb_version "$1"))"; }

# A field of a work's header, wrapped at 80 columns; its continuation lines start with two blanks.
field() {  # name value
  printf '%s: %s\n' "$1" "$2" | fold -s -w 80 | sed -e 's/ *$//' -e '2,$s/^/  /'
}

# A text copied whole. Its lines must not be mistaken for the file's own rules.
copy() {  # file
  [[ -r $1 ]] || die "$1 is missing"
  if grep -qx -- "$RULE_WORK" "$1"; then die "$1 holds a line of the rule between entries"; fi
  cat "$1"
  [[ -z $(tail -c1 "$1") ]] || echo
}

licences_named=()
work() {  # name version used-for files package
  local copyright=/usr/share/doc/$5/copyright
  echo "$RULE_WORK"
  field "Work" "$1"
  field "Version" "$2"
  field "Used for" "$3"
  field "Files" "$4"
  field "Notice" "$copyright, whole"
  echo "$RULE_TEXT"
  copy "$copyright"
  echo
  local l
  for l in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$copyright" | sort -u); do
    licences_named+=("$(basename "$l")")
  done
}

# Every package read below, checked first: a version read inside a command substitution could not
# stop the script.
for p in wordnet-base fonts-dejavu-core fonts-dejavu-extra libimgui-dev libstb0 libgmp10 libmpfr6 libpcre2-8-0 \
         libicu72 libsdl2-2.0-0 libgl1 librsvg2-2 libcairo2 libfontconfig1 libglib2.0-0 libx11-6 libc6 libstdc++6 \
         libgcc-s1; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == "install ok installed" ]] ||
    die "package $p is not installed (scripts/install-deps.sh installs what the program needs)"
done

# Versions the embedded works state themselves.
imgui_version=$(sed -nE 's/^#define IMGUI_VERSION +"([^"]+)".*/\1/p' /usr/include/imgui/imgui.h)
[[ -n $imgui_version ]] || die "no IMGUI_VERSION in /usr/include/imgui/imgui.h"
stb_part() { sed -nE '1s#^(/\*|//) *([a-z_]+)(\.h)? - (v[0-9.]+) .*#\2 \4#p' "/usr/include/stb/$1.h"; }
for part in stb_image stb_truetype stb_rect_pack; do
  [[ -n $(stb_part "$part") ]] || die "no version on the first line of /usr/include/stb/$part.h"
done
wordnet_version=$(sed -nE '0,/WordNet [0-9.]+ Copyright/s/.*WordNet ([0-9.]+) Copyright.*/\1/p' /usr/share/wordnet/data.noun)
[[ -n $wordnet_version ]] || die "no version line in /usr/share/wordnet/data.noun"
command -v fc-query >/dev/null || die "fc-query (package fontconfig) reads the fonts' versions"
dejavu=/usr/share/fonts/truetype/dejavu
font_version() {  # the font's revision, a 16.16 fixed-point number, to two decimals
  local rev
  rev=$(fc-query -f '%{fontversion}' "$dejavu/$1")
  printf '%d.%02d' $((rev / 65536)) $(((rev % 65536 * 100 + 32768) / 65536))
}
fonts=(DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf DejaVuSerif.ttf DejaVuSerif-Italic.ttf DejaVuSerif-Bold.ttf)
font_versions=$(for f in "${fonts[@]}"; do font_version "$f"; echo; done | sort -u)
[[ $(wc -l <<<"$font_versions") == 1 ]] || die "the DejaVu faces are of different versions: $font_versions"

{
  cat <<EOF
THIRD-PARTY NOTICES

OLVENA Energy Systems embeds, is linked with or loads the works of others listed
below, each under its own licence. Each entry gives the work's name, its version
as the program was built with it, what the program uses it for, the files of it
that the program takes in (embedded, compiled in, linked or loaded at run time),
and the notice of its authors and of its Debian packagers, copied whole from the
copyright file of the Debian package the program was built with. The full texts
of the common licences that these notices refer to follow the entries.

EOF
  work "WordNet" "$wordnet_version (the database's own version line; Debian package wordnet-base $(deb_version wordnet-base))" \
    "The question reader's lexicon: a table of English lemmas, their parts of speech and the classes of meaning that can change a stated value, made at build time from the WordNet database's index.*, data.*, *.exc and cntlist.rev files and embedded in the program." \
    "wordnet_lexicon.bin" wordnet-base
  work "DejaVu fonts" "$font_versions (the faces' own revision; Debian packages fonts-dejavu-core $(deb_version fonts-dejavu-core), fonts-dejavu-extra $(deb_version fonts-dejavu-extra))" \
    "The window's typefaces and the figures' text: DejaVu Sans, Sans Bold, Sans Mono, Serif, Serif Italic and Serif Bold, embedded in the program. The notice of fonts-dejavu-extra is the same file as that of fonts-dejavu-core." \
    "$(IFS=,; echo "${fonts[*]}" | sed 's/,/, /g')" fonts-dejavu-core
  work "Dear ImGui" "$imgui_version (IMGUI_VERSION; Debian package libimgui-dev $(deb_version libimgui-dev))" \
    "The window's widgets, text layout and drawing, with its SDL2 and OpenGL 3 backends; the static library and the backends' sources are compiled into the program." \
    "libimgui.a, imgui_impl_sdl.cpp, imgui_impl_opengl3.cpp" libimgui-dev
  work "stb" "$(stb_part stb_image), $(stb_part stb_truetype), $(stb_part stb_rect_pack) (the headers' own version lines; Debian package libstb0 $(deb_version libstb0))" \
    "stb_image decodes the window icon's PNG image; stb_truetype and stb_rect_pack rasterise and pack the glyphs of Dear ImGui's font atlas." \
    "libstb.so.0" libstb0
  work "GMP" "$(system_version libgmp10)" \
    "Arbitrary-size integers and exact rationals of the engine's numbers." \
    "libgmp.so.10, libgmpxx.so.4" libgmp10
  work "GNU MPFR" "$(system_version libmpfr6)" \
    "Correctly rounded arbitrary-precision binary floating-point operations of the engine." \
    "libmpfr.so.6" libmpfr6
  work "PCRE2" "$(system_version libpcre2-8-0)" \
    "The regular expressions of the engine's pattern module." \
    "libpcre2-8.so.0" libpcre2-8-0
  work "ICU" "$(system_version libicu72)" \
    "Unicode character properties and full case mappings." \
    "libicuuc.so.72, libicui18n.so.72, libicudata.so.72" libicu72
  work "SDL2" "$(system_version libsdl2-2.0-0)" \
    "The application window, its events, keyboard and text input, its OpenGL context and the clipboard." \
    "libSDL2-2.0.so.0" libsdl2-2.0-0
  work "libglvnd (OpenGL)" "$(system_version libgl1)" \
    "OpenGL, through which the window is drawn." \
    "libGL.so.1" libgl1
  work "librsvg" "$(system_version librsvg2-2)" \
    "Renders the figures' SVG into images; loaded when the first figure is drawn." \
    "librsvg-2.so.2" librsvg2-2
  work "cairo" "$(system_version libcairo2)" \
    "The image surfaces the figures are rendered into; loaded with librsvg." \
    "libcairo.so.2" libcairo2
  work "Fontconfig" "$(system_version libfontconfig1)" \
    "The figures' private set of fonts, which holds only the embedded DejaVu faces; loaded with librsvg." \
    "libfontconfig.so.1" libfontconfig1
  work "GLib" "$(system_version libglib2.0-0)" \
    "The object, error and stream calls (GLib, GObject, GIO) through which librsvg is used; loaded with librsvg." \
    "libglib-2.0.so.0, libgobject-2.0.so.0, libgio-2.0.so.0" libglib2.0-0
  work "libX11" "$(system_version libx11-6)" \
    "Reads a large clipboard text under X11, through the Xlib that SDL2 has loaded." \
    "libX11.so.6" libx11-6
  work "GNU C Library" "$(system_version libc6)" \
    "The C library, the maths library and the dynamic loader the program runs on." \
    "libc.so.6, libm.so.6, libmvec.so.1, libdl.so.2, libpthread.so.0, librt.so.1, libresolv.so.2, ld-linux-x86-64.so.2" libc6
  work "GCC runtime libraries" "$(system_version libstdc++6); libgcc_s from the Debian package libgcc-s1 $(deb_version libgcc-s1), whose notice is the same file" \
    "The C++ standard library (libstdc++) and GCC's support library (libgcc_s, libgcc)." \
    "libstdc++.so.6, libgcc_s.so.1, libgcc.a" libstdc++6

  # A name that is another's link (GPL for GPL-3) is given with the text it names, once.
  mapfile -t licences < <(for l in "${licences_named[@]}"; do basename "$(readlink -f "/usr/share/common-licenses/$l")"; done | sort -u)
  for l in "${licences[@]}"; do
    file=/usr/share/common-licenses/$l
    aliases=$(for a in "${licences_named[@]}"; do
      if [[ $a != "$l" && $(readlink -f "/usr/share/common-licenses/$a") == "$(readlink -f "$file")" ]]; then echo "$a"; fi
    done | sort -u | paste -sd, - | sed 's/,/, /g')
    echo "$RULE_WORK"
    field "Licence text" "$l${aliases:+ (also named $aliases)}"
    field "From" "$file"
    echo "$RULE_TEXT"
    copy "$file"
    echo
  done
} >"$OUT.tmp"
mv "$OUT.tmp" "$OUT"
echo "wrote $OUT ($(wc -c <"$OUT") bytes)"
