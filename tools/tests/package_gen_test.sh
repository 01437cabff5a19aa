#!/usr/bin/env bash
# kormel-packagegen on small sources: the packages it writes, and the sources it refuses.
#   package_gen_test.sh <kormel-packagegen> <mapping file "Language">
set -euo pipefail
gen=$1
mapping=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

glossary=$'凭证\t傳票\tvoucher\n单别\t單別\tdocument type|type\n'

# sources DIR GLOSSARY PACKAGE-ROWS: a sources folder with one package TfrmA.
sources() {
    mkdir -p "$1/packages"
    printf '%s' "$2" > "$1/Glossary.tsv"
    printf '%s' "$3" > "$1/packages/TfrmA.tsv"
}

# The packages of good sources: Taiwan terms in Big5, English, the replaced forms listed.
sources "$work/good" "$glossary" $'# comment\nbtnA\tCaption\t凭证单别(&V)\tVoucher type (&V)\nsMsg\tMsg\t第一行\\n第二行\tLine one\\nLine two\n'
if ! "$gen" "$work/good" "$mapping" "$work/out" 2> "$work/err"; then
    echo "FAIL good sources refused: $(cat "$work/err")"; failures=$((failures + 1))
else
    cht=$(iconv -f BIG5 -t UTF-8 "$work/out/CHT/TfrmA.Lng")
    chs=$(iconv -f GBK -t UTF-8 "$work/out/CHS/TfrmA.Lng")
    eng=$(cat "$work/out/ENG/TfrmA.Lng")
    replaced=$(iconv -f BIG5 -t UTF-8 "$work/out/CHT/Replaced.txt")
    for check in \
        "CHT holds the Taiwan term:$cht:傳票單別(&amp;V)" \
        "CHT declares Big5:$cht:encoding=\"Big5\"" \
        "CHT converts the rest:$cht:第一行&#10;第二行" \
        "CHS keeps the text:$chs:凭证单别(&amp;V)" \
        "ENG holds the English:$eng:<btnA Caption=\"Voucher type (&amp;V)\"/>" \
        "ENG message:$eng:<sMsg Msg=\"Line one&#10;Line two\"/>" \
        "replaced forms:$replaced:憑證"; do
        what=${check%%:*}; rest=${check#*:}; text=${rest%:*}; want=${rest##*:}
        if [[ "$text" != *"$want"* ]]; then
            echo "FAIL $what: no \"$want\" in: $text"; failures=$((failures + 1))
        fi
    done
    if [[ "$cht" == *憑證* ]]; then
        echo "FAIL CHT keeps the replaced form 憑證"; failures=$((failures + 1))
    fi
fi

# Sources that are refused, with the reason named.
refused() {
    local what=$1 rows=$2 reason=$3 dir="$work/case$RANDOM"
    sources "$dir" "$glossary" "$rows"
    if "$gen" "$dir" "$mapping" "$dir/out" 2> "$dir/err"; then
        echo "FAIL $what: accepted"; failures=$((failures + 1))
    elif ! grep -q -- "$reason" "$dir/err"; then
        echo "FAIL $what: \"$(cat "$dir/err")\" does not say \"$reason\""; failures=$((failures + 1))
    fi
}
refused "a row without English" $'btnA\tCaption\t确定\t\n' "TfrmA.tsv:1: no English"
refused "English that is not ASCII" $'btnA\tCaption\t确定\tOK！\n' "not ASCII"
refused "English without the glossary's term" $'btnA\tCaption\t凭证格式\tFormats\n' \
    "lacks the glossary's English \"voucher\""
refused "a row of three columns" $'btnA\tCaption\t确定\n' "expected 4 columns, found 3"
refused "a row without element" $'\tCaption\t确定\tOK\n' "element and property path"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all passed"
