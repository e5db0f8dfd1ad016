#!/usr/bin/env bash
# The x64 MSI built from the build tree's binaries, under Wine in a prefix of
# its own. The package takes no policy from its properties: its tables hold no
# policy value and no secure property of ours, and an install and a repair
# (msiexec /fom, as a standard user may start one of a per-machine product)
# given every former policy property leave HKLM\Software\Policies and the
# product's key as group policy left them (Wine's msiexec cannot repair by
# product code: the same repair then runs through REINSTALL=ALL). Then the files and the control's
# registration (equal to what its own registration writes, and the page host
# creates the control from it); the sample page in the page host runs the
# control's sequence against a published suite on nginx, with nothing but the
# MSI installed and the policy set as group policy sets it (no wine-prepare);
# a second install repairs; uninstall leaves nothing of ours and the policy as
# it was. The control's cabinet holds the control and its INF, and the INF
# names the class the control registers.
# Then Authenticode: the signed MSI, CAB and binary verify, a copy of each
# with one byte changed does not.
#
#   msi_install_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$(cd "${1:?usage: msi_install_test.sh BUILD_DIR VERSION}" && pwd)
version=${2:?}
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
work=$build/msi-test
rm -rf "$work"
mkdir -p "$work"
export TESS_WINEPREFIX=$work/wineprefix
source "$scripts/wine-env"
tess_wine_env "$build"
tess_wine_ensure_prefix || exit 1
tess_wine_ensure_display
trap '"$scripts/update-server" stop "$work/nginx" >/dev/null 2>&1; wineserver -k >/dev/null 2>&1
  [ -f "$WINEPREFIX.xvfb.pid" ] && kill "$(cat "$WINEPREFIX.xvfb.pid")" 2>/dev/null' EXIT
sys32=$WINEPREFIX/drive_c/windows/system32

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The value of NAME under KEY ("(Default)" for the default), or nothing.
reg_value() {
  wine reg query "$1" ${2:+/v "$2"} 2>/dev/null | tr -d '\r' |
    awk -v n="${2:-(Default)}" '$1 == n && $2 ~ /^REG_/ { sub(/^[ ]*[^ ]+[ ]+REG_[A-Z_]+[ ]+/, ""); print }'
}
# Every key and value of ours in HKCR, as text (paths made comparable).
dump_registration() {
  local k
  for k in 'CLSID\{6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346}' 'CLSID\{FB84EAAF-3659-4AF6-A796-15F449A9773B}' \
           'SARVIKVT.SarvikVTCtrl.1' 'SARVIKVT.SarvikVTPropPage.1' 'TypeLib\{2112C1CE-4172-4CF0-A34C-B27FB4AF5141}' \
           'Interface\{0AAE3ADD-CCB4-4123-B1D4-E1FAA160A516}' 'Interface\{E5C28B6A-D942-470E-A402-9D261E8C20A5}'; do
    wine reg query "HKCR\\$k" /s 2>/dev/null | tr -d '\r' | sed '/^$/d; /^reg: /d'
  done | sed 's|C:\\windows\\system32\\$|C:\\windows\\system32|I'
}

# The package, signed with a throwaway certificate.
"$scripts/dist-test-certificate" "$work/cert" || exit 1
cert=$work/cert/test-signing.crt
msi=$work/TessarinSuiteVT-$version-x64.msi
"$scripts/dist-msi" "$build/bin" x64 "$version" "$msi" || exit 1
"$scripts/dist-sign" "$cert" "$work/cert/test-signing.key" "$msi" || exit 1
msi_win=$(tess_windows_path "$msi")

# A small suite (the agent and quick-link doubles and a text file), published
# with nqpack and served by nginx: the site of the sample page.
mkdir -p "$work/suite"
cp "$build/bin/Tswarden.exe" "$build/bin/Tsshortcut.exe" "$work/suite/"
printf 'Tessarin Suite VT\r\n' > "$work/suite/readme.txt"
cat > "$work/suite/publish.cfg" <<'CFG'
[PUBLISH]
EngineVersion = 1.0.0.1

