#!/usr/bin/env bash
# What the runners refuse: each bad command line ends with its exit code and a message that names
# the fault, and leaves no output folder behind; a line of an inputs file no engine reads is named
# with its number and the run goes on as without it; help on -h and --help; a run that fails on its
# inputs removes the folder it made and leaves one that was there. Then the no data of the
# travel-time runner's arrival grid and the fire-effects runner's band descriptions and units.
# Part PART of COUNT takes every COUNT-th row of the cases from row PART, so that parts run side by
# side; the first part also takes the checks that follow the cases up to the fire lists, the last the rest.
#   RunnerArgumentsTest.sh BINARY_DIR [PART COUNT]
source "$(dirname "${BASH_SOURCE[0]}")/RunnerPartSetup.sh" "$@"
# Passive waits given, so a runner need not start itself again to ask for them: a start is mostly the
# loading of its libraries. Starting again is runner_threads' and program_names' to check.
export OMP_WAIT_POLICY=passive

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
# Lines no engine reads: the sample's wind speed misspelt on line 5 (the run is the one without a
# wind-speed line), its first output given twice on lines 12 and 13 (the run is the sample's).
sed 's/^WIND_SPEED: 15/WIND_SPEDE: 40/' "$samples/basic.input" >spede.input
sed '/^WIND_SPEED:/d' "$samples/basic.input" >nospeed.input
sed '/^FLAMELENGTH:/p' "$samples/basic.input" >twice.input
# The fire-effects inputs are its engine's alone: a misspelt setting on line 9 or 5, an output given
# twice on lines 17 and 18, each refused.
effects() { sed -e "s|: sample-|: $samples/sample-|" "$@" "$samples/fire-effects.input"; }
effects -e 's/^ZELOM_Duff_FM: .*/ZELOM_Duff_Fm: 150.00/' >duff-fm.input
effects -e 's/^ZELOM_Region: .*/ZELOM_Regoin: X/' >regoin.input
effects -e '/^ZELOM_TOTAL_PM25:/p' >effects-twice.input
# A setting given twice: the shared file names both lines and runs with the last, as a file with that
# line alone; the fire-effects file refuses it. A blank before the colon is read in both.
sed 's/^WIND_SPEED: 15/&\nWIND_SPEED: 40/' "$samples/basic.input" >speed-twice.input
sed 's/^WIND_SPEED: 15/WIND_SPEED: 40/' "$samples/basic.input" >speed-40.input
shared() { sed -e "s|: sample-|: $samples/sample-|" "$@"; }
shared -e 's/^MTT_SIM_TIME: 480/&\nMTT_SIM_TIME: 240/' "$mtt" >time-twice.input
shared -e 's/^MTT_SIM_TIME: 480/MTT_SIM_TIME: 240/' "$mtt" >time-240.input
shared -e 's/^VANTREL_TIMESTEP: 30/&\nVANTREL_TIMESTEP: 60/' "$samples/fire-growth.input" >step-twice.input
shared -e 's/^VANTREL_TIMESTEP: 30/VANTREL_TIMESTEP: 60/' "$samples/fire-growth.input" >step-60.input
# The burn periods given again: refused with both lines, whichever block would win (the sample's two
# days in a block each would burn the second day alone).
shared -e 's/^VANTREL_BURN_PERIODS: 2/VANTREL_BURN_PERIODS: 1\n8 12 1200 1300\n&/' "$samples/fire-growth.input" \
  >periods-twice.input
shared "$samples/fire-growth.input" >growth.input
effects -e 's/^ZELOM_Season: Summer/&\nZELOM_Season: Winter/' >season-twice.input
effects -e 's/^ZELOM_Season: Summer/ZELOM_Season : Summer/' >season-blank.input
effects >fire-effects.input
# A number with something after it, in each engine's file: refused with the file, its line and the
# value. runner and options | sample | setting | its line
numbers=(
  "quenlor-run|basic.input|WIND_SPEED|5"
  "trevasse-run|travel-time.input|MTT_SIM_TIME|16"
  "trevasse-run --random 5|random-ignitions.input|MTT_SPOT_PROBABILITY|18"
  "trevasse-run --tom|treatment.input|TREAT_DIMENSION|26"
  "vantrel-run|fire-growth.input|VANTREL_TIMESTEP|5"
  "vantrel-run|fire-growth.input|VANTREL_SPOT_PROBABILITY|9"
  "spatialzelom-run|fire-effects.input|ZELOM_Duff_FM|9"
)
number_cases=()
n=0
for entry in "${numbers[@]}"; do
  IFS='|' read -r runner sample key at <<<"$entry"
  for value in 3O 40abc 0.1O 1e 0x10 40,5 nan inf 1e400 +-5 "4 0"; do
    n=$((n + 1))
    shared -e "s/^$key: .*/$key: $value/" "$samples/$sample" >"number-$n.input"
    landscape=$land
    [[ $runner == spatialzelom-run ]] && landscape=
    number_cases+=("${runner%% *}|${runner#"${runner%% *}"} $landscape number-$n.input out|1|number-$n.input, line $at: $key: \"$value\"")
  done
