#!/usr/bin/env bash
# The runners refuse files that are not regular. Every row's cases, or part PART of COUNT of the rows
# (every COUNT-th row from row PART), so that parts run side by side: each case is mostly a runner's
# start, and a start is mostly the loading of its libraries.
#   RunnerSpecialFilesTest.sh BINARY_DIR [PART COUNT]
source "$(dirname "${BASH_SOURCE[0]}")/RunnerPartSetup.sh" "$@"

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
row=0
n=0
for entry in "${specials[@]}"; do
  row=$((row + 1))
  (((row - 1) % count + 1 == part)) || continue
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
exit $status
