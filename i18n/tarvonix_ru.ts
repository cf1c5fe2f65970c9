<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>--dir needs a folder</source>
        <translation>--dir требует папку</translation>
    </message>
    <message>
        <source>--report needs a file</source>
        <translation>--report требует файл</translation>
    </message>
    <message>
        <source>--parallel needs a number of scales</source>
        <translation>--parallel требует число весов</translation>
    </message>
    <message>
        <source>--parallel wants a whole number of scales from 1, not &quot;%1&quot;</source>
        <translation>--parallel требует целое число весов от 1, а не «%1»</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 требует значение</translation>
    </message>
    <message>
        <source>unknown option %1 (see --help)</source>
        <translation>неизвестный параметр %1 (см. --help)</translation>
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
        <translation>Запуск: tarvonix [ПАРАМЕТРЫ] [ЗАДАНИЕ ТИП АРГУМЕНТ]...
Переносит данные между этим компьютером и весами с печатью этикеток: находит
весы, преобразует и выгружает товары и сообщения, получает из весов товары
и продажи, стирает файлы.

Параметры (до первого задания):
  --all          обслужить все найденные весы без вопроса, как если бы Autoload
                 было не меньше их числа (для запуска без оператора)
  --console      работать без окна (так же и тогда, когда экрана нет)
  --dir ПАПКА    рабочая папка для журналов, настроек и файлов (по умолчанию
                 папка, названная в WorkingFolder.txt рядом с программой:
                 /opt/tarvonix или %ProgramData%\tarvonix после установки;
                 иначе папка программы)
  -h, --help     этот текст
  --parallel N   обслуживать до N весов одновременно (по умолчанию [Global]
                 Parallel, иначе 1); весы на разных COM-портах тоже, а строки
                 одного порта или одного адреса обслуживаются по очереди
  -q, --quiet    консоль ничего не выводит в стандартный вывод, если не
                 спрашивает номера весов; ошибки и невыполненное по-прежнему
                 выводятся в стандартный поток ошибок
  --report ФАЙЛ  в конце работы записать в ФАЙЛ, что произошло, одним
                 документом JSON (см. страницу руководства); «-» — стандартный
                 вывод
  --version      версия
Можно указать и документированные параметры Qt (-platform ИМЯ, -style ИМЯ,
-reverse, ...); любое другое слово, начинающееся с «-», до первого задания
завершает работу (код 2).

Задания, в любом числе, выполняются так: преобразования, затем выгрузка,
получение, стирание:
  WRITE 1 ФАЙЛ.csv    товары из CSV в products.dat, выгружаются
  WRITE 101 ФАЙЛ.csv  товары из CSV в products.add, выгружаются по одной записи
  WRITE 5 ФАЙЛ.csv    сообщения из CSV в text.dat, выгружаются
  READ 1 0            товары из весов в Products.csv
  READ 8 ДАТА|0       продажи из весов в Transact&lt;весы&gt;.csv, после отправки
                      ДАТЫ: дата так, как её пишут региональные настройки,
                      можно со временем, или ISO 8601 при любом языке
                      (2026-12-15, 2026-12-15T14:30 или 2026-12-15T14:30:15);
                      0 отправляет нули
  READ N 0            файл весов N (1..11) как есть
  ERASE N 0           стереть файл весов N (1..11)

Каждый аргумент входит в целую тройку; слово задания не заглавными буквами,
тип файла, который не является целым числом (или равен -1), или неверная дата
READ 8 завершают работу до того, как что-либо затронуто (код 2).

Весов больше, чем Autoload (и нет --all): окно ждёт нажатия OK, консоль
спрашивает их номера на терминале (2 4, диапазоны вида 1-3 или «все»); пустой
ответ, q или конец ввода отменяют, а без терминала работа завершается (код 3).

Без заданий найденные весы только перечисляются: окно остаётся открытым, пока
его не закроют, консоль выводит список; пишутся только журналы (код 0, 3 если
весы не найдены).