[FILE]
Tswarden.exe   | Tswarden.ui   | 1 | 0 | -
Tsshortcut.exe | Tsshortcut.ui | 1 | 0 | -
readme.txt     | readme.ui     | 1 | 0 | -
CFG
wine "$build/bin/nqpack.exe" publish "$(tess_windows_path "$work/suite")" "$(tess_windows_path "$work/server")" >"$work/publish.log" 2>&1 ||
  { echo "FAIL: nqpack publish: $(tr -d '\r' < "$work/publish.log")"; exit 1; }
site=$("$scripts/update-server" start "$work/nginx" "$work/server") || { echo "FAIL: nginx did not start"; exit 1; }

echo "== the package's tables: no policy value, no secure property of ours"
tables=$work/tables
mkdir -p "$tables"
(cd "$tables" && msiinfo export "$msi" Property >Property.idt && msiinfo export "$msi" Registry >Registry.idt) ||
  fail "msiinfo could not read the package's tables"
secure=$(awk -F'\t' '$1 == "SecureCustomProperties" { print $2 }' "$tables/Property.idt" | tr -d '\r')
[ "$secure" = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' ] ||
  fail "SecureCustomProperties is '$secure', not only the upgrade detection"
grep -i 'Policies' "$tables/Registry.idt" && fail "the Registry table writes under Policies (above)"
for property in UPDATESERVERS ENGINESERVERS CONTROLORIGINS UPDATEMIRRORS LAUNCHKEY TRUSTROOT; do
  grep -q "^$property" "$tables/Property.idt" && fail "the package still defines the property $property"
done

# The machine's policy, as group policy writes it from release/admx; what
# the installer does afterwards must leave it exactly so.
policy='HKLM\Software\Policies\ZOKRA\Tessarin Suite VT'
wine reg add "$policy\UpdateServers" /v 1 /d "$site" /f >/dev/null &&
  wine reg add "$policy\ControlOrigins" /v 1 /d "$site" /f >/dev/null &&
  wine reg add "$policy" /v LaunchKey /d AB12CD /f >/dev/null || fail "could not set the policy values"
# Every value under the machine's policies and the product's own key.
dump_machine_settings() {
  local k
  for k in 'HKLM\Software\Policies' 'HKLM\Software\ZOKRA' 'HKLM\Software\Wow6432Node\Policies' \
           'HKLM\Software\Wow6432Node\ZOKRA'; do
    echo "[$k]"
    wine reg query "$k" /s 2>/dev/null | tr -d '\r' | sed '/^$/d; /^reg: /d'
  done
}
# What a standard user would pass to rewrite the policy.
hostile=(UPDATESERVERS=http://attacker.example/suite UPDATESERVERS_2=http://attacker.example/two
  ENGINESERVERS=http://attacker.example/engine CONTROLORIGINS=http://attacker.example
  UPDATEMIRRORS=http://attacker.example/mirror LAUNCHKEY=EVIL99 'TRUSTROOT=C:\Users\Public\root.json')
# Before each installer step: the settings it must leave as they are.
remember_settings() { dump_machine_settings > "$work/settings-before.txt"; }
# The settings now against those remembered; $1 names the step between.
settings_unchanged() {
  dump_machine_settings > "$work/settings-after.txt"
  diff -u "$work/settings-before.txt" "$work/settings-after.txt" ||
    fail "$1 changed the machine's policy or the product's key (above: - before, + after)"
}

echo "== msiexec /i given every former policy property"
remember_settings
wine msiexec /i "$msi_win" /qn "${hostile[@]}" || fail "msiexec /i exited with $?"
settings_unchanged "msiexec /i with policy properties"

installed=(TsfetchV.dll nqbundle.dll TsfetchV.exe Tsexpand.dll Tspend.exe SarvikVT.OCX)
sources=(TsfetchV.dll nqbundle.dll Tsrenew.exe Tsexpand.dll Tspend.exe SarvikVT.OCX)
for i in "${!installed[@]}"; do
  cmp -s "$sys32/${installed[$i]}" "$build/bin/${sources[$i]}" ||
    fail "system32\\${installed[$i]} is not ${sources[$i]} of the build"
done

echo "== a repair (msiexec /fom) given every former policy property"
product_code=$(awk -F'\t' '$1 == "ProductCode" { print $2 }' "$tables/Property.idt" | tr -d '\r')
[ -n "$product_code" ] || fail "the package has no ProductCode"
# A missing file shows that the repair really ran.
rm -f "$sys32/Tspend.exe"
remember_settings
wine msiexec /fom "$product_code" /qn "${hostile[@]}" >"$work/repair.log" 2>&1
status=$?
if [ "$status" -eq 1 ] && [ ! -e "$sys32/Tspend.exe" ]; then
  # Where Wine is not Windows: Wine 8's msiexec does not repair by product
  # code ("Product code treatment not implemented yet", exit status 1). The
  # same repair as Windows' msiexec runs it, with the same properties: the
  # installed product's package reinstalled, missing or older files and
  # machine registry data ("om", plus "us").
  echo "note: Wine's msiexec /fom {ProductCode} is not implemented; the same repair as REINSTALL=ALL REINSTALLMODE=omus"
  settings_unchanged "the refused msiexec /fom"
  wine msiexec /i "$msi_win" /qn REINSTALL=ALL REINSTALLMODE=omus "${hostile[@]}" ||
    fail "the repair (REINSTALL=ALL REINSTALLMODE=omus) exited with $?"
elif [ "$status" -ne 0 ]; then
  fail "msiexec /fom exited with $status: $(tr -d '\r' < "$work/repair.log")"
fi
cmp -s "$sys32/Tspend.exe" "$build/bin/Tspend.exe" || fail "the repair did not bring back Tspend.exe"
settings_unchanged "the repair with policy properties"

echo "== the page host creates the control from the MSI's registration"
page=$work/page.html
printf '<html><body><object classid="clsid:6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346" width="146" height="100"></object></body></html>\n' > "$page"
wine "$build/bin/pagehost.exe" --hidden --seconds 1 "$(tess_windows_path "$page")" >"$work/pagehost.log" 2>&1 ||
  fail "pagehost could not host the control (exit $?): $(tr -d '\r' < "$work/pagehost.log")"

echo "== the sample page runs the control's sequence from the MSI's installation"
# The suite here is published without keys, and the policy names no TrustRoot.
sed -e "s|@SITE@|$site|g" -e "s|@PROCESS@|FALSE|g" "$scripts/../demo/page.html" > "$work/install.html"
wine "$build/bin/page_visit_demo.exe" "$(tess_windows_path "$work/install.html")" "$site/install.html" 6 2>&1 |
  tr -d '\r' > "$work/visit.txt" || fail "the page visit failed (exit $?)"
for line in '[SarvikWeb]Download Engine' '[SarvikWeb]Success : Loading Tsfetch.dll' '[SarvikWeb]Success : NqHTTPDownload' \
            'Tswarden.exe|/K:AB12CD'; do
  grep -qF -- "$line" "$work/visit.txt" || fail "the visit shows no '$line' (see $work/visit.txt)"
done
program_files=$(reg_value 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion' ProgramFilesDir)
install_dir=$(winepath -u "$program_files\\ZOKRA\\Tessarin Suite VT" 2>/dev/null)
for f in Tswarden.exe Tsshortcut.exe readme.txt; do
  cmp -s "$install_dir/$f" "$work/suite/$f" || fail "the sequence did not install $f"
done

echo "== the registration equals the control's own (regsvr32)"
dump_registration > "$work/msi-registration.txt"

echo "== a second msiexec /i repairs"
rm -f "$sys32/TsfetchV.dll"
wine reg delete 'HKCR\CLSID\{6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346}\InprocServer32' /f >/dev/null 2>&1
remember_settings
wine msiexec /i "$msi_win" /qn || fail "second msiexec /i exited with $?"
cmp -s "$sys32/TsfetchV.dll" "$build/bin/TsfetchV.dll" || fail "the repair did not bring back TsfetchV.dll"
[ "$(reg_value 'HKCR\CLSID\{6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346}\InprocServer32')" = 'C:\windows\system32\SarvikVT.OCX' ] ||
  fail "the repair did not bring back the control's InprocServer32"
settings_unchanged "the second msiexec /i"

echo "== msiexec /x leaves nothing of ours"
remember_settings
wine msiexec /x "$msi_win" /qn || fail "msiexec /x exited with $?"
for f in "${installed[@]}"; do [ ! -e "$sys32/$f" ] || fail "system32\\$f left behind"; done
[ -z "$(dump_registration)" ] || fail "registration left behind: $(dump_registration | head -3)"
# The policy belongs to group policy: uninstalling leaves it as it was.
settings_unchanged "msiexec /x"

# The control's own registration in the same prefix, for the comparison.
cp "$build/bin/SarvikVT.OCX" "$sys32/SarvikVT.OCX"
wine regsvr32 /s 'C:\windows\system32\SarvikVT.OCX' || fail "regsvr32 failed"
dump_registration > "$work/regsvr32-registration.txt"

echo "== the cabinet: the control and its INF, which names the class the control registers"
cab=$work/SarvikVT.cab
"$scripts/dist-cab" "$build/bin/SarvikVT.OCX" "$version" "$cab" "$work/SarvikVT.inf" || fail "dist-cab failed"
"$scripts/dist-sign" "$cert" "$work/cert/test-signing.key" "$cab" || fail "signing the cabinet failed"
listed=$(gcab -t "$cab" | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "SarvikVT.OCX SarvikVT.inf " ] || fail "the cabinet holds '$listed', not the control and its INF"
gcab -x -C "$work/unpacked" "$cab" >/dev/null && cmp -s "$work/unpacked/SarvikVT.OCX" "$build/bin/SarvikVT.OCX" ||
  fail "the cabinet's SarvikVT.OCX is not the control"
inf_clsid=$(tr -d '\r' < "$work/SarvikVT.inf" | sed -n 's/^clsid=//p')
[ -n "$inf_clsid" ] || fail "the INF names no clsid"
[ "$(reg_value "HKCR\\CLSID\\$inf_clsid\\InprocServer32")" = 'C:\windows\system32\SarvikVT.OCX' ] ||
  fail "the INF's class $inf_clsid is not the one SarvikVT.OCX registers"
[ "$(tr -d '\r' < "$work/SarvikVT.inf" | sed -n 's/^FileVersion=//p')" = "${version//./,}" ] ||
  fail "the INF's FileVersion is not $version"
wine regsvr32 /s /u 'C:\windows\system32\SarvikVT.OCX'
rm -f "$sys32/SarvikVT.OCX"
diff -u "$work/regsvr32-registration.txt" "$work/msi-registration.txt" ||
  fail "the MSI's registration differs from the control's own (above: - regsvr32, + MSI)"

echo "== Authenticode: signed files verify, a changed byte does not"
cp "$build/bin/TsfetchV.dll" "$work/TsfetchV.dll"
"$scripts/dist-sign" "$cert" "$work/cert/test-signing.key" "$work/TsfetchV.dll" || fail "signing a PE failed"
for signed in "$msi" "$cab" "$work/TsfetchV.dll"; do
  osslsigncode verify -CAfile "$cert" -in "$signed" >/dev/null 2>&1 || fail "$(basename "$signed") does not verify"
  tampered=$work/tampered-$(basename "$signed")
  cp "$signed" "$tampered"
  offset=$(( $(stat -c %s "$tampered") / 3 ))
  byte=$(od -An -tu1 -j "$offset" -N1 "$tampered" | tr -d ' ')
  printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of="$tampered" bs=1 seek="$offset" conv=notrunc status=none
  osslsigncode verify -CAfile "$cert" -in "$tampered" >/dev/null 2>&1 &&
    fail "$(basename "$signed") with byte $offset changed still verifies"
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
