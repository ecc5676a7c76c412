#!/usr/bin/env bash
# Checks that every C++ source (.h, .cpp) is laid out as .clang-format says; lists the files
# that are not and fails. With --fix, formats them in place instead.
# In a git checkout the sources are the tracked files and the untracked ones git does not
# ignore; in a copy without git (an unpacked archive) they are the files found under the
# tree, build folders and hidden folders aside. Finding no source, or a formatter call that
# fails, fails the check: it never reports success for files it did not check.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "check-format: $formatter not found (Debian package clang-format)" >&2
  exit 1
fi
if [ ! -f .clang-format ]; then
  echo "check-format: no .clang-format in $(pwd)" >&2
  exit 1
fi

listed=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if ! listing=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp'); then
    echo "check-format: git could not list the sources in $(pwd)" >&2
    exit 1
  fi
  origin=""
else
  # Matches .gitignore's build*/, .cache/ and sample/ folders.
  if ! listing=$(find . \( -path './build*' -o -path './.*' -o -path './sample' \) -prune \
    -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | LC_ALL=C sort); then
    echo "check-format: could not list the sources under $(pwd)" >&2
    exit 1
  fi
  origin=" (not a git checkout: the files found under $(pwd))"
fi
[ -n "$listing" ] && mapfile -t listed <<<"$listing"
# A tracked file deleted from the working tree is no longer a source.
files=()
for file in "${listed[@]}"; do
  [ -f "$file" ] && files+=("$file")
done
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ sources found in $(pwd)" >&2
  exit 1
fi

if [ "${1:-}" = "--fix" ]; then
  # A style the formatter cannot read fails here once, before any file is touched.
  if ! "$formatter" --style=file "${files[0]}" >/dev/null; then
    echo "check-format: $formatter failed on ${files[0]}; no file changed" >&2
    exit 1
  fi
  if ! "$formatter" -i --style=file "${files[@]}"; then
    echo "check-format: $formatter failed; files may be left partly formatted" >&2
    exit 1
  fi
  echo "check-format: ${#files[@]} files formatted in place$origin"
  exit 0
fi

formatted=$(mktemp)
trap 'rm -f "$formatted"' EXIT
unformatted=()
for file in "${files[@]}"; do
  if ! "$formatter" --style=file "$file" >"$formatted"; then
    echo "check-format: $formatter failed on $file" >&2
    exit 1
  fi
  cmp -s "$formatted" "$file" || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: ${#unformatted[@]} file(s) not formatted (bash scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted$origin"
