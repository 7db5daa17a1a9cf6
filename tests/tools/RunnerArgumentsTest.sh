#!/usr/bin/env bash
# What the runners refuse: each bad command line ends with its exit code and a message that names
# the fault, and leaves no output folder behind; help on -h and --help; a run that fails on its
# inputs removes the folder it made and leaves one that was there. Then the no data of the
# travel-time runner's arrival grid and the fire-effects runner's band descriptions and units.
set -uo pipefail
build=$1
bin="$build/bin"
samples="$build/share/quenlor6/samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

land="$samples/sample.lcp"
mtt="$samples/travel-time.input"
printf '1 %s %s\n' 610000 4885000 >fires.txt
# The sample inputs with an output misspelt on line 12, between the output markers.
sed 's/^FLAMELENGTH:/FLAMELENGHT:/' "$samples/basic.input" >misspelt.input
sed -e 's/^FLAMELENGTH:/FLAMELENGHT:/' -e "s|: sample-|: $samples/sample-|" "$mtt" >misspelt-mtt.input
# The sample fire-effects inputs with an output misspelt on line 17.
sed -e 's/^ZELOM_TOTAL_PM25:/ZELOM_TOTAL_PM52:/' -e "s|: sample-|: $samples/sample-|" \
  "$samples/fire-effects.input" >misspelt-effects.input
printf 'not a folder\n' >afile