Файлы в рабочей папке, имена без учёта регистра:
  Scales.txt     необязательный список адресов весов, по одному в строке,
                 вместо поиска в сети; пустые строки, пробелы вокруг адреса
                 и метка порядка байтов UTF-8 не учитываются
  Tarvonix.ini   настройки, [Global]: Autoload=N — до скольких весов
                 обслуживается без вопроса (по умолчанию 1); Parallel=N —
                 сколько одновременно (по умолчанию 1); SummarySeconds=N —
                 сколько секунд окно показывает невыполненное (по умолчанию 30,
                 0 закрывает сразу); ArchiveDays=N — через сколько дней папка
                 запуска в archive/ может быть удалена (по умолчанию 30,
                 0 удаляет вместо архивирования); ArchiveRuns=N — сколько
                 последних папок запусков остаётся (по умолчанию 30);
                 CsvQuotes=auto|spreadsheet|literal — как читаются двойные
                 кавычки в файлах CSV (по умолчанию «auto»). [Ports]
                 COM1=/dev/ttyUSB0 назначает COM-порт, пустое значение
                 отключает его. Неверное значение завершает работу (код 2)
  Tv.log, Tvt.log  журналы
  log.dat        последняя командная строка
  convert.log    отчёт о преобразованиях
  tarvonix.lock  занят на время работы: второй запуск с той же папкой сразу
                 завершается (код 2)
  archive/       файлы, полученные из весов при прежних запусках, по папке
                 на запуск

Сигналы: SIGTERM, SIGINT и SIGHUP принимаются как закрытие окна. До начала
заданий ничего не делается (код 3); во время заданий получаемый файл
прерывается на следующем блоке, отправляемый передаётся до конца, и работа
останавливается (код 1). Второй сигнал сразу завершает программу.

Коды завершения:
  0  все задания выполнены на всех выбранных весах (файл, которого в весах нет,
     отмечается как отсутствующий)
  1  нет связи с весами, передача не удалась, файл получен не полностью
     или не сохранён, стирание не выполнено, отклонено или осталось без ответа,
     файл не запрошен, потому что связь с весами прервалась, тип файла пропущен,
     или работа остановлена закрытием окна или сигналом
  2  ошибка: ошибка файла, файл для WRITE не найден или не читается, неверный
     аргумент, настройка вне допустимого диапазона, файл результата нельзя
     записать, в рабочую папку нельзя записывать или она занята другим
     запуском
  3  ничего не обслужено (весы не найдены, не выбраны, или окно закрыто до
     начала заданий)
</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>No scale chosen: nothing was done.</source>
        <translation>Весы не выбраны: ничего не сделано.</translation>
    </message>
    <message>
        <source>More scales were found than Autoload allows, and no one is here to choose: for an unattended run start it with --all to serve every scale found, or set [Global] Autoload in &quot;Tarvonix.ini&quot; to at least %1.</source>
        <translation>Найдено больше весов, чем позволяет Autoload, а выбрать некому: для работы без оператора запустите с --all, чтобы обслужить все найденные весы, или задайте [Global] Autoload в «Tarvonix.ini» не меньше %1.</translation>
    </message>
    <message>
        <source>Stopped By %1</source>
        <translation>Остановлено сигналом %1</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; does not exist.</source>
        <translation>Файл «%1» не найден.</translation>
    </message>
    <message>
        <source>Scales to serve (numbers, ranges such as 1-3, or all; Enter or q cancels): </source>
        <translation>Какие весы обслужить (номера, диапазоны вида 1-3 или «все»; Enter или q отменяет): </translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no scale number: answer with numbers from 1 to %2, ranges such as 1-3, or all.</source>
        <translation>«%1» — не номер весов: укажите номера от 1 до %2, диапазоны вида 1-3 или «все».</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not in the list: the scales are numbered from 1 to %2.</source>
        <translation>«%1» нет в списке: весы пронумерованы от 1 до %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; runs backwards: a range goes from the smaller number to the larger, such as 1-3.</source>
        <translation>«%1»: диапазон указывается от меньшего номера к большему, например 1-3.</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>File not found</source>
        <translation>Файл не найден</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a regular file</source>
        <translation>«%1» — не обычный файл</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; cannot be read</source>
        <translation>не удалось прочитать «%2»: %1</translation>
    </message>
    <message>
        <source>cannot be created</source>
        <translation>не удалось создать</translation>
    </message>
    <message>
        <source>cannot be written</source>
        <translation>не удалось записать</translation>
    </message>
    <message>
        <source>cannot be closed</source>
        <translation>не удалось закрыть</translation>
    </message>
    <message>
        <source>cannot be put in place</source>
        <translation>не удалось переименовать в окончательное имя</translation>
    </message>
    <message>
        <source>cannot be synced</source>
        <translation>не удалось сбросить на диск</translation>
    </message>
    <message>
        <source>cannot be opened as a folder</source>
        <translation>не удалось открыть как папку</translation>
    </message>
    <message>
        <source>cannot be moved</source>
        <translation>не удалось переместить</translation>
    </message>
    <message>
        <source>&quot;%1&quot;, record %2</source>
        <translation>«%1», запись %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot;, row %2</source>
        <translation>«%1», строка %2</translation>
    </message>
    <message>
        <source>, column %1</source>
        <translation>, столбец %1</translation>
    </message>
    <message>
        <source>&quot;Transact.dat&quot; cannot be renamed to &quot;%1&quot;: %2</source>
        <translation>не удалось переименовать «Transact.dat» в «%1»: %2</translation>
    </message>
    <message>
        <source>a file of that name exists</source>
        <translation>файл с таким именем уже есть</translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;</source>
        <translation>Не удалось создать папку «%1»</translation>
    </message>
    <message>
        <source>cannot be removed</source>
        <translation>не удалось удалить</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>«%1»</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; %3</source>
        <translation>%3 «%2»: %1</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot;</source>
        <translation>%1: «%2»</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in use by another program: close it and run again</source>
        <translation>«%1» занят другой программой: закройте её и запустите снова</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in use by %2: close it and run again</source>
        <translation>«%1» занят программой %2: закройте её и запустите снова</translation>
    </message>
