<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CommandLine</name>
    <message>
        <source>--dir needs a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--report needs a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--parallel needs a number of scales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--parallel wants a whole number of scales from 1, not &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option %1 (see --help)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: tarvonix [OPTIONS] [JOB KIND ARGUMENT]...
Moves data between this computer and label-printing scales: finds the scales,
converts and uploads products and messages, reads products and sales back,
erases files.

Options (before the first job):
  --all          serve every scale found without asking, as if Autoload were
                 at least their number (for unattended runs)
  --console      run without a window (also when no display is available)
  --dir DIR      working folder for the logs, settings and files (default: the
                 folder that WorkingFolder.txt beside the program names,
                 /opt/tarvonix or %ProgramData%\tarvonix when installed; else
                 the folder of the program)
  -h, --help     this text
  --parallel N   serve up to N scales at the same time (default: [Global]
                 Parallel, else 1); serial scales on different ports too,
                 while the items of one port or one address take turns
  -q, --quiet    the console prints nothing on standard output unless it asks
                 for the scales; errors and what fell short still go to
                 standard error
  --report FILE  at the end of the run, write what happened to FILE as one JSON
                 document (see the manual page); - is standard output
  --version      the version
Qt&apos;s documented options (-platform NAME, -style NAME, -reverse, ...) may come
too; any other word that starts with - before the first job ends the run
(exit code 2).

Jobs, any number, carried out as conversions, then upload, download, erase:
  WRITE 1 FILE.csv    products CSV into products.dat, uploaded
  WRITE 101 FILE.csv  products CSV into products.add, uploaded record by record
  WRITE 5 FILE.csv    messages CSV into text.dat, uploaded
  READ 1 0            the scales&apos; products into Products.csv
  READ 8 DATE|0       the scales&apos; sales into Transact&lt;scale&gt;.csv, after sending
                      DATE: the date as the regional settings write it,
                      optionally with the time, or ISO 8601 in every locale
                      (2026-12-15, 2026-12-15T14:30 or 2026-12-15T14:30:15);
                      0 sends zeros
  READ N 0            scale file N (1..11) as it is
  ERASE N 0           erase scale file N (1..11)

Every argument belongs to a whole triple; a job word in other than capitals, a
kind that is not a whole number (or is -1) or a READ 8 date that is no date
ends the run before anything is touched (exit code 2).

More scales than Autoload (and no --all): the window waits for OK, the console
asks on the terminal for their numbers (2 4, ranges such as 1-3, or all); an
empty answer, q or the end of input cancels, and without a terminal the run
ends (exit code 3).

Without jobs the scales found are only listed: the window stays until it is
closed, the console prints them; nothing but the logs is written (exit code 0,
3 when none was found).

Files in the working folder, their names matched under any case:
  Scales.txt     optional list of scale addresses, one per line, instead of
                 the network search; blank lines, blanks around an address and
                 a UTF-8 byte order mark are ignored
  Tarvonix.ini   the settings, [Global]: Autoload=N, up to how many scales are
                 served without asking (default 1); Parallel=N, how many at the
                 same time (default 1); SummarySeconds=N, how long the window
                 shows what fell short (default 30, 0 closes at once);
                 ArchiveDays=N, after how many days a run folder of archive/
                 may go (default 30, 0 deletes instead of archiving);
                 ArchiveRuns=N, how many of the newest run folders stay
                 (default 30); CsvQuotes=auto|spreadsheet|literal, how double
                 quotes in the CSV files are read (default auto). [Ports]
                 COM1=/dev/ttyUSB0 maps a serial port, an empty value disables
                 it. A wrong value ends the run (exit code 2)
  Tv.log, Tvt.log  the logs
  log.dat        the last command line
  convert.log    the conversions&apos; report
  tarvonix.lock  held by the run: a second run against the same folder ends
                 at once (exit code 2)
  archive/       the files a scale gave in earlier runs, a folder for each run

Signals: SIGTERM, SIGINT and SIGHUP are taken as closing the window. Before
the jobs nothing is done (exit code 3); during them a file being read stops at
its next block, one being sent goes to its end, and the run stops (exit code
1). A second signal ends the program at once.

