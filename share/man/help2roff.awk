# Turns orvane-admin's --help text into its manual page, so the two never disagree.
# The help text's layout: "Usage:" line, "Commands:", then each command's synopsis at two
# spaces (continued at seven), its description at six; free paragraphs after a blank line.
# Variables: version, summary.

function roff(text) {
  gsub(/\\/, "\\e", text)
  gsub(/-/, "\\-", text)
  if (text ~ /^[.']/)
    text = "\\&" text
  return text
}

function synopsis(text,    word, rest) {
  word = text
  sub(/ .*/, "", word)
  rest = substr(text, length(word) + 1)
  return "\\fB" roff(word) "\\fR" roff(rest)
}

function flush_synopsis() {
  if (pending != "") {
    print (tagged ? ".TQ" : ".TP")
    print synopsis(pending)
    tagged = 1
    pending = ""
  }
}

BEGIN {
  print ".TH ORVANE\\-ADMIN 1 \"\" \"orvane\\-admin " version "\" \"User Commands\""
  print ".SH NAME"
  print "orvane\\-admin \\- " summary
  print ".SH SYNOPSIS"
  print ".B orvane\\-admin"
  print ".I command"
  print ".RI [ arguments ]"
  print ".br"
  print ".B orvane\\-admin \\-\\-help"
  section = ""
}

/^Usage:/ { next }

/^Commands:/ {
  print ".SH COMMANDS"
  section = "commands"
  next
}

/^$/ {
  flush_synopsis()
  if (section == "commands") {
    section = "notes"
    print ".SH NOTES"
  } else if (section == "notes" || section == "exit") {
    print ".PP"
  }
  next
}

section == "commands" && /^       / {
  line = $0
  sub(/^ +/, "", line)
  pending = pending " " line
  next
}

section == "commands" && /^  [^ ]/ {
  flush_synopsis()
  pending = substr($0, 3)
  next
}

section == "commands" && /^      [^ ]/ {
  flush_synopsis()
  tagged = 0
  line = $0
  sub(/^ +/, "", line)
  print roff(line)
  next
}

/^Exit status/ {
  print ".SH \"EXIT STATUS\""
  section = "exit"
}

{
  line = $0
  sub(/^ +/, "", line)
  print roff(line)
}

END {
  flush_synopsis()
  print ".SH ENVIRONMENT"
  print ".TP"
  print ".B ORVANE_REGISTRY"
  print "the machine\\-wide settings file (default /etc/vantora/registry.ini)"
  print ".TP"
  print ".B ORVANE_COMMON_APPDATA"
  print "the common application data folder: the embedded databases, the shadow settings and"
  print "the cipher key below \"Nextrel Software\" (default ~/.local/share/orvane)"
  print ".SH \"SEE ALSO\""
  print ".BR OrvaneManager (1)"
}