</context>
<context>
    <name>FolderLock</name>
    <message>
        <source>it is a symbolic link</source>
        <translation>это символическая ссылка</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>an unknown process</source>
        <translation>неизвестный процесс</translation>
    </message>
    <message>
        <source>process %1</source>
        <translation>процесс %1</translation>
    </message>
    <message>
        <source> on %1</source>
        <translation> на %1</translation>
    </message>
    <message>
        <source>the computer of id %1</source>
        <translation>компьютер с идентификатором %1</translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; cannot be locked: &quot;%2&quot;: %3</source>
        <translation>не удалось занять рабочую папку «%1»: «%2»: %3</translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; is in use by another run: %2. Start again when it has ended, or give another folder with --dir DIR</source>
        <translation>рабочая папка «%1» занята другим запуском: %2. Запустите снова, когда он завершится, или укажите другую папку: --dir ПАПКА</translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; is in use by another run on another computer: %2. The lock is the file &quot;%3&quot;: if %4 runs no tarvonix, remove that file and start again; or give another folder with --dir DIR</source>
        <translation>рабочая папка «%1» занята другим запуском на другом компьютере: %2. Папку занимает файл «%3»: если на %4 программа tarvonix не работает, удалите этот файл и запустите снова; или укажите другую папку: --dir ПАПКА</translation>
    </message>