Exit codes:
  0  every job done on every chosen scale (a file a scale does not have is
     reported absent)
  1  a scale not reached, a transfer failed, a file incomplete or not saved,
     an erase withheld, refused or unanswered, an item not attempted because
     the link to the scale ended, a kind skipped, or the run stopped by
     closing the window or a signal
  2  an error: a file error, a WRITE file missing or unreadable, an invalid
     argument, a setting out of its range, a result file that cannot be
     written, or a working folder not writable or in use by another run
  3  nothing served (no scale found, none chosen, or the window closed before
     the jobs)
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>No scale chosen: nothing was done.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More scales were found than Autoload allows, and no one is here to choose: for an unattended run start it with --all to serve every scale found, or set [Global] Autoload in &quot;Tarvonix.ini&quot; to at least %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped By %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scales to serve (numbers, ranges such as 1-3, or all; Enter or q cancels): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no scale number: answer with numbers from 1 to %2, ranges such as 1-3, or all.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not in the list: the scales are numbered from 1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; runs backwards: a range goes from the smaller number to the larger, such as 1-3.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>File not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be put in place</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be synced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be opened as a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be moved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot;, record %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot;, row %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, column %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;Transact.dat&quot; cannot be renamed to &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file of that name exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in use by another program: close it and run again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in use by %2: close it and run again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FolderLock</name>
    <message>
        <source>it is a symbolic link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an unknown process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>process %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the computer of id %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; cannot be locked: &quot;%2&quot;: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; is in use by another run: %2. Start again when it has ended, or give another folder with --dir DIR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; is in use by another run on another computer: %2. The lock is the file &quot;%3&quot;: if %4 runs no tarvonix, remove that file and start again; or give another folder with --dir DIR</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>JobArguments</name>
    <message>
        <source>job argument %1 &quot;%2&quot;: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a job; the jobs are WRITE, READ and ERASE, in capitals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the kind is not a whole number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the kind reads as -1, which is no kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WRITE takes the kind 1 (products), 5 (messages) or 101 (product additions)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes a scale file number from %2 to %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the last job is incomplete: every job takes three arguments, JOB KIND ARGUMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file cannot be read: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл &quot;%1&quot; не найден</source>
        <translation>File &quot;%1&quot; not found</translation>
    </message>
    <message>
        <source>the date as %1, optionally followed by the time as %2 (such as &quot;%3&quot;), or as yyyy-MM-dd, optionally followed by T and the time as HH:mm[:ss] (such as &quot;2010-03-05T14:30:15&quot;), or 0 for none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dMyHhms</source>
        <extracomment>The letters of a date format for day, month, year, hour (24), hour (12), minute, second.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid date and time; expected %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В файле «%1» строки разделены только знаком CR: сохраните его с CR LF или LF</source>
        <translation>In the file &quot;%1&quot; the lines are separated by CR alone: save it with CR LF or LF</translation>
    </message>
    <message>
        <source>В файле «%1» столбцы разделены не знаком «;»: сохраните его с разделителем полей «;»</source>
        <translation>In the file &quot;%1&quot; the columns are not separated by &quot;;&quot;: save it with &quot;;&quot; as the field delimiter</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл «%1»</source>
        <translation>The file &quot;%1&quot; cannot be read</translation>
    </message>
</context>
<context>
    <name>Jobs</name>
    <message>
        <source>База товаров в весах не найдена</source>
        <translation>No products database in the scale</translation>
    </message>
    <message>
        <source>Файл транзакций в весах не найден</source>
        <translation>No transactions file in the scale</translation>
    </message>
    <message>
        <source>Файл в весах не найден</source>
        <translation>No such file in the scale</translation>
    </message>
    <message>
        <source>Получение данных завершено</source>
        <translation>Reception of data complete</translation>
    </message>
    <message>
        <source>Стирание файлов завершено</source>
        <translation>Erasing of files complete</translation>
    </message>
    <message>
        <source>Выгрузка данных в весы</source>
        <translation>Uploading data to the scale</translation>
    </message>
    <message>
        <source>Получение данных от весов</source>
        <translation>Receiving data from the scale</translation>
    </message>
    <message>
        <source>Стирание файлов в весах</source>
        <translation>Erasing files in the scale</translation>
    </message>
    <message>
        <source>Подключение к весам: </source>
        <translation>Connecting to the scale: </translation>
    </message>
    <message>
        <source>Ошибка подключения к весам: </source>
        <translation>Cannot connect to the scale: </translation>
    </message>
    <message>
        <source>Ошибка передачи данных</source>
        <translation>Data transfer error</translation>
    </message>
    <message>
        <source>Выгрузка завершена успешно</source>
        <translation>Upload completed successfully</translation>
    </message>
    <message>
        <source>Получение данных выполнено не полностью</source>
        <translation>Data reception not completed</translation>
    </message>
    <message>
        <source>Стирание файлов выполнено не полностью</source>
        <translation>Erasing files not completed</translation>
    </message>