done

# A one-number setting is the number alone, a setting of several numbers has each and no more, and a
# count is whole: each refused with the file, its line and the value.
# runner and options | sample | sed expression | its line | key | value
strict=(
  "quenlor-run|basic.input|s/^WIND_SPEED: 15/WIND_SPEED: 4 0/|5|WIND_SPEED|4 0"
  "quenlor-run|basic.input|s/^WIND_DIRECTION: 225/WIND_DIRECTION: +-1/|6|WIND_DIRECTION|+-1"
  "quenlor-run|basic.input|s/^WIND_SPEED_UNITS: .*/WIND_SPEED_UNITS: 0 1/|7|WIND_SPEED_UNITS|0 1"
  "quenlor-run|basic.input|s/^FUEL_MOISTURES_DATA: 1/& 1/|2|FUEL_MOISTURES_DATA|1 1"
  "quenlor-run|basic.input|s/^NUMBER_PROCESSORS: 4/&\\nGRIDDED_WINDS_DIURNAL_DATE: 06 21 2000 1/|11|GRIDDED_WINDS_DIURNAL_DATE|06 21 2000 1"
  "trevasse-run|travel-time.input|s/^MTT_SIM_TIME: 480/& 5/|16|MTT_SIM_TIME|480 5"
  "trevasse-run --tom|treatment.input|s/^TREAT_FRACTION: .*/TREAT_FRACTION: 0.05 0.1/|27|TREAT_FRACTION|0.05 0.1"
  "vantrel-run|fire-growth.input|s/^VANTREL_TIMESTEP: 30/& 60/|5|VANTREL_TIMESTEP|30 60"
  "vantrel-run|fire-growth.input|s/^VANTREL_BURN_PERIODS: 2/VANTREL_BURN_PERIODS: 1.5/|14|VANTREL_BURN_PERIODS|1.5"
  "vantrel-run|fire-growth.input|s/^VANTREL_START_TIME: 8 12 1000/& 5/|17|VANTREL_START_TIME|8 12 1000 5"
  "vantrel-run|fire-growth.input|s/^VANTREL_END_TIME: 8 13 1959/VANTREL_END_TIME: 8 13/|18|VANTREL_END_TIME|8 13"
  "vantrel-run|fire-growth.input|s/^RAWS: 72/& 3/|26|RAWS|72 3"
  "spatialzelom-run|fire-effects.input|s/^ZELOM_Use_Expanded_Emissions: 1/ZELOM_Use_Expanded_Emissions: +-1/|11|ZELOM_Use_Expanded_Emissions|+-1"
)
for entry in "${strict[@]}"; do
  IFS='|' read -r runner sample expression at key value <<<"$entry"
  n=$((n + 1))
  shared -e "$expression" "$samples/$sample" >"number-$n.input"
  landscape=$land
  [[ $runner == spatialzelom-run ]] && landscape=
  number_cases+=("${runner%% *}|${runner#"${runner%% *}"} $landscape number-$n.input out|1|number-$n.input, line $at: $key: \"$value\"")
done
# A burn period of more or fewer numbers than four.
shared -e 's/^8 12 1000 1959/& 7/' "$samples/fire-growth.input" >period-five.input
# A data block given twice, refused with both lines: the basic file's moistures, daily weather and
# winds, the fire-growth file's weather stream, the travel-time file's moistures.
shared -e 's/^NUMBER_PROCESSORS: 4/&\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90 10/' "$samples/basic.input" >moistures-twice.input
shared -e 's/^NUMBER_PROCESSORS: 4/&\nWEATHER_DATA: 0\nWEATHER_DATA: 0/' "$samples/basic.input" >weather-twice.input
shared -e 's/^NUMBER_PROCESSORS: 4/&\nWIND_DATA: 0\nWIND_DATA: 0/' "$samples/basic.input" >wind-twice.input
shared -e 's/^RAWS_UNITS: English/&\nRAWS: 1\n2025 8 12 0000 59 38 0.00 5 105 5/' "$samples/fire-growth.input" >raws-twice.input
shared -e 's/^MTT_SIM_TIME: 480/&\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90 10/' "$mtt" >mtt-moistures-twice.input
# One rule for a line: a setting in other letters, with blanks before its colon or indented, runs as
# the line as written (the program's import reads it so too).
shared -e 's/^WIND_SPEED: 15/wind_speed : 40/' "$samples/basic.input" >speed-lower.input
shared -e 's/^WIND_SPEED: 15/  WIND_SPEED: 40/' "$samples/basic.input" >speed-indented.input

