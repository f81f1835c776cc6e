#!/usr/bin/env bash
# Builds the API reference into build/docs/html (installing doxygen first when it is
# missing), then lists the public operations and types that have no comment.
# Usage: scripts/docs.sh [--all]   (--all prints every undocumented item, not only the counts)
# Fails when a module that is kept fully documented has an undocumented item.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh docs

# Modules whose every public operation has a comment; the script holds them to it.
documented=(CrossLibrary/Libraries/Math2dLib/M2dSvgWriter.h tools/crossgeom/CrossGeom.h)

out=build/docs
rm -rf "$out"
mkdir -p "$out"
CROSS_DOCS_OUT="$out" doxygen docs/Doxyfile

log="$out/warnings.log"
sed -i "s|^$PWD/||" "$log"
grep -E "is not documented" "$log" > "$out/undocumented.txt" || true
grep -vE "is not documented" "$log" > "$out/other-warnings.txt" || true
total=$(wc -l < "$out/undocumented.txt")
operations=$(grep -c "(function) of" "$out/undocumented.txt" || true)

echo "== undocumented public items (operations, types, constants), by header =="
if ((total)); then
  cut -d: -f1 "$out/undocumented.txt" | sort | uniq -c | sort -rn
fi
echo "total: $total, of them operations: $operations (list: $out/undocumented.txt)"
if [[ "${1:-}" == --all ]]; then cat "$out/undocumented.txt"; fi
others=$(wc -l < "$out/other-warnings.txt")
if ((others)); then
  echo "== other warnings: $others =="
  cat "$out/other-warnings.txt"
fi

status=0
for header in "${documented[@]}"; do
  if grep -q "^$header:" "$out/undocumented.txt"; then
    echo "undocumented items in $header, which is kept fully documented:"
    grep "^$header:" "$out/undocumented.txt"
    status=1
  fi
done
echo "reference: $out/html/index.html"
exit $status
