#!/bin/sh
# The README's links to files (documents, pictures) lead to files beside
# it: in the source tree, and where make install and the Debian package
# put it.
#   check_links.sh README FOLDER
# FOLDER is where the README's relative paths start. Names each link that
# leads nowhere, and fails then.
readme=$1
folder=$2
status=0
for link in $(grep -o '](\([^)#:]*\))' "$readme" | sed 's/^](//; s/)$//' | sort -u); do
    [ -f "$folder/$link" ] && continue
    echo "check_links: $readme links $link, which $folder does not hold" >&2
    status=1
done
exit "$status"