# runner | arguments (the output folder is always "out") | exit code | words of the message | for a
# run that goes on, the arguments of the run whose outputs it gives byte for byte (into "ref")
cases=(
  "trevasse-run|--random 10abc $land $mtt out|2|--random must be a whole number"
  "trevasse-run|--random 0 $land $mtt out|2|--random must be a whole number from 1"
  "trevasse-run|--random 1000001 $land $mtt out|2|--random must be a whole number from 1 to 1000000"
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
  "quenlor-run|$land spede.input out|0|Warning: Line 5: \"WIND_SPEDE: 40\" names nothing an engine reads|$land nospeed.input ref"
  "quenlor-run|$land twice.input out|0|Warning: Line 13: \"FLAMELENGTH:\" selects an output line 12 selected already|$land $samples/basic.input ref"
  "spatialzelom-run|duff-fm.input out|1|Line 9: \"ZELOM_Duff_Fm: 150.00\" names no setting of the fire-effects inputs file"
  "spatialzelom-run|regoin.input out|1|Line 5: \"ZELOM_Regoin: X\" names no setting of the fire-effects inputs file"
  "spatialzelom-run|effects-twice.input out|1|Line 18: \"ZELOM_TOTAL_PM25:\" selects an output line 17 selected already"
  "quenlor-run|$land speed-twice.input out|0|Warning: Line 6: \"WIND_SPEED: 40\" gives a setting line 5 gave already; line 6 is used.|$land speed-40.input ref"
  "trevasse-run|$land time-twice.input out|0|Warning: Line 17: \"MTT_SIM_TIME: 240\" gives a setting line 16 gave already; line 17 is used.|$land time-240.input ref"
  "vantrel-run|$land step-twice.input out|0|Warning: Line 6: \"VANTREL_TIMESTEP: 60\" gives a setting line 5 gave already; line 6 is used.|$land step-60.input ref"
  "vantrel-run|$land periods-twice.input out|1|periods-twice.input, line 16: \"VANTREL_BURN_PERIODS: 2\" gives a data block line 14 gave already; an inputs file holds one of each."
  "vantrel-run|$land period-five.input out|1|period-five.input, line 15: \"8 12 1000 1959 7\""
  "quenlor-run|$land moistures-twice.input out|1|moistures-twice.input, line 11: \"FUEL_MOISTURES_DATA: 1\" gives a data block line 2 gave already"
  "quenlor-run|$land weather-twice.input out|1|weather-twice.input, line 12: \"WEATHER_DATA: 0\" gives a data block line 11 gave already"
  "quenlor-run|$land wind-twice.input out|1|wind-twice.input, line 12: \"WIND_DATA: 0\" gives a data block line 11 gave already"
  "vantrel-run|$land raws-twice.input out|1|raws-twice.input, line 28: \"RAWS: 72\" gives a data block line 25 gave already"
  "trevasse-run|$land mtt-moistures-twice.input out|1|mtt-moistures-twice.input, line 17: \"FUEL_MOISTURES_DATA: 1\" gives a data block line 2 gave already"
  "quenlor-run|$land speed-lower.input out|0||$land speed-40.input ref"
  "quenlor-run|$land speed-indented.input out|0||$land speed-40.input ref"
  "spatialzelom-run|season-twice.input out|1|Line 7: \"ZELOM_Season: Winter\" gives a setting line 6 gave already"
  "spatialzelom-run|season-blank.input out|0||fire-effects.input ref"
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
cases+=("${number_cases[@]}")
row=0
for entry in "${cases[@]}"; do
  row=$((row + 1))
  (((row - 1) % count + 1 == part)) || continue
  IFS='|' read -r runner args code words same <<<"$entry"
  rm -rf out ref
  # shellcheck disable=SC2086 # the arguments split on spaces as typed
  "$bin/$runner" $args >stdout.txt 2>stderr.txt
  rc=$?
  [[ $rc -eq $code ]] || fail "$runner $args: exit $rc, not $code: $(cat stderr.txt)"
  [[ -z "$words" ]] || grep -qF -- "$words" stderr.txt || fail "$runner $args: no \"$words\" in: $(cat stderr.txt)"
  [[ $code -ne 2 ]] || grep -q "^usage: $runner" stderr.txt || fail "$runner $args: no usage line"
  if [[ -n "$same" ]]; then
    # shellcheck disable=SC2086
    "$bin/$runner" $same >/dev/null 2>&1 || fail "$runner $same: the run to compare with failed"
    diff -r out ref >/dev/null || fail "$runner $args: outputs not those of $runner $same"
  else
    [[ -e out ]] && fail "$runner $args: left the folder out"
  fi
done

if ((part == 1)); then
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

# A failing run says the lines of its inputs file no engine reads first: one of them may be why. A
# setting that is missing is said to be missing.
sed 's/^FUEL_MOISTURES_DATA/FUEL_MOISTURES_DATAX/' "$samples/basic.input" >moistures.input
shared -e 's/^VANTREL_TIMESTEP:/VANTREL_TIMESTPE:/' "$samples/fire-growth.input" >timestpe.input
shared -e 's/^VANTREL_START_TIME:/VANTREL_START:/' "$samples/fire-growth.input" >start.input
shared -e 's/^MTT_SIM_TIME:/MTT_SIM_TIEM:/' -e 's/^MTT_RESOLUTION: .*/MTT_RESOLUTION: 3O/' "$mtt" >resolution.input
shared -e 's/^VANTREL_TIMESTEP:/VANTREL_TIMESTPE:/' periods-twice.input >periods-timestpe.input
# runner and arguments | the first line | words of the last
failing=(
  "quenlor-run $land moistures.input|Warning: Line 2: \"FUEL_MOISTURES_DATAX: 1\" names nothing an engine reads; the line is not used.|Unexpected line 3: \"0 6 7 8 60 90 10\""
  "vantrel-run $land timestpe.input|Warning: Line 5: \"VANTREL_TIMESTPE: 30\" names nothing an engine reads; the line is not used.|VANTREL_TIMESTEP must be greater than 0 minutes. timestpe.input has no VANTREL_TIMESTEP line."
  "vantrel-run $land start.input|Warning: Line 17: \"VANTREL_START: 8 12 1000\" names nothing an engine reads; the line is not used.|Invalid Vantrel setting in the inputs file. start.input has no VANTREL_START_TIME line."
  "trevasse-run $land resolution.input|Warning: Line 16: \"MTT_SIM_TIEM: 480\" names nothing an engine reads; the line is not used.|resolution.input, line 15: MTT_RESOLUTION: \"3O\""
  "vantrel-run $land periods-timestpe.input|Warning: Line 5: \"VANTREL_TIMESTPE: 30\" names nothing an engine reads; the line is not used.|periods-timestpe.input, line 16: \"VANTREL_BURN_PERIODS: 2\" gives a data block line 14 gave already"
  "trevasse-run --random 5 $land resolution.input|Warning: Line 16: \"MTT_SIM_TIEM: 480\" names nothing an engine reads; the line is not used.|Cannot read the MTT settings: resolution.input, line 15: MTT_RESOLUTION: \"3O\""
)
for entry in "${failing[@]}"; do
  IFS='|' read -r command first last <<<"$entry"
  rm -rf out
  # shellcheck disable=SC2086
  "$bin"/$command out >stdout.txt 2>stderr.txt
  rc=$?
  [[ $rc -eq 1 ]] || fail "$command: exit $rc, not 1: $(cat stderr.txt)"
  [[ "$(head -n 1 stderr.txt)" == "$first" ]] || fail "$command: the warning is not first: $(cat stderr.txt)"
  tail -n 1 stderr.txt | grep -qF -- "$last" || fail "$command: the failure is not last: $(cat stderr.txt)"
  [[ -e out ]] && fail "$command: left the folder out"
done

# A failing run into nested new folders removes them all; a folder that was there stays.
"$bin/vantrel-run" "$land" missing.input new/deeper/out >/dev/null 2>&1
[[ -e new ]] && fail "a failed run left new/deeper"
mkdir there
"$bin/quenlor-run" "$land" missing.input there/out >/dev/null 2>&1
[[ -d there && ! -e there/out ]] || fail "a failed run removed a folder that was there, or left its own"

fi

if ((part == count)); then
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
fi
exit $status
