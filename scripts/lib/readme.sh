# Sourced by the checks that run the README's commands as written.
#   readme_block FILE AFTER HOLDING   the first block of shell commands (```sh) of FILE, after the first
#     line that begins with AFTER, that holds the text HOLDING: its lines without the indentation of
#     its fence (the blocks of a numbered step are indented); nothing when there is none

readme_block() {
  awk -v after="$2" -v holding="$3" '
    !seen && index($0, after) == 1 { seen = 1; next }
    seen && !inside && match($0, /^ *```sh$/) { inside = 1; indent = RLENGTH - 5; block = ""; next }
    inside && /^ *```$/ { inside = 0; if (index(block, holding)) { printf "%s", block; exit } next }
    inside { block = block substr($0, indent + 1) "\n" }
  ' "$1"
}