</context>
<context>
    <name>Outcome</name>
    <message>
        <source>absent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skipped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>erased</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unanswered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>refused by the scale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not attempted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the link to the scale ended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>received %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>incomplete: %1 blocks, %2 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>incomplete: %1 of %2 blocks, %3 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sent %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 replies failed their CRC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, not saved: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>erase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not verified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not read completely</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its copy on disk was replaced or removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a broken reply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reply within %1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a reply that is no block %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the block count changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an empty block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no end after block 65535</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no serial port COM1 to COM9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a block was answered with something other than its acknowledgement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no usable reply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reply in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the connection could not be made or was closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the serial port could not be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>replies failed their check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a reply for another block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a block was not acknowledged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale ended the file early</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its conversion failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file cannot be sent as it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no scale file has this number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale ended the file after block %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale closed the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a reply to another request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an &quot;F&quot; that is not about file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale closed the connection without answering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale did not answer within %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run again to finish the work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is still in the scale: the next run reads it again, so nothing is lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale did not erase the file: it is still there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not known whether the scale erased the file: read it again to see</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>check that the scale is switched on and connected, then run again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>check that the serial port exists, that the scale is connected to it and that no other program holds it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale refused the file: check that the file suits this scale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scale&apos;s replies were wrong: check the cable or the network and run again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>free space on the disk, or check the rights to the working folder, then run again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what the scale gave is saved as it came; give the file and this message to whoever looks after the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>correct the file named and run again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>check the file number of the job</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>products</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>label formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>barcodes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>logos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>keyboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>totals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>date and time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>added products</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (file %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program holds a file of the reading open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>close the program that holds the file named and run again; the sales stay in the scale until then</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, kept as %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>%1 B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.%2 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scales: %1 of %2 done, %3 under way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scale %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>the run was stopped before its turn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an error ended the run before its turn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the choice of scales was not confirmed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the run was asked no job</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file to convert was not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the run ended before its turn</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>Возможные причины:</source>
        <translation>Possible causes:</translation>
    </message>
    <message>
        <source>- общие:</source>
        <translation>- in general:</translation>
    </message>
    <message>
        <source>1. Весы не включены.</source>
        <translation>1. The scale is not switched on.</translation>
    </message>
    <message>
        <source>- при подключении по COM-порту:</source>
        <translation>- when connected through a COM port:</translation>
    </message>
    <message>
        <source>1. Неисправен интерфейсный кабель COM.</source>
        <translation>1. The COM interface cable is faulty.</translation>
    </message>
    <message>
        <source>2. COM-порт отключен или отсутствует в системе.</source>
        <translation>2. The COM port is disabled or absent from the system.</translation>
    </message>
    <message>
        <source>3. COM-порт занят другим приложением.</source>
        <translation>3. The COM port is in use by another application.</translation>
    </message>
    <message>
        <source>- при подключении по Ethernet:</source>
        <translation>- when connected through Ethernet:</translation>
    </message>
    <message>
        <source>1. Неисправен интерфейсный кабель Ethernet.</source>
        <translation>1. The Ethernet interface cable is faulty.</translation>
    </message>
    <message>
        <source>2. Настройки сети в весах не соответствуют настройкам сети компьютера.</source>
        <translation>2. The scale&apos;s network settings do not match the computer&apos;s.</translation>
    </message>
    <message>
        <source>3. Обмен данными с весами блокирован брандмауэром системы.</source>
        <translation>3. The system&apos;s firewall blocks the exchange with the scale.</translation>
    </message>
    <message>
        <source>Поиск весов...</source>
        <translation>Searching for scales...</translation>
    </message>
    <message>
        <source>Ни одни весы не найдены</source>
        <translation>No scale found</translation>
    </message>
    <message>
        <source>Найдено весов: %1</source>
        <translation>Scales found: %1</translation>
    </message>
    <message>
        <source>Анализ файлов...</source>
        <translation>Analysing files...</translation>
    </message>
    <message>
        <source>Анализ файлов...OK</source>
        <translation>Analysing files...OK</translation>
    </message>
    <message>
        <source>Выберите весы и нажмите кнопку &quot;OK&quot;</source>
        <translation>Choose the scales and press &quot;OK&quot;</translation>
    </message>
    <message>
        <source>%1: %2: %3 replies failed their CRC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 scales at once would need more open files than the system allows (%2): serving %3 at once</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunError</name>
    <message>
        <source>&apos;%1&apos; is not a valid date and time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line ends are CR only; save the file with CR LF or LF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;&apos;%1&apos;&apos; is not a valid date and time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range check error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integer overflow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the quotes that open this field never close: the file ends inside them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file begins as UTF-8 (byte order mark), but this text is not UTF-8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the character &quot;%1&quot; (U+%2) is not in Windows-1251, the code page of the scales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tabs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no PLU: give the product its PLU; a product added to a scale&apos;s own without one could replace another</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the columns are separated by %1, not by &quot;;&quot;: save the file again with &quot;;&quot; as the field delimiter (LibreOffice: Save As, Text CSV, Field delimiter &quot;;&quot;; Excel: &quot;CSV (разделители - запятые)&quot;, which writes &quot;;&quot; where it is the list separator of the Windows regional settings, as in Russian ones)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;,&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>нет связи с весами</source>
        <translation>no connection to the scales</translation>
    </message>
    <message>
        <source>ошибка передачи данных</source>
        <translation>data transfer error</translation>
    </message>
    <message>
        <source>выполнено</source>
        <translation>done</translation>
    </message>
    <message>
        <source>не выполнялось: работа прекращена раньше</source>
        <translation>not done: the run ended before</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Остановка</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>работа остановлена пользователем</source>
        <translation>the run was stopped</translation>
    </message>
    <message>
        <source>Файл занят</source>
        <translation>File in use</translation>
    </message>
</context>
<context>
    <name>Scales</name>
    <message>
        <source>COM%1 is disabled in the [Ports] section of the settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (the user must be in the group that owns the device, dialout on Debian)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: cannot be set to %2 baud, 8N1: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no connection within %1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the connection was refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no such host</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>[Global] %1=&quot;%2&quot; in &quot;%3&quot; is not a whole number from %4 to %5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Global] %1=&quot;%2&quot; in &quot;%3&quot; is not one of %4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Start</name>
    <message>
        <source>the working folder &quot;%1&quot; cannot be written; choose another with --dir DIR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В рабочую папку «%1» нельзя записывать.