</context>
<context>
    <name>JobArguments</name>
    <message>
        <source>job argument %1 &quot;%2&quot;: %3</source>
        <translation>%1-й аргумент («%2»): %3</translation>
    </message>
    <message>
        <source>not a job; the jobs are WRITE, READ and ERASE, in capitals</source>
        <translation>это не задание; задания: WRITE, READ и ERASE, заглавными буквами</translation>
    </message>
    <message>
        <source>the kind is not a whole number</source>
        <translation>тип файла не является целым числом</translation>
    </message>
    <message>
        <source>the kind reads as -1, which is no kind</source>
        <translation>тип файла читается как -1, а такого типа нет</translation>
    </message>
    <message>
        <source>WRITE takes the kind 1 (products), 5 (messages) or 101 (product additions)</source>
        <translation>WRITE принимает тип файла 1 (товары), 5 (сообщения) или 101 (добавляемые товары)</translation>
    </message>
    <message>
        <source>%1 takes a scale file number from %2 to %3</source>
        <translation>%1 принимает номер файла весов от %2 до %3</translation>
    </message>
    <message>
        <source>the last job is incomplete: every job takes three arguments, JOB KIND ARGUMENT</source>
        <translation>последнее задание неполное: каждое задание занимает три аргумента, ЗАДАНИЕ ТИП АРГУМЕНТ</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>файл не найден</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>the file cannot be read: </source>
        <translation>не удалось прочитать файл: </translation>
    </message>
    <message>
        <source>Файл &quot;%1&quot; не найден</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the date as %1, optionally followed by the time as %2 (such as &quot;%3&quot;), or as yyyy-MM-dd, optionally followed by T and the time as HH:mm[:ss] (such as &quot;2010-03-05T14:30:15&quot;), or 0 for none</source>
        <translation>%1 [%2] или ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTЧЧ:ММ[:СС] (например, «%3» или «2010-03-05T14:30:15»), или 0 без даты</translation>
    </message>
    <message>
        <source>dMyHhms</source>
        <extracomment>The letters of a date format for day, month, year, hour (24), hour (12), minute, second.</extracomment>
        <translation>ДМГЧЧМС</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid date and time; expected %2</source>
        <translation>неверная дата; формат %2</translation>
    </message>
    <message>
        <source>В файле «%1» строки разделены только знаком CR: сохраните его с CR LF или LF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>В файле «%1» столбцы разделены не знаком «;»: сохраните его с разделителем полей «;»</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось прочитать файл «%1»</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Jobs</name>
    <message>
        <source>База товаров в весах не найдена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл транзакций в весах не найден</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл в весах не найден</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Получение данных завершено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стирание файлов завершено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выгрузка данных в весы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Получение данных от весов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стирание файлов в весах</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Подключение к весам: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка подключения к весам: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка передачи данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выгрузка завершена успешно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Получение данных выполнено не полностью</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стирание файлов выполнено не полностью</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Outcome</name>
    <message>
        <source>absent</source>
        <translation>отсутствуют в весах</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>пропущены</translation>
    </message>
    <message>
        <source>erased</source>
        <translation>стёрты</translation>
    </message>
    <message>
        <source>unanswered</source>
        <translation>без ответа на стирание</translation>
    </message>
    <message>
        <source>kept</source>
        <translation>не стёрты</translation>
    </message>
    <message>
        <source>refused by the scale</source>
        <translation>отклонены весами</translation>
    </message>
    <message>
        <source>not attempted</source>
        <translation>не запрашивались</translation>
    </message>
    <message>
        <source>the link to the scale ended</source>
        <translation>связь с весами прервалась</translation>
    </message>
    <message>
        <source>received %1 bytes</source>
        <translation>получены, байт: %1</translation>
    </message>
    <message>
        <source>incomplete: %1 blocks, %2 bytes</source>
        <translation>получены не полностью: блоков %1, байт %2</translation>
    </message>
    <message>
        <source>incomplete: %1 of %2 blocks, %3 bytes</source>
        <translation>получены не полностью: блоков %1 из %2, байт %3</translation>
    </message>
    <message>
        <source>sent %1 bytes</source>
        <translation>переданы, байт: %1</translation>
    </message>
    <message>
        <source>, %1 replies failed their CRC</source>
        <translation>, ответов с неверной контрольной суммой: %1</translation>
    </message>
    <message>
        <source>, not saved: </source>
        <translation>, не сохранены: </translation>
    </message>
    <message>
        <source>upload</source>
        <translation>выгрузка:</translation>
    </message>
    <message>
        <source>download</source>
        <translation>получение:</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>стирание:</translation>
    </message>
    <message>
        <source>not reached</source>
        <translation>нет связи с весами</translation>
    </message>
    <message>
        <source>done</source>
        <translation>выполнено</translation>
    </message>
    <message>
        <source>not saved</source>
        <translation>не сохранены</translation>
    </message>
    <message>
        <source>not verified</source>
        <translation>не проверены</translation>
    </message>
    <message>
        <source>not read completely</source>
        <translation>получены не полностью</translation>
    </message>
    <message>
        <source>its copy on disk was replaced or removed</source>
        <translation>их копия на диске заменена или удалена</translation>
    </message>
    <message>
        <source>a broken reply</source>
        <translation>испорченный ответ</translation>
    </message>
    <message>
        <source>no reply within %1 ms</source>
        <translation>весы не ответили за %1 мс</translation>
    </message>
    <message>
        <source>a reply that is no block %1</source>
        <translation>ответ — не блок %1</translation>
    </message>
    <message>
        <source>an &quot;F&quot; that is not about file %1</source>
        <translation>ответ «F» не о файле %1</translation>
    </message>
    <message>
        <source>a reply to another request</source>
        <translation>ответ на другой запрос</translation>
    </message>
    <message>
        <source>the block count changed</source>
        <translation>изменилось число блоков</translation>
    </message>
    <message>
        <source>an empty block</source>
        <translation>пустой блок</translation>
    </message>
    <message>
        <source>no end after block 65535</source>
        <translation>нет конца после блока 65535</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>остановлено</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no serial port COM1 to COM9</source>
        <translation>«%1» — не COM-порт от COM1 до COM9</translation>
    </message>
    <message>
        <source>a block was answered with something other than its acknowledgement</source>
        <translation>на блок пришёл ответ, отличный от подтверждения</translation>
    </message>
    <message>
        <source>no usable reply</source>
        <translation>нет пригодного ответа</translation>
    </message>
    <message>
        <source>no reply in time</source>
        <translation>весы не ответили вовремя</translation>
    </message>
    <message>
        <source>the connection could not be made or was closed</source>
        <translation>не удалось подключиться, или соединение закрыто</translation>
    </message>
    <message>
        <source>the serial port could not be opened</source>
        <translation>не удалось открыть COM-порт</translation>
    </message>
    <message>
        <source>replies failed their check</source>
        <translation>ответы не прошли проверку</translation>
    </message>
    <message>
        <source>a reply for another block</source>
        <translation>ответ на другой блок</translation>
    </message>
    <message>
        <source>a block was not acknowledged</source>
        <translation>блок не подтверждён</translation>
    </message>
    <message>
        <source>the scale ended the file early</source>
        <translation>весы закончили файл раньше времени</translation>
    </message>
    <message>
        <source>it could not be saved</source>
        <translation>не удалось сохранить</translation>
    </message>
    <message>
        <source>its conversion failed</source>
        <translation>не удалось преобразовать</translation>
    </message>
    <message>
        <source>the file cannot be sent as it is</source>
        <translation>файл нельзя отправить в таком виде</translation>
    </message>
    <message>
        <source>no scale file has this number</source>
        <translation>файла весов с таким номером нет</translation>
    </message>
    <message>
        <source>the scale ended the file after block %1</source>
        <translation>весы закончили файл после блока %1</translation>
    </message>
    <message>
        <source>the scale closed the connection</source>
        <translation>весы закрыли соединение</translation>
    </message>
    <message>
        <source>the scale closed the connection without answering</source>
        <translation>весы закрыли соединение, не ответив</translation>
    </message>
    <message>
        <source>the scale did not answer within %1 s</source>
        <translation>весы не ответили за %1 с</translation>
    </message>
    <message>
        <source>run again to finish the work</source>
        <translation>запустите программу ещё раз, чтобы закончить работу</translation>
    </message>
    <message>
        <source>the file is still in the scale: the next run reads it again, so nothing is lost</source>
        <translation>файл остался в весах: следующий запуск прочитает его снова, ничего не потеряно</translation>
    </message>
    <message>
        <source>the scale did not erase the file: it is still there</source>
        <translation>весы не стёрли файл: он остался в весах</translation>
    </message>
    <message>
        <source>it is not known whether the scale erased the file: read it again to see</source>
        <translation>неизвестно, стёрли ли весы файл: прочитайте его ещё раз, чтобы проверить</translation>
    </message>
    <message>
        <source>check that the scale is switched on and connected, then run again</source>
        <translation>проверьте, что весы включены и подключены, и запустите программу ещё раз</translation>
    </message>
    <message>
        <source>check that the serial port exists, that the scale is connected to it and that no other program holds it</source>
        <translation>проверьте, что COM-порт есть в системе, весы подключены к нему и порт не занят другой программой</translation>
    </message>
    <message>
        <source>the scale refused the file: check that the file suits this scale</source>
        <translation>весы не приняли файл: проверьте, подходит ли он этим весам</translation>
    </message>
    <message>
        <source>the scale&apos;s replies were wrong: check the cable or the network and run again</source>
        <translation>ответы весов искажены: проверьте кабель или сеть и запустите программу ещё раз</translation>
    </message>
    <message>
        <source>free space on the disk, or check the rights to the working folder, then run again</source>
        <translation>освободите место на диске или проверьте права на рабочую папку и запустите программу ещё раз</translation>
    </message>
    <message>
        <source>what the scale gave is saved as it came; give the file and this message to whoever looks after the program</source>
        <translation>полученное от весов сохранено как есть; передайте файл и это сообщение тому, кто обслуживает программу</translation>
    </message>
    <message>
        <source>correct the file named and run again</source>
        <translation>исправьте указанный файл и запустите программу ещё раз</translation>
    </message>
    <message>
        <source>check the file number of the job</source>
        <translation>проверьте номер файла в задании</translation>
    </message>
    <message>
        <source>products</source>
        <translation>товары</translation>
    </message>
    <message>
        <source>label formats</source>
        <translation>форматы этикеток</translation>
    </message>
    <message>
        <source>barcodes</source>
        <translation>штрихкоды</translation>
    </message>
    <message>
        <source>logos</source>
        <translation>логотипы</translation>
    </message>
    <message>
        <source>messages</source>
        <translation>сообщения</translation>
    </message>
    <message>
        <source>keyboard</source>
        <translation>настройки клавиатуры</translation>
    </message>
    <message>
        <source>totals</source>
        <translation>итоги</translation>
    </message>
    <message>
        <source>sales</source>
        <translation>продажи</translation>
    </message>
    <message>
        <source>date and time</source>
        <translation>дата и время</translation>
    </message>
    <message>
        <source>added products</source>
        <translation>добавляемые товары</translation>
    </message>
    <message>
        <source>%1 (file %2)</source>
        <translation>%1 (файл %2)</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>данные (файл %1)</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 не переданы: %2</translation>
    </message>
    <message>
        <source>another program holds a file of the reading open</source>
        <translation>файл, который заменило бы чтение, открыт другой программой</translation>
    </message>
    <message>
        <source>close the program that holds the file named and run again; the sales stay in the scale until then</source>
        <translation>закройте программу, которая держит названный файл открытым, и запустите снова; до тех пор продажи остаются в весах</translation>
    </message>
    <message>
        <source>, kept as %1 (%2)</source>
        <translation>, сохранён как %1 (%2)</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>%1 B</source>
        <translation>%1 Б</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 КБ</translation>
    </message>
    <message>
        <source>%1.%2 MB</source>
        <translation>%1,%2 МБ</translation>
    </message>
    <message>
        <source>scales: %1 of %2 done, %3 under way</source>
        <translation>весы: %1 из %2 готовы, %3 в работе</translation>
    </message>
    <message>
        <source>scale %1 of %2</source>
        <translation>весы %1 из %2</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>файл %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>the run was stopped before its turn</source>
        <translation>работа остановлена раньше, чем дошла очередь до этих весов</translation>
    </message>
    <message>
        <source>an error ended the run before its turn</source>
        <translation>работа прервана ошибкой раньше, чем дошла очередь до этих весов</translation>
    </message>
    <message>
        <source>the choice of scales was not confirmed</source>
        <translation>выбор весов не подтверждён</translation>
    </message>
    <message>
        <source>the run was asked no job</source>
        <translation>заданий нет</translation>
    </message>
    <message>
        <source>a file to convert was not found</source>
        <translation>файл для преобразования не найден</translation>
    </message>
    <message>
        <source>the run ended before its turn</source>
        <translation>работа завершилась раньше, чем дошла очередь до этих весов</translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>Возможные причины:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>- общие:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Весы не включены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>- при подключении по COM-порту:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Неисправен интерфейсный кабель COM.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2. COM-порт отключен или отсутствует в системе.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. COM-порт занят другим приложением.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>- при подключении по Ethernet:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Неисправен интерфейсный кабель Ethernet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2. Настройки сети в весах не соответствуют настройкам сети компьютера.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. Обмен данными с весами блокирован брандмауэром системы.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поиск весов...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ни одни весы не найдены</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Найдено весов: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Анализ файлов...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Анализ файлов...OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите весы и нажмите кнопку &quot;OK&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2: %3 replies failed their CRC</source>
        <translation>%1: %2: ответов с неверной контрольной суммой: %3</translation>
    </message>
    <message>
        <source>%1 scales at once would need more open files than the system allows (%2): serving %3 at once</source>
        <translation>%1 весов одновременно потребуют больше открытых файлов, чем позволяет система (%2): одновременно обслуживается %3</translation>
    </message>
