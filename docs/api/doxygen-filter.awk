# Reads a header as the project writes it and hands Doxygen the same text with its
# comments marked as documentation, so the headers stay in the house style:
# - the opening comment of the file describes the file;
# - "// ===== Name =====" and "// --- Name ---" headings inside a class open a member
#   group of that name, closed at the next heading or at the end of the class;
# - a comment block directly above a declaration documents it; one followed by a blank
#   line is a section note and stays a plain comment;
# - "code;  // text" documents the code on its left;
# - the module's class (T<file name>, e.g. TM2dQueryer in M2dQueryer.h) without a comment
#   of its own is described by the file's opening comment, which is written for it.
# Every input line gives exactly one output line, so warnings name the right line.
function flush_block(as_doc,   i) {
  for (i = 1; i <= nblock; i++) {
    if (as_doc) sub(/^[ \t]*\/\//, "&/", block[i])
    print block[i]
  }
  nblock = 0
}
function trailing_doc(line,   pos, before, probe) {
  if (line ~ /^[ \t]*#/) return line  # preprocessor lines document nothing
  pos = index(line, "//")
  if (pos == 0) return line
  before = substr(line, 1, pos - 1)
  if (before ~ /^[ \t]*$/) return line
  probe = before
  if (gsub(/"/, "", probe) % 2 == 1) return line  # inside a string literal
  if (substr(line, pos, 3) == "///") return line
  return before "///<" substr(line, pos + 2)
}
BEGIN { top = 1; nblock = 0; group_open = 0; in_class = 0 }
{
  line = $0
  if (stem == "") {
    stem = FILENAME
    sub(/^.*\//, "", stem)
    sub(/\.h$/, "", stem)
  }
  if (top) {
    if (line ~ /^[ \t]*\/\//) {
      sub(/^[ \t]*\/\/ ?/, "", line)
      head[++nhead] = line
      next
    }
    top = 0
    for (i = 1; i <= nhead; i++) {
      text = head[i]
      gsub(/\*\//, "* /", text)
      print (i == 1 ? "/** " : "    ") text (i == nhead ? " @file */" : "")
    }
  }
  if (in_class && line ~ /^[ \t]*\/\/ *(=====|---) .* (=====|---) *$/) {
    flush_block(0)
    name = line
    sub(/^[ \t]*\/\/ *(=====|---) /, "", name)
    sub(/ (=====|---) *$/, "", name)
    print (group_open ? "/** @} */ " : "") "/** @name " name " */ /** @{ */"
    group_open = 1
    next
  }
  if (line ~ /^[ \t]*\/\//) {
    if (line ~ /^[ \t]*\/\/ *-+ *$/) { flush_block(0); print ""; next }
    block[++nblock] = line
    next
  }
  if (line ~ /^[ \t]*$/) { flush_block(0); print line; next }
  if (line ~ /^(class|struct) [A-Za-z_0-9]+[^;]*$/) {
    in_class = 1
    if (nblock == 0 && nhead > 0) {
      cls = line
      sub(/^(class|struct) /, "", cls)
      sub(/[^A-Za-z_0-9].*$/, "", cls)
      if (cls == "T" stem) line = "/** @copydoc " stem ".h */ " line
    }
  }
  flush_block(1)
  if (line ~ /^};/) {
    if (group_open) line = "/** @} */ " line
    group_open = 0
    in_class = 0
  }
  print trailing_doc(line)
}
END {
  if (top) for (i = 1; i <= nhead; i++) print "// " head[i]
  flush_block(0)
  if (group_open) print "/** @} */"
}