Укажите другую папку: tarvonix --dir ПАПКА</source>
        <translation>The working folder &quot;%1&quot; cannot be written.
Choose another folder: tarvonix --dir FOLDER</translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; cannot be written by the user %2; an administrator can add the user to the group %3 (adduser %2 %3; it takes effect at the next login), or choose another folder with --dir DIR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользователь %2 не может записывать в рабочую папку «%1».
Администратор может добавить его в группу %3 (adduser %2 %3); это подействует после нового входа в систему.
Или укажите другую папку: tarvonix --dir ПАПКА</source>
        <translation>The user %2 cannot write to the working folder &quot;%1&quot;.
An administrator can add the user to the group %3 (adduser %2 %3); it takes effect at the next login.
Or choose another folder: tarvonix --dir FOLDER</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is neither a regular file, a FIFO nor a character device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its name is not valid in the system&apos;s encoding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the result file &quot;%1&quot; cannot be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the result file cannot be written: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the installation&apos;s setting &quot;%1&quot; cannot be used: %2; name a working folder with --dir DIR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is longer than a folder&apos;s name can be</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not UTF-8 or UTF-16 text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it names no full path of a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it names no folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StopSignals</name>
    <message>
        <source>stopping: a file being read ends at the next block and is kept as it came, and nothing more is erased. A second signal ends the program at once.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Загрузка данных</source>
        <translation>Data transfer</translation>
    </message>
    <message>
        <source>Весы</source>
        <translation>Scales</translation>
    </message>
    <message>
        <source>Задание</source>
        <translation>Job</translation>
    </message>
    <message>
        <source>Итог</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Работа прервана ошибкой</source>
        <translation>The run ended with an error</translation>
    </message>
    <message>
        <source>Задания выполнены не полностью</source>
        <translation>The jobs were not all done</translation>
    </message>
    <message>
        <source>Закрыть (%1)</source>
        <translation>Close (%1)</translation>
    </message>
    <message>
        <source>Файл &quot;%1&quot; не найден</source>
        <translation>File &quot;%1&quot; not found</translation>
    </message>
</context>
</TS>