</context>
<context>
    <name>RunError</name>
    <message>
        <source>&apos;%1&apos; is not a valid date and time</source>
        <translation>«%1» — неверная дата и время</translation>
    </message>
    <message>
        <source>line ends are CR only; save the file with CR LF or LF</source>
        <translation>строки разделены только знаком CR; сохраните файл с CR LF или LF</translation>
    </message>
    <message>
        <source>&apos;&apos;%1&apos;&apos; is not a valid date and time</source>
        <translation>«%1» — неверная дата и время</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Индекс списка вне границ (%1)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation>«%1» — неверное число</translation>
    </message>
    <message>
        <source>Range check error</source>
        <translation>Ошибка проверки диапазона</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Чтение за концом файла</translation>
    </message>
    <message>
        <source>Integer overflow</source>
        <translation>Переполнение целого числа</translation>
    </message>
    <message>
        <source>the quotes that open this field never close: the file ends inside them</source>
        <translation>кавычки, которые открывают это поле, не закрываются: файл кончается внутри них</translation>
    </message>
    <message>
        <source>the file begins as UTF-8 (byte order mark), but this text is not UTF-8</source>
        <translation>файл начинается как UTF-8 (с меткой порядка байтов), но этот текст не в UTF-8</translation>
    </message>
    <message>
        <source>the character &quot;%1&quot; (U+%2) is not in Windows-1251, the code page of the scales</source>
        <translation>символа «%1» (U+%2) нет в Windows-1251, кодовой странице весов</translation>
    </message>
    <message>
        <source>tabs</source>
        <translation>табуляции</translation>
    </message>
    <message>
        <source>no PLU: give the product its PLU; a product added to a scale&apos;s own without one could replace another</source>
        <translation>нет PLU: укажите PLU товара; товар без него, добавленный к товарам весов, мог бы заменить другой</translation>
    </message>
    <message>
        <source>the columns are separated by %1, not by &quot;;&quot;: save the file again with &quot;;&quot; as the field delimiter (LibreOffice: Save As, Text CSV, Field delimiter &quot;;&quot;; Excel: &quot;CSV (разделители - запятые)&quot;, which writes &quot;;&quot; where it is the list separator of the Windows regional settings, as in Russian ones)</source>
        <translation>столбцы разделены знаком %1, а не «;»: сохраните файл заново с разделителем полей «;» (LibreOffice: «Сохранить как», «Текст CSV», «Разделитель полей» «;»; Excel: «CSV (разделители - запятые)»: он пишет «;», где это разделитель элементов списка в региональных настройках Windows, как в русских)</translation>
    </message>
    <message>
        <source>&quot;,&quot;</source>
        <translation>«,»</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>нет связи с весами</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка передачи данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выполнено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>не выполнялось: работа прекращена раньше</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Остановка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>работа остановлена пользователем</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл занят</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Scales</name>
    <message>
        <source>COM%1 is disabled in the [Ports] section of the settings</source>
        <translation>COM%1 отключён в разделе [Ports] настроек</translation>
    </message>
    <message>
        <source> (the user must be in the group that owns the device, dialout on Debian)</source>
        <translation> (пользователь должен входить в группу, которой принадлежит устройство, в Debian это dialout)</translation>
    </message>
    <message>
        <source>%1: cannot be set to %2 baud, 8N1: %3</source>
        <translation>%1: не удалось установить %2 бод, 8N1: %3</translation>
    </message>
    <message>
        <source>no connection within %1 ms</source>
        <translation>не удалось подключиться за %1 мс</translation>
    </message>
    <message>
        <source>the connection was refused</source>
        <translation>весы отклонили подключение</translation>
    </message>
    <message>
        <source>no such host</source>
        <translation>такой узел не найден</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>[Global] %1=&quot;%2&quot; in &quot;%3&quot; is not a whole number from %4 to %5</source>
        <translation>[Global] %1=«%2» в «%3»: не целое число от %4 до %5</translation>
    </message>
    <message>
        <source>[Global] %1=&quot;%2&quot; in &quot;%3&quot; is not one of %4</source>
        <translation>[Global] %1=«%2» в «%3»: не одно из значений %4</translation>
    </message>
