# fish completion for tarnwell-extract: options, modes, formats; file names otherwise.
complete -c tarnwell-extract -l mode -x -d 'The extraction mode' -a '1\t"the ZIP line"
2\t"1 line above"
3\t"2 lines above"
4\t"--above lines above"
5\t"all lines above"
6\t"whole paragraphs"
7\t"--below lines below"
8\t"2 lines below"
9\t"1 line below"
10\t"all lines below"'
complete -c tarnwell-extract -l above -x -d 'The count of lines above for mode 4'
complete -c tarnwell-extract -l below -x -d 'The count of lines below for mode 7'
complete -c tarnwell-extract -s j -l threads -x -d 'Files scanned at once'
complete -c tarnwell-extract -l raw -d 'Read every file as bytes: no documents or UTF-16 converted'
complete -c tarnwell-extract -l no-ocr -d 'Do not read scans through OCR: report them'
complete -c tarnwell-extract -s v -l verbose -d 'Say on standard error which files are read through OCR'
complete -c tarnwell-extract -l strict -d 'Only lines that end as an address does: state or city, ZIP code, country'
complete -c tarnwell-extract -l unique -d 'Keep the first group of each address, drop later ones of the same text'
complete -c tarnwell-extract -l format -x -d 'What is written' -a 'rows\t"each row and a newline"
jsonl\t"one JSON object per row"
records\t"RFC 4180 CSV, one record per address"
text\t"the window\'s text file"
csv\t"the window\'s comma-delimited file"
clipboard\t"the window\'s clipboard text"'
complete -c tarnwell-extract -s H -l with-filename -d 'Print the file name before each row and count'
complete -c tarnwell-extract -l no-filename -d 'Print no file name before rows or counts'
complete -c tarnwell-extract -l follow -d 'Follow symbolic links in the folders given'
complete -c tarnwell-extract -s q -l quiet -d 'Write nothing: the exit status tells whether a row was found'
complete -c tarnwell-extract -s m -l max-count -x -d 'Keep the first N groups of each file'
complete -c tarnwell-extract -s s -l no-messages -d 'Do not write the files that could not be read'
complete -c tarnwell-extract -l spreadsheet-safe -d 'Write a quote before cells a spreadsheet would run as formulas'
complete -c tarnwell-extract -s n -l line-number -d 'Print the line number before each row'
complete -c tarnwell-extract -s 0 -l null -d 'End file names with a NUL'
complete -c tarnwell-extract -l output -r -F -d 'Write to FILE instead of standard output'
complete -c tarnwell-extract -l ext -x -d 'The extension of the files a folder adds'
complete -c tarnwell-extract -l list-files -d 'Print the files that would be read, and read none'
complete -c tarnwell-extract -l files-from -r -F -d 'Read the PATHs from FILE (- for standard input)'
complete -c tarnwell-extract -l label -x -d 'The name of standard input'
complete -c tarnwell-extract -s l -l files-with-addresses -d 'Print the names of the files that gave rows'
complete -c tarnwell-extract -s L -l files-without-address -d 'Print the names of the files that gave no row'
complete -c tarnwell-extract -l count -d 'Print each file\'s count of rows'
complete -c tarnwell-extract -l stats -d 'Write a summary to standard error at the end'
complete -c tarnwell-extract -l glob -x -d 'Take (or with ! leave out) the files a folder adds'
complete -c tarnwell-extract -s h -l help -d 'Print the help and exit'
complete -c tarnwell-extract -s V -l version -d 'Print the version and exit'
