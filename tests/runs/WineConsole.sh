#!/usr/bin/env bash
# The Windows program at a console: under Wine a tmux pane is a real Windows
# console, so keys are typed into it and the pane is read back.
# Usage: WineConsole.sh CASE PROGRAM WINE VERSION, CASE being one of the
# functions named case_CASE below; WineConsole.sh --list prints their names,
# one a line, and CMake makes a test of each.
set -euo pipefail

# Starts a run, ending any earlier one. With susp undefined the pane's
# terminal hands Ctrl-Z to the console instead of stopping the program.
start() {
  tmux -L "$socket" kill-session -t run 2>/dev/null || true
  rm -f "$dir/status"
  tmux -L "$socket" new-session -d -s run -x 100 -y 50 \
    "cd '$dir' && stty susp undef && $*; echo \$? >status; sleep 600"
}
# Prints the words that start Wine as on a Japanese Windows, whose ANSI and
# OEM code pages are 932; the locale is made in the scratch folder.
japanese_wine() {
  if [ ! -d "$dir/locale" ]; then
    mkdir "$dir/locale"
    localedef -i ja_JP -f UTF-8 "$dir/locale/ja_JP.UTF-8" ||
      fail "no Japanese locale could be made"
  fi
  echo "LOCPATH='$dir/locale' LC_ALL=ja_JP.UTF-8 $wine"
}
# The same as on a Chinese Windows, whose ANSI code page is 936.
chinese_wine() {
  if [ ! -d "$dir/locale-zh" ]; then
    mkdir "$dir/locale-zh"
    localedef -i zh_CN -f UTF-8 "$dir/locale-zh/zh_CN.UTF-8" ||
      fail "no Chinese locale could be made"
  fi
  echo "LOCPATH='$dir/locale-zh' LC_ALL=zh_CN.UTF-8 $wine"
}
keys() { tmux -L "$socket" send-keys -t run "$@"; }
type_line() { keys -l "$1" && keys Enter; }
pane() { tmux -L "$socket" capture-pane -p -t run; }
fail() {
  echo "$1; the pane holds:"
  pane
  exit 1
}
# How long a wait lasts: a loaded Wine can take most of a minute to draw its
# console's first line, and the case's time limit (CTest's) is longer still.
wait_limit=100