# runner | arguments (the output folder is always "out") | exit code | words of the message
cases=(
  "trevasse-run|--random 10abc $land $mtt out|2|--random must be a whole number"
  "trevasse-run|--random 0 $land $mtt out|2|--random must be a whole number from 1"
  "trevasse-run|--seed abc $land $mtt out|2|--seed must be a whole number"
  "trevasse-run|--random 5 --threads x $land $mtt out|2|--threads must be a whole number"
  "trevasse-run|--random 5 --fires fires.txt $land $mtt out|2|--random and --fires exclude one another"
  "trevasse-run|--tom --random 5 $land $mtt out|2|--tom and --random exclude one another"
  "trevasse-run|--tom --fires fires.txt $land $mtt out|2|--tom and --fires exclude one another"
  "trevasse-run|--perimeters $land $mtt out|2|--perimeters is for random mode"
  "trevasse-run|--threads 4 $land $mtt out|2|--threads is for random mode"
  "trevasse-run|--random 5 --random 6 $land $mtt out|2|--random is given twice"
  "trevasse-run|--area 1 2 3 x $land $mtt out|2|--area takes numbers, not \"x\""
  "trevasse-run|--bogus $land $mtt out|2|unknown option --bogus"
  "trevasse-run|$land $mtt|2|too few arguments"
  "trevasse-run|$land $mtt out --random|2|--random needs a value"
  "spatialzelom-run|$samples/fire-effects.input out abc|2|THREADS (better --threads N) must be a whole number"
  "spatialzelom-run|$samples/fire-effects.input out -3|2|THREADS (better --threads N) must be a whole number"
  "spatialzelom-run|--threads 0 $samples/fire-effects.input out|2|--threads must be a whole number from 1"
  "spatialzelom-run|--threads 2 $samples/fire-effects.input out 2|2|the thread count is given twice"
  "spatialzelom-run|$samples/fire-effects.input out 2 4|2|too many arguments"
  "quenlor-run|--compress lz4 $land $samples/basic.input out|2|--compress takes none, deflate or zstd"
  "quenlor-run|--area 1 2 abc 4 $land $samples/basic.input out|2|--area takes numbers, not \"abc\""
  "quenlor-run|--threads 2 $land $samples/basic.input out|2|unknown option --threads"
  "vantrel-run|$land $samples/fire-growth.input|2|too few arguments"
  "vantrel-run|-x $land $samples/fire-growth.input out|2|unknown option -x"
  # What a run would not do is said: a misspelt output, an area given in the wrong order, a folder
  # under a file.
  "quenlor-run|$land misspelt.input out|1|Line 12: \"FLAMELENGHT:\" names no output"
  "trevasse-run|$land misspelt-mtt.input out|1|Line 12: \"FLAMELENGHT:\" names no output"
  "spatialzelom-run|misspelt-effects.input out|1|Line 17: \"ZELOM_TOTAL_PM52:\" names no output"
  "quenlor-run|--area 600000 620000 4890000 4880000 $land $samples/basic.input out|2|east must exceed west and north must exceed south"
  "trevasse-run|--area 620000 600000 4880000 4890000 $land $mtt out|2|east must exceed west and north must exceed south"
  "vantrel-run|$land $samples/fire-growth.input afile/out|1|afile is a file, not a folder"
  # Inputs that cannot be read: the run fails, and the folder it would have made is not there.
  "quenlor-run|$land missing.input out|1|"
  "trevasse-run|$land missing.input out|1|"
  "trevasse-run|--random 5 $land missing.input out|1|"
  "vantrel-run|$land missing.input out|1|"
  "spatialzelom-run|missing.input out|1|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r runner args code words <<<"$entry"
  rm -rf out
  # shellcheck disable=SC2086 # the arguments split on spaces as typed
  "$bin/$runner" $args >stdout.txt 2>stderr.txt
  rc=$?
  [[ $rc -eq $code ]] || fail "$runner $args: exit $rc, not $code: $(cat stderr.txt)"
  [[ -z "$words" ]] || grep -qF -- "$words" stderr.txt || fail "$runner $args: no \"$words\" in: $(cat stderr.txt)"
  [[ $code -ne 2 ]] || grep -q "^usage: $runner" stderr.txt || fail "$runner $args: no usage line"
  [[ -e out ]] && fail "$runner $args: left the folder out"
done

# An output folder that is a file: each runner says so and leaves the file as it was.
for entry in "quenlor-run|$land $samples/basic.input" "trevasse-run|$land $mtt" \
             "vantrel-run|$land $samples/fire-growth.input" "spatialzelom-run|$samples/fire-effects.input"; do
  IFS='|' read -r runner args <<<"$entry"
  # shellcheck disable=SC2086
  "$bin/$runner" $args afile >stdout.txt 2>stderr.txt
  rc=$?
  [[ $rc -eq 1 ]] || fail "$runner into a file: exit $rc, not 1"
  grep -qF "The output folder afile is a file, not a folder" stderr.txt || fail "$runner into a file: $(cat stderr.txt)"
  [[ "$(cat afile)" == "not a folder" ]] || fail "$runner changed the file it was given as its folder"
done

# Help on both forms, on standard output, and no folder of that name.
for runner in quenlor-run trevasse-run vantrel-run spatialzelom-run; do
  for form in -h --help; do
    "$bin/$runner" "$form" >stdout.txt 2>stderr.txt
    rc=$?
    [[ $rc -eq 0 ]] || fail "$runner $form: exit $rc"
    grep -q "^usage: $runner" stdout.txt || fail "$runner $form: no usage on standard output"
    [[ -e "$form" ]] && fail "$runner $form: made a folder $form"
  done
done
grep -q "TREAT_IDEAL_LANDSCAPE" <("$bin/trevasse-run" --help) || fail "trevasse-run --help names no TREAT_ keyword"
grep -q "^  THREADS " <("$bin/spatialzelom-run" --help) || fail "spatialzelom-run --help leaves out its THREADS argument"

# A failing run into nested new folders removes them all; a folder that was there stays.
"$bin/vantrel-run" "$land" missing.input new/deeper/out >/dev/null 2>&1
[[ -e new ]] && fail "a failed run left new/deeper"
mkdir there
"$bin/quenlor-run" "$land" missing.input there/out >/dev/null 2>&1
[[ -d there && ! -e there/out ]] || fail "a failed run removed a folder that was there, or left its own"

# Fire lists with no fire to run: refused with one message naming the list and its line, exit 1 and
# no folder. Each list is written by its row.
# list | its lines (printf format) | words of the message
firelists=(
  "empty.txt||The fire list empty.txt, line 1: the list is empty, no fire to run"
  "blank.txt|\\r\\n\\n  \\n|The fire list blank.txt, line 1: the list is empty (blank lines only)"
  "words.txt|FIRE_NUM X Y\\nsome words\\n|The fire list words.txt, line 1: \"FIRE_NUM X Y\" is not a fire and no line is"
  "crlf-words.txt|\\r\\nx, y\\r\\n|The fire list crlf-words.txt, line 2: \"x, y\" is not a fire"
  "outside.txt|num x y\\n1 0 0\\n2, 1e9, 4885000,\\n|The fire list outside.txt, line 2: the fire lies outside the analysis area"
  "outside-one.txt|num x y\\n1 0 0\\n|The fire list outside-one.txt, line 2: the list's only fire lies outside the analysis area"
  "missing.txt|-|Error opening missing.txt"
  "folder|-|Error opening folder"
)
mkdir folder
for entry in "${firelists[@]}"; do
  IFS='|' read -r list lines words <<<"$entry"
  # shellcheck disable=SC2059 # the row's lines are a printf format
  [[ "$lines" == - ]] || printf "$lines" >"$list"
  rm -rf out
  "$bin/trevasse-run" --fires "$list" "$land" "$samples/random-ignitions.input" out >stdout.txt 2>stderr.txt
  rc=$?
  [[ $rc -eq 1 ]] || fail "fire list $list: exit $rc, not 1: $(cat stderr.txt)"
  [[ $(wc -l <stderr.txt) -eq 1 ]] || fail "fire list $list: not one message: $(cat stderr.txt)"
  grep -qF -- "$words" stderr.txt || fail "fire list $list: no \"$words\" in: $(cat stderr.txt)"
  [[ -e out ]] && fail "fire list $list: left the folder out"
  cp stderr.txt "$list.message"
done
grep -q "as do all the list's 2 fires" outside.txt.message ||
  fail "the list outside does not say how many fires lie outside: $(cat outside.txt.message)"

# Files that are not regular: every file a runner or its engine opens, and the side files GDAL or
# shapelib reads beside one, as a FIFO, a device (a link to /dev/zero) and a folder. Each is refused
# at once (a FIFO would hold the open for ever: timeout bounds each call) with one message naming the
# file and why, exit 1 and no folder. Each case runs on a folder t of links to the samples, one of
# them replaced; x.input is the named sample inputs (shapefiles for the .geojson files) with the
# row's lines added.
# what | runner and arguments | the file made special, in t (@: given as it is) | sample inputs for
# x.input | lines added
specials=(
  "landscape|quenlor-run t/sample.lcp t/basic.input out|sample.lcp||"
  "landscape .prj|quenlor-run t/sample.lcp t/basic.input out|sample.prj||"
  "inputs|quenlor-run t/sample.lcp t/x.input out|x.input||"
  "fuel models|quenlor-run t/sample.lcp t/x.input out|fuels.fmd|basic.input|CUSTOM_FUELS_FILE: fuels.fmd"
  "winds|quenlor-run t/sample.lcp t/x.input out|speed.asc|basic.input|GRIDDED_WIND_SPEED_FILE: speed.asc\nGRIDDED_WIND_DIRECTION_FILE: direction.asc"
  "landscape|trevasse-run t/sample.lcp t/travel-time.input out|sample.lcp||"
  "inputs|trevasse-run t/sample.lcp t/x.input out|x.input||"
  "fuel models|trevasse-run t/sample.lcp t/x.input out|fuels.fmd|travel-time.input|CUSTOM_FUELS_FILE: fuels.fmd"
  "winds|trevasse-run t/sample.lcp t/x.input out|speed.asc|travel-time.input|GRIDDED_WIND_SPEED_FILE: speed.asc\nGRIDDED_WIND_DIRECTION_FILE: direction.asc"
  "ignition .shp|trevasse-run t/sample.lcp t/x.input out|sample-ignition.shp|travel-time.input|"
  "ignition .shx|trevasse-run t/sample.lcp t/x.input out|sample-ignition.shx|travel-time.input|"
  "ignition .dbf|trevasse-run t/sample.lcp t/x.input out|sample-ignition.dbf|travel-time.input|"
  "barrier .shp|trevasse-run t/sample.lcp t/x.input out|sample-barrier.shp|travel-time.input|"
  "barrier .shx|trevasse-run t/sample.lcp t/x.input out|sample-barrier.shx|travel-time.input|"
  "barrier .dbf|trevasse-run t/sample.lcp t/x.input out|sample-barrier.dbf|travel-time.input|"
  "random inputs|trevasse-run --random 5 t/sample.lcp t/x.input out|x.input||"
  "random barrier .dbf|trevasse-run --random 5 t/sample.lcp t/x.input out|sample-barrier.dbf|random-ignitions.input|MTT_BARRIER_FILE: sample-barrier.shp"
  "fire list|trevasse-run --fires t/fires.txt t/sample.lcp t/random-ignitions.input out|fires.txt||"
  "ideal landscape|trevasse-run --tom t/sample.lcp t/treatment.input out|sample-treated.lcp||"
  "treatment ignition .shx|trevasse-run --tom t/sample.lcp t/x.input out|sample-ignition.shx|treatment.input|"
  "landscape|vantrel-run t/sample.lcp t/fire-growth.input out|sample.lcp||"
  "inputs|vantrel-run t/sample.lcp t/x.input out|x.input||"
  "fuel models|vantrel-run t/sample.lcp t/x.input out|fuels.fmd|fire-growth.input|CUSTOM_FUELS_FILE: fuels.fmd"
  "adjustments|vantrel-run t/sample.lcp t/x.input out|adjust.txt|fire-growth.input|ROS_ADJUST_FILE: adjust.txt"
  "atmosphere|vantrel-run t/sample.lcp t/x.input out|winds.atm|fire-growth.input|VANTREL_ATM_FILE: winds.atm"
  "ignition .shp|vantrel-run t/sample.lcp t/x.input out|sample-ignition.shp|fire-growth.input|"
  "ignition .shx|vantrel-run t/sample.lcp t/x.input out|sample-ignition.shx|fire-growth.input|"
  "ignition .dbf|vantrel-run t/sample.lcp t/x.input out|sample-ignition.dbf|fire-growth.input|"
  "barrier .shp|vantrel-run t/sample.lcp t/x.input out|sample-barrier.shp|fire-growth.input|"
  "barrier .shx|vantrel-run t/sample.lcp t/x.input out|sample-barrier.shx|fire-growth.input|"
  "barrier .dbf|vantrel-run t/sample.lcp t/x.input out|sample-barrier.dbf|fire-growth.input|"
  "inputs|spatialzelom-run t/x.input out|x.input||"
  "fuelbeds|spatialzelom-run t/fire-effects.input out|sample-fuelbed.tif||"
  "fuelbeds .aux.xml|spatialzelom-run t/fire-effects.input out|sample-fuelbed.tif.aux.xml||"
  "fuelbeds table|spatialzelom-run t/fire-effects.input out|sample-fuelbed.csv||"
  "weather|spatialzelom-run t/x.input out|tenhour.tif|fire-effects.input|ZELOM_10_Hour_File: tenhour.tif\nZELOM_10_Hour_Layer_Number: 1"
  "limit .shx|spatialzelom-run t/x.input out|sample-barrier.shx|fire-effects.input|ZELOM_Limiting_Shapefile: sample-barrier.shp"
  # Given on the command line as they come (@): /dev/null, /dev/zero and a pipe (process
  # substitution). A pipe is refused too: the files an inputs file names are read beside it, and a
  # pipe has no folder.
  "inputs|quenlor-run t/sample.lcp @ out|@||"
  "inputs|trevasse-run t/sample.lcp @ out|@||"
  "random inputs|trevasse-run --random 5 t/sample.lcp @ out|@||"
  "inputs|vantrel-run t/sample.lcp @ out|@||"
  "inputs|spatialzelom-run @ out|@||"
  "fire list|trevasse-run --fires @ t/sample.lcp t/random-ignitions.input out|@||"
)
# One case in a folder of its own, c<n>, so that cases run side by side (each is mostly the runner's
# start); its failures go to c<n>.fail.
special_case() {
  local n=$1 what=$2 command=$3 special=$4 base=$5 lines=$6 kind=$7 runner args rc label
  mkdir "c$n" && cd "c$n" || return
  mkdir t
  ln -s "$samples"/* t/
  if [[ -n "$base" ]]; then
    # shellcheck disable=SC2059 # the row's lines are a printf format
    { sed 's/\.geojson$/.shp/' "$samples/$base"; printf "$lines\n"; } >t/x.input
  fi
  rm -f "t/$special"
  case $kind in
  fifo) mkfifo "t/$special" ;;
  device) ln -s /dev/zero "t/$special" ;;
  folder) mkdir "t/$special" ;;
  pipe) exec {pipe}< <(cat "$samples/basic.input") && special=/dev/fd/$pipe ;;
  *) special=$kind ;; # a device named as it is
  esac
  read -r runner args <<<"$command"
  [[ $kind == fifo || $kind == device || $kind == folder ]] && special=t/$special
  args=${args/@/$special}
  label="$runner $args ($what as a $kind)"
  # Passive waits given: the runner need not start itself again to ask for them.
  # shellcheck disable=SC2086 # the arguments split on spaces as typed
  OMP_WAIT_POLICY=passive timeout 60 "$bin/$runner" $args >stdout.txt 2>stderr.txt
  rc=$?
  {
    [[ $rc -eq 1 ]] || echo "FAIL: $label: exit $rc, not 1: $(cat stderr.txt)"
    [[ $(wc -l <stderr.txt) -eq 1 ]] || echo "FAIL: $label: not one message: $(cat stderr.txt)"
    grep -qF -- "$special: not a regular file" stderr.txt ||
      echo "FAIL: $label: the message does not name $special and why: $(cat stderr.txt)"
    [[ -e out ]] && echo "FAIL: $label: left the folder out"
  } >"../c$n.fail"
  cd .. && rm -rf "c$n"
}
n=0
for entry in "${specials[@]}"; do
  IFS='|' read -r what command special base lines <<<"$entry"
  kinds=(fifo device folder)
  [[ $special == @ ]] && kinds=(/dev/null /dev/zero pipe)
  for kind in "${kinds[@]}"; do
    while (($(jobs -rp | wc -l) >= 4)); do wait -n; done
    n=$((n + 1))
    special_case "$n" "$what" "$command" "$special" "$base" "$lines" "$kind" &
  done
done
wait
cat c*.fail >failures.txt
rm -f c*.fail
[[ -s failures.txt ]] && fail "files that are not regular: $(cat failures.txt)"

# The travel-time arrival grid: unreached cells carry the declared no data, never -1.
"$bin/trevasse-run" "$land" "$mtt" tt >/dev/null 2>stderr.txt || fail "travel-time run: $(cat stderr.txt)"
info=$(gdalinfo -stats tt/arrival.tif 2>&1)
grep -q "NoData Value=-9999" <<<"$info" || fail "arrival.tif declares no -9999 no data: $info"
minimum=$(sed -n 's/.*STATISTICS_MINIMUM=//p' <<<"$info")
awk -v m="$minimum" 'BEGIN { exit !(m != "" && m >= 0) }' || fail "arrival.tif has a reached cell below 0: $minimum"
valid=$(sed -n 's/.*STATISTICS_VALID_PERCENT=//p' <<<"$info")
awk -v v="$valid" 'BEGIN { exit !(v != "" && v < 100) }' || fail "the sample fire reached every cell ($valid %)"

# The fire-effects grids: each band described by its keyword, with its unit.
"$bin/spatialzelom-run" --threads 2 "$samples/fire-effects.input" fx >/dev/null 2>stderr.txt ||
  fail "fire-effects run: $(cat stderr.txt)"
for grid in fx/*.tif; do
  keyword=$(basename "$grid" .tif)
  info=$(gdalinfo "$grid" 2>&1)
  grep -q "Description = $keyword" <<<"$info" || fail "$grid: no description $keyword"
  grep -qE "Unit Type: (lb/ac|t/ac|percent|in)$" <<<"$info" || fail "$grid: no unit"
done
ls fx/*.tif >/dev/null 2>&1 || fail "the fire-effects run wrote no grid"
exit $status
