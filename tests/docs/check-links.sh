#!/usr/bin/env bash
# Fails on a relative link or image in README.md or docs/*.md whose file is
# missing, or whose #anchor names no heading of the page it points at, so
# that a moved file or a renamed section never leaves a reader at a dead end.
# Links with a scheme (https:, mailto:) are left to the reader.
# Usage: check-links.sh [PROJECT_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

# A page's text without fenced code blocks and code spans, where brackets
# and parentheses are code, not links.
prose() {
  awk '/^[[:space:]]*(```|~~~)/ { fenced = !fenced; next } !fenced' "$1" | sed 's/`[^`]*`//g'
}

# The targets of [text](target) and ![alt](target), and of <img src="...">,
# one a line, without a title in quotes.
targets() {
  prose "$1" | grep -oE '\]\([^)[:space:]]+([[:space:]]+"[^"]*")?\)' | sed -E 's/^\]\(([^)[:space:]]+).*/\1/' || true
  prose "$1" | grep -oE '<img[^>]*src="[^"]+"' | sed -E 's/.*src="([^"]+)"/\1/' || true
}

# The anchors GitHub gives a page's headings: lower case, punctuation but
# hyphens and underscores dropped, spaces as hyphens.
anchors() {
  prose "$1" | grep -E '^#{1,6} ' | sed -E 's/^#+ +//; s/ +#*$//' \
    | tr '[:upper:]' '[:lower:]' | sed -E 's/[^[:alnum:] _-]//g; s/ /-/g'
}

broken=0
pages=(README.md docs/*.md)
for page in "${pages[@]}"; do
  [ -f "$page" ] || continue
  while IFS= read -r target; do
    case "$target" in
      *://* | mailto:*) continue ;;
    esac
    path="${target%%#*}"
    anchor=""
    [ "$path" = "$target" ] || anchor="${target#*#}"
    path="${path//%20/ }"
    if [ -z "$path" ]; then
      resolved="$page"
    else
      resolved="$(dirname "$page")/$path"
    fi
    if [ ! -e "$resolved" ]; then
      echo "$page: broken link to $target (no $resolved)"
      broken=1
    elif [ -n "$anchor" ] && [[ "$resolved" == *.md ]] && ! anchors "$resolved" | grep -qxF -- "$anchor"; then
      echo "$page: broken link to $target (no heading #$anchor in $resolved)"
      broken=1
    fi
  done < <(targets "$page")
done

if [ "$broken" -ne 0 ]; then
  exit 1
fi
echo "Links in ${pages[*]}: every relative link and image resolves"