# Returns 0 once a pane line matches $2 whole, as grep's $1 (-F or -E) reads
# it; 1 after wait_limit seconds, or once the program has ended without it.
expect_pane_line() {
  local deadline=$((SECONDS + wait_limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if pane | grep -qx "$1" -- "$2"; then return 0; fi
    if [ -e "$dir/status" ]; then
      sleep 0.5  # The console may still be drawing.
      if pane | grep -qx "$1" -- "$2"; then return 0; fi
      break
    fi
    sleep 0.1
  done
  return 1
}
# Waits for a pane line that is exactly $1.
expect_line() {
  expect_pane_line -F "$1" || fail "never shown: '$1'"
}
# Waits as expect_line does for the output that was redirected to out.txt to
# hold $1.
expect_output() {
  local deadline=$((SECONDS + wait_limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    local ended=no
    if [ -e "$dir/status" ]; then ended=yes; fi
    if grep -qF -- "$1" "$dir/out.txt" 2>/dev/null; then return 0; fi
    if [ $ended = yes ]; then break; fi
    sleep 0.1
  done
  fail "never written: '$1'; out.txt holds: $(cat "$dir/out.txt" 2>/dev/null)"
}
# Waits for a pane line that matches the extended regular expression $1.
expect_line_matching() {
  expect_pane_line -E "$1" || fail "never shown: a line matching '$1'"
}
expect_no_line() {
  if pane | grep -qxF -- "$1"; then fail "shown: '$1'"; fi
}
expect_exit_zero() {
  local deadline=$((SECONDS + wait_limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -e "$dir/status" ]; then
      [ "$(cat "$dir/status")" = 0 ] || fail "exit status $(cat "$dir/status")"
      sleep 0.5  # The last lines may still be drawn.
      return 0
    fi
    sleep 0.1
  done
  fail "still running"
}

# Typed Latin and Japanese names open, and the cards show as characters;
# the byte order mark is not drawn (the pane shows it inside a line).
case_TypedNamesOpenAndCardsShowAsCharacters() {
  start "$wine" quorvane.exe
  expect_line "$banner"
  type_line "Jötun.txt"
  expect_line "Æther Spark"
  expect_line "Jötun Brute"
  type_line "炎の竜.txt"
  expect_line "氷の巨人"
  expect_line "indexp: 氷の巨人  index: 氷の巨人"
  type_line q
  expect_exit_zero
}

# Names read from a file still open, and the cards of a UTF-8 and an ANSI
# deck show as characters at the console.
case_RedirectedInputShowsCardsAsCharacters() {
  printf 'Jötun.txt\nansi.txt\n' >"$dir/names.txt"
  start "$wine" quorvane.exe "<names.txt"
  expect_line "Æther Spark"
  expect_line "Jötun Brute"
  expect_line "indexp: Frêne Sentinel  index: Frêne Sentinel"
  expect_exit_zero
}

# In a line of UTF-8 and ANSI bytes each card shows as its characters, and
# a byte order mark beside ANSI bytes is not drawn either.
case_MixedLineShowsEachCharacterAsItsOwn() {
  start "$wine" quorvane.exe
  expect_line "$banner"
  type_line "mixed.txt bomansi.txt"
  expect_line "Jötun Frêne"
  expect_line "indexp: Alpha Frêne  index: Alpha Frêne"
  type_line q
  expect_exit_zero
}

# Ctrl-Z then Enter ends the input: at the first prompt, with no "Press
# Enter" that nothing can answer, and in the wait for "q".
case_CtrlZEndsTheInput() {
  start "$wine" quorvane.exe
  expect_line "$banner"
  keys C-z Enter
  expect_line "  --Deck not found"
  expect_exit_zero
  expect_no_line "Press Enter to close."
  start "$wine" quorvane.exe
  expect_line "$banner"
  type_line "Jötun.txt"
  type_line "炎の竜.txt"
  expect_line "indexp: 氷の巨人  index: 氷の巨人"
  keys C-z Enter
  expect_exit_zero
}

# cmd pipes its own output in the console's code page (437: ö is 0x94).
case_NamePipedFromCmdOpens() {
  start "$wine" cmd /c "'echo Jötun.txt| quorvane.exe'"
  expect_line "Jötun Brute"
  expect_line "Urza's deck:   --Deck not found"
  expect_exit_zero
}

# After chcp, cmd pipes in the new code page: in 852, C-caron is 0xAC and
# e-caron 0xD8, which neither the ANSI nor the OEM code page reads so.
case_NamePipedAfterChcpOpens() {
  start "$wine" cmd /c "'chcp 852 >nul & echo Čaroděj.txt| quorvane.exe'"
  expect_line "Jarl Grímr"
  expect_line "Urza's deck:   --Deck not found"
  expect_exit_zero
}

# On a Japanese Windows a UTF-8 line shows as UTF-8 and any other line
# whole in code page 932, the byte order mark undrawn either way.
case_Cp932ShowsEachLineWhole() {
  start "$(japanese_wine)" quorvane.exe
  expect_line "$banner"
  type_line "炎の竜.txt mixed932.txt"
  expect_line "氷の巨人"
  expect_line "indexp: 氷の巨人  index: 氷の巨人"
  expect_line "Jﾃｶtun 氷の巨人"
  expect_line "indexp: Jﾃｶtun 氷の巨人  index: Jﾃｶtun 氷の巨人"
  type_line q
  expect_exit_zero
}

# The cut keeps a Shift-JIS card's characters whole, where a UTF-8 card
# of the same text is cut between two of its own.
case_Cp932CutKeepsCharactersWhole() {
  start "$(japanese_wine)" quorvane.exe
  expect_line "$banner"
  type_line "long.txt longutf8.txt"
  expect_line "炎の竜と氷の狼の長い名前のカードです十"
  expect_line "氷の巨人"
  expect_line "炎の竜と氷の狼の長い名前の"
  expect_line "indexp: 炎の竜と氷の狼の長い名前の  index: 炎の竜と氷の狼の長い名前の"
  type_line q
  expect_exit_zero
}

# A card that a NUL ends after a lead byte shows that byte as at most one
# dot, and it takes neither the line break nor a space.
case_Cp932LeadByteEndingACardTakesNothing() {
  start "$(japanese_wine)" quorvane.exe
  expect_line "$banner"
  type_line "leadnul.txt leadnul.txt"
  cut_card="氷の巨人・?"
  expect_line_matching "$cut_card"
  expect_line "WARNING: Deck size less than 40 cards"
  expect_line_matching "indexp: $cut_card  index: $cut_card"
  type_line q
  expect_exit_zero
}

case_Cp936CutKeepsCharactersWhole() {
  start "$(chinese_wine)" quorvane.exe
  expect_line "$banner"
  type_line "long936.txt long936utf8.txt"
  expect_line "炎之龙与冰之狼的长名字卡牌是十字军团长"
  expect_line "indexp: 炎之龙与冰之狼的长名字卡牌是十字军团长  index: 炎之龙与冰之狼的长名字卡牌是十字军团长"
  expect_line "炎之龙与冰之狼的长名字卡牌"
  expect_line "indexp: 炎之龙与冰之狼的长名字卡牌  index: 炎之龙与冰之狼的长名字卡牌"
  type_line q
  expect_exit_zero
}

# Decks saved as UTF-16 show as their characters, with no mark drawn, in
# code page 1252 and in 932 alike.
case_Utf16DecksShowAsCharacters() {
  for wine_words in "$wine" "$(japanese_wine)"; do
    start "$wine_words" quorvane.exe
    expect_line "$banner"
    type_line "le.txt be.txt"
    expect_line "Æther Spark"
    expect_line "氷の巨人"
    expect_line "cards read: 2"
    expect_line_matching "Kaito of the Ember Reach, Tidecaller ?"
    expect_line "� Rune"
    expect_line "cards read: 2"
    type_line q
    expect_exit_zero
  done
}

# A names file saved with a BOM opens its first deck, whose own BOM, on
# the whole-line path, is drawn nowhere.
case_Cp932ByteOrderMarksNotDrawnNorNamed() {
  start "$(japanese_wine)" quorvane.exe "<bomnames.txt"
  expect_line "Mishra's deck: 氷河の番犬"
  expect_line "indexp: 氷河の番犬  index: 氷河の番犬"
  expect_line "Urza's deck: 氷の巨人"
  expect_exit_zero
}

# A name in quotes holds its spaces, as Explorer's "Copy as path" and a file
# dropped onto the window type it: a path from the working folder, and a full
# one.
case_QuotedNamesWithSpacesOpen() {
  start "$wine" quorvane.exe
  expect_line "$banner"
  type_line '"My Decks\Fire Deck.txt"'
  expect_line "Mishra's deck: \"My Decks\\Fire Deck.txt\""
  expect_line "Cinder Hound"
  expect_line "indexp: Cinder Hound  index: Cinder Hound"
  type_line "\"Z:${dir//\//\\}\\My Decks\\Frost Deck.txt\""
  expect_line "Frost Lynx"
  expect_line "indexp: Frost Lynx  index: Frost Lynx"
  type_line q
  expect_exit_zero
}

# A names file saved as UTF-16, as Windows PowerShell 5.1's ">" writes one,
# redirected or piped in, opens its decks, a quoted name and a Cyrillic one
# among them, and the cards show as characters, in code page 1252 and 932.
case_Utf16NamesFileOpensItsDecks() {
  for wine_words in "$wine" "$(japanese_wine)"; do
    for run in "$wine_words quorvane.exe <names16.txt" \
      "cat names16.txt | $wine_words quorvane.exe"; do
      start "$run"
      expect_line "Mishra's deck: Cinder Hound"
      expect_line "indexp: Cinder Hound  index: Cinder Hound"
      expect_line "Urza's deck: Кощей Бессмертный"
      expect_line "indexp: Кощей Бессмертный  index: Кощей Бессмертный"
      expect_exit_zero
    done
  done
}

# Alone on its console, as when double-clicked, a run that ends on a
# missing deck asks for Enter. (Started by Wine from a Unix shell, it is
# alone: the shell is no Windows process.)
case_AloneOnItsConsoleWaitsForEnter() {
  start "$wine" quorvane.exe
  expect_line "$banner"
  type_line Čaroděj-missing.txt
  expect_line "  --Deck not found"
  expect_line "Press Enter to close."
  sleep 1
  [ ! -e "$dir/status" ] || fail "ended without waiting"
  keys Enter
  expect_exit_zero
}

# Started from a Windows shell on the same console, it ends at once. The
# shell by its full path: "wine cmd" starts it through start.exe, which
# makes three processes on the console where Windows has two.
case_FromAShellEndsAtOnce() {
  start "$wine" "'C:\\windows\\system32\\cmd.exe'" /c quorvane.exe
  expect_line "$banner"
  type_line missing.txt
  expect_exit_zero
  expect_line "  --Deck not found"
  expect_no_line "Press Enter to close."
}

# Alone on its console with its output in a file, it ends at once: the
# question would go to the file, where nobody reads it.
case_RedirectedOutputEndsAtOnce() {
  start "$wine" quorvane.exe ">out.txt"
  expect_output "Mishra's deck: "
  type_line missing.txt
  expect_exit_zero
  expect_output "  --Deck not found"
  if grep -qF "Press Enter" "$dir/out.txt"; then
    fail "asked for Enter in out.txt"
  fi
}

# With its output in a file, names typed at the console are still read in
# UTF-16, the console's own, so a Japanese name opens.
case_TypedNameOpensWithOutputRedirected() {
  start "$wine" quorvane.exe ">out.txt"
  expect_output "Mishra's deck: "
  type_line "炎の竜.txt"
  expect_output "Urza's deck: "
  expect_output "氷の巨人"
  type_line missing.txt
  expect_exit_zero
}

if [ "${1:-}" = --list ]; then
  declare -F | sed -n 's/^declare -f case_//p'
  exit 0
fi
case_name=$1 program=$2 wine=$3 version=$4
banner="Quorvane $version"
if [ "$(type -t "case_$case_name")" != function ]; then
  echo "unknown case: $case_name"
  exit 2
fi

if ! command -v tmux >/dev/null; then
  echo "SKIPPED: no tmux"
  exit 0
fi
# Keys go in, and the pane comes out, as UTF-8.
export LC_ALL=C.UTF-8
dir=$(mktemp -d)
socket="quorvane-console-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
cp "$program" "$dir/quorvane.exe"
printf 'Æther Spark\nJötun Brute\n' >"$dir/Jötun.txt"
# Saved as UTF-8 "with BOM", which stays the first card's.
printf '\xEF\xBB\xBF氷の巨人\r\n' >"$dir/炎の竜.txt"
printf 'Fr\xEAne Sentinel\n' >"$dir/ansi.txt"  # ANSI: 0xEA is e-circumflex.
# One line each in UTF-8 and ANSI, as two files joined or two editors make.
printf 'J\xC3\xB6tun Fr\xEAne\r\n' >"$dir/mixed.txt"
printf '\xEF\xBB\xBFAlpha Fr\xEAne\r\n' >"$dir/bomansi.txt"
printf 'Jarl Gr\xC3\xADmr\n' >"$dir/Čaroděj.txt"
# Decks of a Japanese Windows, in Shift-JIS (code page 932). The long card's
# 39th byte is a lead byte, so the cut keeps 38; in UTF-8 the same card is
# cut after 39 bytes, between two characters. A NUL cuts the last card after
# a lead byte.
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t SHIFT_JIS; }
long_card=炎の竜と氷の狼の長い名前のカードです十字軍
{ sjis "$long_card" && printf '\r\n' && sjis 氷の巨人; } >"$dir/long.txt"
printf '%s' "$long_card" >"$dir/longutf8.txt"
{ sjis 氷の巨人 && printf '\x8E\0\x9A\r\n'; } >"$dir/leadnul.txt"
# The same on a Chinese Windows, in GBK (code page 936).
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
long_chinese=炎之龙与冰之狼的长名字卡牌是十字军团长老
gbk "$long_chinese" >"$dir/long936.txt"
printf '%s\r\n' "$long_chinese" >"$dir/long936utf8.txt"
# Decks saved as UTF-16, as Notepad's "Unicode" and "UTF-16 BE" save them:
# little-endian with a final line break, big-endian without; a long card
# cut before a character, and a lone surrogate, which shows as U+FFFD.
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t "UTF-16$2"; }
{ printf '\xFF\xFE' && utf16 $'Æther Spark\r\n氷の巨人\r\n' LE; } >"$dir/le.txt"
{ printf '\xFE\xFF' &&
  utf16 $'Kaito of the Ember Reach, Tidecaller 炎の竜\n' BE &&
  printf '\xD8\x4C' && utf16 ' Rune' BE; } >"$dir/be.txt"
# One line of UTF-8 and Shift-JIS; and a UTF-8 byte order mark before
# Shift-JIS, as two editors make them.
{ printf 'J\xC3\xB6tun ' && sjis 氷の巨人; } >"$dir/mixed932.txt"
{ printf '\xEF\xBB\xBF' && sjis 氷河の番犬 && printf '\r\n'; } >"$dir/bom932.txt"
# A names file saved as UTF-8 "with BOM".
printf '\xEF\xBB\xBFbom932.txt\r\n炎の竜.txt\r\n' >"$dir/bomnames.txt"
# Decks in a folder whose name, as theirs, holds a space; and a names file
# in UTF-16 LE with its mark, naming one of them in quotes and a deck in
# Cyrillic, whose first letter, 1A 04, holds the byte that ends text mode's
# input.
mkdir "$dir/My Decks"
printf 'Cinder Hound\r\n' >"$dir/My Decks/Fire Deck.txt"
printf 'Frost Lynx\r\n' >"$dir/My Decks/Frost Deck.txt"
printf 'Кощей Бессмертный\r\n' >"$dir/Кощей.txt"
{ printf '\xFF\xFE' &&
  utf16 $'"My Decks\\Fire Deck.txt"\r\nКощей.txt\r\nq\r\n' LE; } >"$dir/names16.txt"

"case_$case_name"
# Only a case that reached its end prints this, and CTest passes on it alone.
echo "$case_name: every check held"