</context>
<context>
    <name>Start</name>
    <message>
        <source>the working folder &quot;%1&quot; cannot be written; choose another with --dir DIR</source>
        <translation>в рабочую папку «%1» нельзя записывать; укажите другую: --dir ПАПКА</translation>
    </message>
    <message>
        <source>В рабочую папку «%1» нельзя записывать.
Укажите другую папку: tarvonix --dir ПАПКА</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; cannot be written by the user %2; an administrator can add the user to the group %3 (adduser %2 %3; it takes effect at the next login), or choose another folder with --dir DIR</source>
        <translation>пользователь %2 не может записывать в рабочую папку «%1»; администратор может добавить его в группу %3 (adduser %2 %3; это подействует после нового входа в систему), или укажите другую папку: --dir ПАПКА</translation>
    </message>
    <message>
        <source>Пользователь %2 не может записывать в рабочую папку «%1».
Администратор может добавить его в группу %3 (adduser %2 %3); это подействует после нового входа в систему.
Или укажите другую папку: tarvonix --dir ПАПКА</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>это папка</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>это символическая ссылка</translation>
    </message>
    <message>
        <source>it is neither a regular file, a FIFO nor a character device</source>
        <translation>это не обычный файл, не FIFO и не символьное устройство</translation>
    </message>
    <message>
        <source>its name is not valid in the system&apos;s encoding</source>
        <translation>его имя недопустимо в кодировке системы</translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; does not exist</source>
        <translation>его папка «%1» не найдена</translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; cannot be written</source>
        <translation>в его папку «%1» нельзя записывать</translation>
    </message>
    <message>
        <source>the result file &quot;%1&quot; cannot be written: %2</source>
        <translation>не удалось записать файл результата «%1»: %2</translation>
    </message>
    <message>
        <source>the result file cannot be written: %1</source>
        <translation>не удалось записать файл результата: %1</translation>
    </message>
    <message>
        <source>the working folder &quot;%1&quot; cannot be written</source>
        <translation>в рабочую папку «%1» нельзя записывать</translation>
    </message>
    <message>
        <source>the installation&apos;s setting &quot;%1&quot; cannot be used: %2; name a working folder with --dir DIR</source>
        <translation>настройку установки «%1» нельзя использовать: %2; укажите рабочую папку: tarvonix --dir ПАПКА</translation>
    </message>
    <message>
        <source>it is longer than a folder&apos;s name can be</source>
        <translation>она длиннее, чем может быть имя папки</translation>
    </message>
    <message>
        <source>it is not UTF-8 or UTF-16 text</source>
        <translation>это не текст в UTF-8 или UTF-16</translation>
    </message>
    <message>
        <source>it names no full path of a folder</source>
        <translation>в ней нет полного пути к папке</translation>
    </message>
    <message>
        <source>it names no folder</source>
        <translation>в ней не указана папка</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: %2</source>
        <translation>«%1»: %2</translation>
    </message>
</context>
<context>
    <name>StopSignals</name>
    <message>
        <source>stopping: a file being read ends at the next block and is kept as it came, and nothing more is erased. A second signal ends the program at once.</source>
        <translation>остановка: читаемый файл завершается на следующем блоке и сохраняется, как пришёл, и больше ничего не стирается. Второй сигнал сразу завершает программу.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Загрузка данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Весы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Задание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Итог</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Работа прервана ошибкой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Задания выполнены не полностью</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл &quot;%1&quot; не найден</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
