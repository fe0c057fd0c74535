-- Site database of the keno system, SQLite dialect.
-- Keep every table and column in step with ../postgresql/schema.sql (a test compares the two).
-- Dates are ISO text 'YYYY-MM-DD', times 'HH:MM:SS', date-times 'YYYY-MM-DD HH:MM:SS', so that text
-- order is time order. Money is NUMERIC. Flags are 'Y'/'N' text. Names are never quoted.
-- Tables that hold one row per location (keno_game_config, keno_shift, KENO_BDRAWPARAM2, keno_vcr)
-- have no unique key on purpose: their readers report a missing and a doubled row as two different
-- failures, and the doubled row must be storable for that.
-- Every statement ends with a semicolon at the end of its line, and no comment holds one, so a
-- loader may split the script there.

-- The transaction log of the current business day.
-- T_stamp_date and t_stamp_time are the site clock's local date and time; t_stamp_offset the minutes
-- that clock was ahead of UTC then (negative west of Greenwich), which tells apart two rows of the hour
-- the change back from daylight saving repeats: the day's rows are ordered and judged by the stamp
-- less its offset. Null on a row of an older release, whose stamp is local time. kenohost adds it to
-- both log tables of a site database made before it.
CREATE TABLE keno_trans_log (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    T_stamp_date TEXT,
    GameNumber INTEGER,
    Trans_Type TEXT,
    GameLocation TEXT,
    t_stamp_time TEXT,
    notes TEXT,
    amount NUMERIC,
    shift INTEGER,
    logid INTEGER,
    latepay TEXT,
    absGameNumber INTEGER,
    t_stamp_offset INTEGER
);
-- With the amount: the drawer totals printed after each verified game sum the day's log by code,
-- and a game's totals by code and game, from the index alone.
CREATE INDEX keno_trans_log_game ON keno_trans_log (GameLocation, Trans_Type, absGameNumber, amount);
CREATE INDEX keno_trans_log_ticket ON keno_trans_log (GameLocation, TerminalNum, SeqNumber);

-- Past business days of keno_trans_log. The column order is the one the day-end copy inserts by,
-- t_stamp_offset last, where kenohost adds it to a site database made before it.
CREATE TABLE keno_archived_trans (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    T_stamp_date TEXT,
    GameNumber INTEGER,
    Trans_Type TEXT,
    GameLocation TEXT,
    t_stamp_time TEXT,
    notes TEXT,
    amount NUMERIC,
    shift INTEGER,
    logid INTEGER,
    trans_date_of_record TEXT,
    latepay TEXT,
    absGameNumber INTEGER,
    month_of_record INTEGER,
    year_of_record INTEGER,
    t_stamp_offset INTEGER
);
CREATE INDEX keno_archived_trans_ticket ON keno_archived_trans (GameLocation, TerminalNum, SeqNumber, Trans_Type);
CREATE INDEX keno_archived_trans_record ON keno_archived_trans (GameLocation, trans_date_of_record);
-- Covers the monthly and yearly summaries: they add amounts by day or month without reading the rows.
CREATE INDEX keno_archived_trans_month ON keno_archived_trans (GameLocation, year_of_record, month_of_record, trans_date_of_record, Trans_Type, amount);
CREATE INDEX keno_archived_trans_writer ON keno_archived_trans (GameLocation, logid, trans_date_of_record);

-- The options of a location, one row each.
CREATE TABLE keno_game_config (
    GameLocation TEXT,
    MinWinGMApproval NUMERIC,
    MinWinGMVideo NUMERIC,
    MinWinOfficialNotify NUMERIC,
    MinGameTimeOpen INTEGER,
    MinAmountInAggregateCalc NUMERIC,
    MinWaysFifty INTEGER,
    MinWaysQuarter INTEGER,
    MinWaysDime INTEGER,
    LatePayLimit INTEGER,
    LatePayLimitMulti INTEGER,
    MinGamesOnMulti INTEGER,
    DaysTransArchived INTEGER,
    FiscalYearStartMonth INTEGER,
    MaxGamesOnTicket INTEGER,
    MaxWinSatelite NUMERIC,
    MaxWager NUMERIC,
    MaxAggregateWinAmount NUMERIC,
    GameRange INTEGER,
    Shift INTEGER,
    NumOfPaidsGenerated INTEGER,
    NumOfVoidsGenerated INTEGER,
    CasinoName TEXT,
    WhereDrawTicketPrinted INTEGER,
    BallsDrawnPerGame INTEGER,
    NumberOfBalls INTEGER,
    MaxNumsInGroup INTEGER,
    GameStartTime TEXT,
    GameFinishTime TEXT,
    Parlay_Active TEXT,
    Permutation_Active TEXT,
    LatePayAuthRequired TEXT,
    GamesNotArchived INTEGER,
    Inkrolling TEXT,
    BallDrawDelaySecs NUMERIC,
    OffSiteArchive TEXT,
    DaysBeforeArchive INTEGER,
    AutoStart INTEGER,
    AutoClose INTEGER,
    AutoBoardClear INTEGER,
    AutoGame INTEGER,
    WageringAvailability TEXT,
    ShutdownGame TEXT,
    TransLogNum INTEGER
);
CREATE INDEX keno_game_config_location ON keno_game_config (GameLocation);

-- The stations. A station finds its own row by address or by host name at start-up.
CREATE TABLE keno_terminal_config (
    TerminalNum INTEGER PRIMARY KEY AUTOINCREMENT,
    IPAddress TEXT,
    Gateway TEXT,
    SubNetMask TEXT,
    KenoType TEXT,
    TerminalType TEXT,
    ParentIPAddress TEXT,
    NumOfSecondsBetweenBalls INTEGER,
    DefaultKenoType TEXT,
    TerminalLocation TEXT,
    Active TEXT,
    AllowWriterDrawerReports TEXT,
    rng TEXT,
    rngWhere TEXT,
    GameLocation TEXT,
    prodmtsserver TEXT,
    devmtsserver TEXT,
    prodreportsserver TEXT,
    devreportsserver TEXT,
    postgamescreenflag TEXT,
    postgamescreenstart INTEGER,
    postgamescreenshowtime INTEGER,
    numberofanimations INTEGER,
    PrinterParameter TEXT,
    vexaBoard TEXT,
    vcr TEXT,
    TopTenWinnersDisplay TEXT,
    HostName TEXT,
    NumOfMonitors INTEGER,
    EnableScreen TEXT,
    PrinterSpeed TEXT,
    PrinterHeat INTEGER,
    SideBarCode TEXT,
    standalone TEXT
);
CREATE INDEX keno_terminal_config_address ON keno_terminal_config (IPAddress);
CREATE INDEX keno_terminal_config_host ON keno_terminal_config (HostName);
CREATE INDEX keno_terminal_config_location ON keno_terminal_config (GameLocation, TerminalType);
-- One master station per location, retired ones included: two stations adding a master at once
-- leave one.
CREATE UNIQUE INDEX keno_terminal_config_one_master ON keno_terminal_config (GameLocation)
    WHERE TerminalType = 'M';

-- The current shift of a location, one row each.
CREATE TABLE keno_shift (
    GameLocation TEXT,
    Shift INTEGER
);
CREATE INDEX keno_shift_location ON keno_shift (GameLocation);

-- The games. Game 1 of a fresh ball draw may carry no absolute number yet.
-- t_stamp_sale_end: when the open game's sale ends, in milliseconds since the epoch on the site's
-- clock; the server sets it when the master's console starts the game's clock and refuses sales past it.
-- t_stamp_start_offset and t_stamp_finish_offset: the minutes the site's clock was ahead of UTC when
-- it stamped the start and the finish, as t_stamp_offset of the log (null on a game of an older
-- release); kenohost adds them to a site database made before them.
CREATE TABLE keno_ball_draw (
    GameNumber INTEGER,
    absGameNumber INTEGER,
    TerminalNum INTEGER,
    GameLocation TEXT,
    t_stamp_start TEXT,
    t_stamp_finish TEXT,
    BallDrawString TEXT,
    GameStatus TEXT,
    t_stamp_sale_end INTEGER,
    t_stamp_start_offset INTEGER,
    t_stamp_finish_offset INTEGER
);
CREATE INDEX keno_ball_draw_game ON keno_ball_draw (GameLocation, absGameNumber);
CREATE INDEX keno_ball_draw_status ON keno_ball_draw (GameLocation, GameStatus);

-- Games moved out of keno_ball_draw, in the column order of the copy.
CREATE TABLE keno_ball_draw_hist (
    GameNumber INTEGER,
    TerminalNum INTEGER,
    GameLocation TEXT,
    t_stamp_start TEXT,
    t_stamp_finish TEXT,
    BallDrawString TEXT,
    absGameNumber INTEGER
);
CREATE INDEX keno_ball_draw_hist_game ON keno_ball_draw_hist (GameLocation, absGameNumber);

-- The counts of the last ball-frequency run, for its report: balls 1 to 80, and row 81 the number
-- of games asked for as typed (a fraction stays). No location: each run replaces the rows.
CREATE TABLE keno_ball_frequency (
    ball_number INTEGER,
    ball_count REAL
);

-- The engine state of a location, one row each, rewritten whole by every store.
CREATE TABLE KENO_BDRAWPARAM2 (
    gamelocation TEXT,
    strGameLocation TEXT,
    fEdit INTEGER,
    fReset INTEGER,
    fGameExists INTEGER,
    fOpenGame INTEGER,
    intBallCount INTEGER,
    strBallDrawString TEXT,
    intSelected INTEGER,
    intBallFound INTEGER,
    intGameNumber INTEGER,
    intTerminalNum INTEGER,
    strLogId TEXT,
    intMinGameTime INTEGER,
    intAutoStart INTEGER,
    intAutoClose INTEGER,
    intAutoBoardClear INTEGER,
    intGameRange INTEGER,
    intNumGames INTEGER,
    MaxBallsDrawn INTEGER,
    StartTime TEXT,
    gamestatus INTEGER
);
CREATE INDEX keno_bdrawparam2_location ON KENO_BDRAWPARAM2 (gamelocation);

-- The accounts. password holds an argon2id hash string. TerminalNum 0 = not logged on.
CREATE TABLE keno_writer (
    LogId INTEGER PRIMARY KEY AUTOINCREMENT,
    password TEXT,
    FirstName TEXT,
    MiddleInit TEXT,
    LastName TEXT,
    UserName TEXT,
    SecurityLevel INTEGER,
    Active TEXT,
    GameLocation TEXT,
    TerminalNum INTEGER DEFAULT 0
);
CREATE INDEX keno_writer_location ON keno_writer (LogId, GameLocation);

-- The wager types of each location. ProgressiveAmount grows by a fraction of each sale, so it
-- keeps more than cents.
CREATE TABLE keno_wager_type (
    WagerType TEXT,
    Description TEXT,
    Active TEXT,
    TicketType TEXT,
    SpecialType TEXT,
    Progressive REAL,
    ProgressiveFlag TEXT,
    ProgressiveAmount NUMERIC DEFAULT 0,
    BaseUOM NUMERIC,
    DDConsolation NUMERIC,
    GameLocation TEXT
);
CREATE INDEX keno_wager_type_key ON keno_wager_type (GameLocation, WagerType);

-- The pay tables: one row per wager type, spots played and spots caught.
CREATE TABLE keno_pay_table (
    WagerType TEXT,
    NumofSpotsPlayed INTEGER,
    NumOfSpotsPosted INTEGER,
    BaseUOM NUMERIC,
    PayoutPerUOM NUMERIC,
    PayoutPerUOMSecondary NUMERIC,
    RolloverValue NUMERIC,
    LastBallBonus NUMERIC,
    Progressive TEXT,
    ExpectedReturn REAL,
    GameLocation TEXT
);
CREATE UNIQUE INDEX keno_pay_table_key ON keno_pay_table (GameLocation, WagerType, NumofSpotsPlayed, NumOfSpotsPosted);

-- Sold tickets. SeqNumber is unique over all locations, so it alone can be the row key.
-- authorized must never be null: -1 asks for a manager's approval, 299 and up is the approver's level.
-- A ticket's number is printed before its sale commits, so a number is never handed out twice: the
-- ticket server reserves numbers a block at a time by raising this table's counter in sqlite_sequence
-- in a transaction of its own, and inserts them itself. The counter may only ever be raised.
CREATE TABLE keno_parent (
    TerminalNum INTEGER,
    SeqNumber INTEGER PRIMARY KEY AUTOINCREMENT,
    GameLocation TEXT,
    Customer TEXT,
    GameNumber INTEGER,
    absGameNumber INTEGER,
    NumberOfGames INTEGER,
    LogId INTEGER,
    TicketType TEXT,
    shift INTEGER,
    specialtype TEXT,
    progressive TEXT,
    status TEXT,
    prevstatus TEXT,
    authorized INTEGER NOT NULL DEFAULT 0,
    excisetax TEXT,
    LastGameCalculated INTEGER,
    unclaimed_date TEXT,
    unclaimed_month INTEGER,
    unclaimed_year INTEGER,
    UNIQUE (GameLocation, TerminalNum, SeqNumber)
);
CREATE INDEX keno_parent_status ON keno_parent (GameLocation, status);
-- The tickets not yet settled (sold, or held by the close of their game), in key order: the pay calculation
-- walks them without passing the tickets the day has settled before.
CREATE INDEX keno_parent_open ON keno_parent (GameLocation, TerminalNum, SeqNumber) WHERE status IS NULL OR status = 'G';

CREATE TABLE keno_original_group (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    NumbersPlayed TEXT,
    GameLocation TEXT
);
CREATE INDEX keno_original_group_ticket ON keno_original_group (GameLocation, TerminalNum, SeqNumber);

CREATE TABLE keno_ways_played (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    GCAInfo TEXT,
    GameLocation TEXT,
    LargestGrouping INTEGER
);
CREATE INDEX keno_ways_played_ticket ON keno_ways_played (GameLocation, TerminalNum, SeqNumber);

-- One row per way of a ticket. The win columns are summed and added to, so they start at 0.
CREATE TABLE keno_child (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    NumbersPlayed TEXT,
    NumOfNums INTEGER,
    Price NUMERIC,
    WagerType TEXT,
    GameLocation TEXT,
    ValueOfTicket NUMERIC NOT NULL DEFAULT 0,
    ValueThisGame NUMERIC NOT NULL DEFAULT 0,
    RolloverValue NUMERIC NOT NULL DEFAULT 0,
    PrevValueOfTicket NUMERIC NOT NULL DEFAULT 0,
    PrevRolloverValue NUMERIC NOT NULL DEFAULT 0,
    LastGameCalculated INTEGER DEFAULT 0,
    NumbersPosted INTEGER DEFAULT 0,
    LastBallBonus NUMERIC NOT NULL DEFAULT 0,
    ProgressiveImpact NUMERIC NOT NULL DEFAULT 0,
    AggregateImpact NUMERIC NOT NULL DEFAULT 0
);
-- With the numbers: the pay calculation writes each way of a ticket by them, and a ticket of
-- thousands of ways must not be searched whole for every one.
CREATE INDEX keno_child_ticket ON keno_child (GameLocation, TerminalNum, SeqNumber, NumbersPlayed);
-- A game's settled ways by ticket: the top winners and the undo of an edited game's calculation
-- read them in ticket order, without walking every way the day has sold.
CREATE INDEX keno_child_calculated ON keno_child (GameLocation, LastGameCalculated, TerminalNum, SeqNumber);
-- The ways that won in the game that settled them, and the ways that hold a value: the few a game's
-- aggregate cap, big wins and printed winners read, without looking at each of its ways.
CREATE INDEX keno_child_won ON keno_child (GameLocation, LastGameCalculated) WHERE ValueThisGame > 0;
CREATE INDEX keno_child_valued ON keno_child (GameLocation, LastGameCalculated, TerminalNum, SeqNumber) WHERE ValueOfTicket <> 0;

-- Archived settled tickets: the columns of the live tables in the same order, without identity,
-- so that a whole-row copy keeps the ticket key.
CREATE TABLE keno_parent_archive (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    GameLocation TEXT,
    Customer TEXT,
    GameNumber INTEGER,
    absGameNumber INTEGER,
    NumberOfGames INTEGER,
    LogId INTEGER,
    TicketType TEXT,
    shift INTEGER,
    specialtype TEXT,
    progressive TEXT,
    status TEXT,
    prevstatus TEXT,
    authorized INTEGER NOT NULL DEFAULT 0,
    excisetax TEXT,
    LastGameCalculated INTEGER,
    unclaimed_date TEXT,
    unclaimed_month INTEGER,
    unclaimed_year INTEGER
);
CREATE INDEX keno_parent_archive_ticket ON keno_parent_archive (GameLocation, TerminalNum, SeqNumber);

CREATE TABLE keno_original_group_archive (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    NumbersPlayed TEXT,
    GameLocation TEXT
);
CREATE INDEX keno_original_group_archive_ticket ON keno_original_group_archive (GameLocation, TerminalNum, SeqNumber);

CREATE TABLE keno_ways_played_archive (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    GCAInfo TEXT,
    GameLocation TEXT,
    LargestGrouping INTEGER
);
CREATE INDEX keno_ways_played_archive_ticket ON keno_ways_played_archive (GameLocation, TerminalNum, SeqNumber);

CREATE TABLE keno_child_archive (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    NumbersPlayed TEXT,
    NumOfNums INTEGER,
    Price NUMERIC,
    WagerType TEXT,
    GameLocation TEXT,
    ValueOfTicket NUMERIC NOT NULL DEFAULT 0,
    ValueThisGame NUMERIC NOT NULL DEFAULT 0,
    RolloverValue NUMERIC NOT NULL DEFAULT 0,
    PrevValueOfTicket NUMERIC NOT NULL DEFAULT 0,
    PrevRolloverValue NUMERIC NOT NULL DEFAULT 0,
    LastGameCalculated INTEGER DEFAULT 0,
    NumbersPosted INTEGER DEFAULT 0,
    LastBallBonus NUMERIC NOT NULL DEFAULT 0,
    ProgressiveImpact NUMERIC NOT NULL DEFAULT 0,
    AggregateImpact NUMERIC NOT NULL DEFAULT 0
);
CREATE INDEX keno_child_archive_ticket ON keno_child_archive (GameLocation, TerminalNum, SeqNumber);

-- Staging rows of the day-end ticket archiving, the same columns again.
CREATE TABLE keno_parent_archive_temp (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    GameLocation TEXT,
    Customer TEXT,
    GameNumber INTEGER,
    absGameNumber INTEGER,
    NumberOfGames INTEGER,
    LogId INTEGER,
    TicketType TEXT,
    shift INTEGER,
    specialtype TEXT,
    progressive TEXT,
    status TEXT,
    prevstatus TEXT,
    authorized INTEGER NOT NULL DEFAULT 0,
    excisetax TEXT,
    LastGameCalculated INTEGER,
    unclaimed_date TEXT,
    unclaimed_month INTEGER,
    unclaimed_year INTEGER
);
CREATE INDEX keno_parent_archive_temp_ticket ON keno_parent_archive_temp (GameLocation, TerminalNum, SeqNumber);

CREATE TABLE keno_original_group_temp (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    NumbersPlayed TEXT,
    GameLocation TEXT
);

CREATE TABLE keno_ways_played_temp (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    GCAInfo TEXT,
    GameLocation TEXT,
    LargestGrouping INTEGER
);

CREATE TABLE keno_child_archive_temp (
    TerminalNum INTEGER,
    SeqNumber INTEGER,
    NumbersPlayed TEXT,
    NumOfNums INTEGER,
    Price NUMERIC,
    WagerType TEXT,
    GameLocation TEXT,
    ValueOfTicket NUMERIC NOT NULL DEFAULT 0,
    ValueThisGame NUMERIC NOT NULL DEFAULT 0,
    RolloverValue NUMERIC NOT NULL DEFAULT 0,
    PrevValueOfTicket NUMERIC NOT NULL DEFAULT 0,
    PrevRolloverValue NUMERIC NOT NULL DEFAULT 0,
    LastGameCalculated INTEGER DEFAULT 0,
    NumbersPosted INTEGER DEFAULT 0,
    LastBallBonus NUMERIC NOT NULL DEFAULT 0,
    ProgressiveImpact NUMERIC NOT NULL DEFAULT 0,
    AggregateImpact NUMERIC NOT NULL DEFAULT 0
);
CREATE INDEX keno_child_archive_temp_ticket ON keno_child_archive_temp (GameLocation, TerminalNum, SeqNumber);

-- Saved pre-programmed tickets, keyed by their saved-ticket number alone, numbered as keno_parent is.
CREATE TABLE keno_parent_saved (
    SeqNumber INTEGER PRIMARY KEY AUTOINCREMENT,
    NumberOfGames INTEGER,
    GameLocation TEXT,
    LogId INTEGER,
    TicketType TEXT
);

CREATE TABLE keno_original_group_saved (
    SeqNumber INTEGER,
    NumbersPlayed TEXT
);
CREATE INDEX keno_original_group_saved_seq ON keno_original_group_saved (SeqNumber);

CREATE TABLE keno_ways_played_saved (
    SeqNumber INTEGER,
    GCAInfo TEXT,
    LargestGrouping INTEGER
);
CREATE INDEX keno_ways_played_saved_seq ON keno_ways_played_saved (SeqNumber);

-- Wins at or above the manager-approval amount. GameNumber holds the absolute game number.
CREATE TABLE keno_big_wins (
    GameNumber INTEGER,
    TerminalNum INTEGER,
    seqnumber INTEGER,
    WinAmount NUMERIC,
    GameLocation TEXT
);
CREATE INDEX keno_big_wins_game ON keno_big_wins (GameLocation, GameNumber);

-- Daily sales per wager type and spots, and the expected return beside them.
CREATE TABLE Keno_RolledUp_DailyWagers (
    WagerType TEXT,
    NumOfNums INTEGER,
    sales NUMERIC,
    wins NUMERIC,
    netsales NUMERIC,
    GameLocation TEXT,
    PercentOfSales REAL
);
CREATE INDEX keno_rolledup_dailywagers_key ON Keno_RolledUp_DailyWagers (GameLocation, WagerType, NumOfNums);

CREATE TABLE keno_ExpectedReturn (
    WagerType TEXT,
    NumofSpotsPlayed INTEGER,
    GameLocation TEXT,
    ExpectedReturn REAL
);
CREATE INDEX keno_expectedreturn_key ON keno_ExpectedReturn (GameLocation, WagerType, NumofSpotsPlayed);

-- The VCR flags of a location, one row each.
CREATE TABLE keno_vcr (
    GameLocation TEXT,
    VCRShouldBeOn TEXT,
    VCRIsOn TEXT
);
CREATE INDEX keno_vcr_location ON keno_vcr (GameLocation);

-- Board message texts sent and received, insert only.
CREATE TABLE KENO_SENT_DATA (
    TerminalLocation TEXT,
    Action TEXT,
    Data TEXT,
    ActionTime TEXT
);

-- Name and value rows of the installation. Names are compared exactly, by the reader.
CREATE TABLE Keno_Desktop_Config (
    Name TEXT,
    value TEXT
);

-- Control rows (DEPLOY, PASSWORD).
CREATE TABLE KENO_CTRL (
    Name TEXT,
    Value TEXT,
    Date TEXT
);

-- Lookup lists of the station screen and the wager-type editor.
CREATE TABLE keno_type (
    type_number TEXT,
    description TEXT
);

CREATE TABLE keno_terminal_type (
    Terminal_Type TEXT,
    description TEXT
);

CREATE TABLE keno_progressive_percentages (
    Percentage REAL
);

-- What the display boards show: their themes (one row 'ACTIVE'), pictures kept for the themes, and
-- the marquee lines, 'SYSTEM' ones shared by every location and a location's own (MarqueeID 1-15).
CREATE TABLE Ball_BoardProperties (
    ThemeID INTEGER PRIMARY KEY AUTOINCREMENT,
    TopBk REAL,
    BottomBk REAL,
    ScrollBk REAL,
    TopLeftBk REAL,
    BottomLeftBk REAL,
    ScrollFont TEXT,
    ScrollFontSize REAL,
    ScrollFontBold TEXT,
    ScrollFontItalic TEXT,
    Active TEXT,
    PGroupID TEXT,
    SGroupID TEXT
);

CREATE TABLE keno_Images (
    ID TEXT,
    GroupID TEXT,
    Image BLOB,
    Description TEXT
);

CREATE TABLE keno_Marquee (
    MarqueeID INTEGER,
    Value TEXT,
    Active TEXT,
    Location TEXT
);
CREATE INDEX keno_Marquee_location ON keno_Marquee (Location, MarqueeID);

-- The writer station's drawer report: one writer's or one terminal's sums by code over the day's log,
-- and one writer's over an archived day, read from these indexes alone.
CREATE INDEX keno_trans_log_drawer_writer ON keno_trans_log (GameLocation, logid, Trans_Type, amount);
CREATE INDEX keno_trans_log_drawer_terminal ON keno_trans_log (GameLocation, TerminalNum, Trans_Type, amount);
CREATE INDEX keno_archived_trans_drawer ON keno_archived_trans (GameLocation, logid, trans_date_of_record, Trans_Type, amount);

-- Master data kept by the administrator. A location name is unique within its game location, so
-- a second creation of one is refused rather than doubled.
CREATE TABLE keno_terminal_location (
    LocationName TEXT,
    LocationAddress TEXT,
    City TEXT,
    State TEXT,
    ZipCode TEXT,
    Phone TEXT,
    ContactName TEXT,
    GameLocation TEXT
);
CREATE UNIQUE INDEX keno_terminal_location_key ON keno_terminal_location (GameLocation, LocationName);

CREATE TABLE keno_customer (
    custid INTEGER PRIMARY KEY AUTOINCREMENT,
    FirstName TEXT,
    LastName TEXT,
    MiddleInit TEXT,
    Jr TEXT,
    Address TEXT,
    City TEXT,
    State TEXT,
    ZipCode TEXT,
    EmailAddress TEXT,
    Birthday TEXT,
    GameLocation TEXT
);
CREATE INDEX keno_customer_location ON keno_customer (GameLocation, custid);

-- The ticket numbers each selling process reserved, a block at a time (keno_parent's and
-- keno_parent_saved's, named by NumberedTable), written in the transaction that reserves them, so that
-- a block given out is on record even when its process dies before it sells from it. A block serves
-- the location GameLocation alone. ReservedBy is the machine and process that took it, T_stamp when.
-- DayEnded is null until the location's day end names the block's numbers that no ticket carries:
-- it then holds that day's number (keno_game_config.TransLogNum), and no later day end names them
-- again. The ticket server makes the table on a site database made before it.
CREATE TABLE keno_ticket_number_block (
    NumberedTable TEXT NOT NULL,
    FirstNumber INTEGER NOT NULL,
    Numbers INTEGER NOT NULL,
    GameLocation TEXT NOT NULL,
    ReservedBy TEXT,
    T_stamp TEXT NOT NULL,
    DayEnded INTEGER,
    PRIMARY KEY (NumberedTable, FirstNumber)
);
CREATE INDEX keno_ticket_number_block_day ON keno_ticket_number_block (GameLocation, DayEnded);

-- The answers of the calls that move money, kept in each call's own transaction under the identity
-- its station gave it, so that a station whose answer was lost learns what became of the call. A
-- committed row without an answer marks a call found not kept: it can never be kept after. Member
-- (ProgID and member) and ArgsDigest (SHA-256 of the call as it travelled) tell a resend of the same
-- call from another call under the identity; Station is the address it came from, for the record.
-- DayNumber is the site's day count (keno_game_config.TransLogNum) the row was written on. kenohost
-- deletes a row once it is older than CallJournalDays (30) both by the clock and by day ends, and makes
-- the table, or adds these columns, on a site database made before them.
CREATE TABLE keno_call_outcome (
    CallId TEXT NOT NULL PRIMARY KEY,
    Answer TEXT,
    T_stamp TEXT NOT NULL,
    Member TEXT,
    ArgsDigest TEXT,
    Station TEXT,
    DayNumber INTEGER
);
CREATE INDEX keno_call_outcome_time ON keno_call_outcome (T_stamp);

-- What the day end removed of a location's archived rows once the archive server held them, a row
-- per table and removal: the site's step of the archive road adds them to its counts, so that the
-- archive's counts, which keep every day, are still compared with all the site ever held. The day
-- end makes the table on a site database made before it.
CREATE TABLE keno_archive_removed (
    GameLocation TEXT,
    TableName TEXT,
    ThroughDate TEXT,
    RowsRemoved INTEGER,
    T_stamp TEXT
);
CREATE INDEX keno_archive_removed_table ON keno_archive_removed (GameLocation, TableName);

-- The tickets each day end archived (those it left in keno_parent_archive_temp for the site's
-- archive script), under the day's trans date of record: a day's staging is put back from them
-- (Vaultkeeper stage) to make that day's zip file again after later day ends refilled the staging.
-- The day end makes the table on a site database made before it.
CREATE TABLE keno_archive_day_ticket (
    GameLocation TEXT,
    trans_date_of_record TEXT,
    TerminalNum INTEGER,
    SeqNumber INTEGER
);
CREATE INDEX keno_archive_day_ticket_day ON keno_archive_day_ticket (GameLocation, trans_date_of_record);

-- The day end's steps done for a location's day (DayNumber, its TransLogNum): a step run again for
-- the same day, its answer lost, answers as it did then and does nothing twice. The day end makes
-- the table on a site database made before it.
CREATE TABLE keno_day_end_step (
    GameLocation TEXT,
    DayNumber INTEGER,
    Step TEXT,
    Answer TEXT
);
CREATE INDEX keno_day_end_step_day ON keno_day_end_step (GameLocation, DayNumber);

-- Each time the site database was found brought back from a backup, older than a location's day's
-- files: by kenohost as it started on it, or by the restore command (kenosetup restored). Restored
-- is the moment, UTC (2026-12-16T12:00:00Z): a call sent before it that the database holds no row
-- of is not known to the journal, never taken for not kept. FromDay to ToDay are the location's
-- days whose files hold what the database lost, the witness of a paper that is not on file.
-- NotedBy names the program and machine. Each makes the table on a site database made before it.
CREATE TABLE keno_database_restore (
    Restored TEXT NOT NULL,
    GameLocation TEXT NOT NULL,
    FromDay INTEGER NOT NULL,
    ToDay INTEGER NOT NULL,
    NotedBy TEXT
);

-- The wrong passwords typed for each account since its last right one, from any station and across
-- the host's restarts: at the site's number (kenohost's LockoutFailures) the account is locked out
-- for LockoutMinutes after the last of them (LastFailure, local time on the site's clock), or until a
-- manager changes it on the account screen. The log-on makes the table on a site database made
-- before it.
CREATE TABLE keno_logon_failure (
    LogId INTEGER PRIMARY KEY,
    Failures INTEGER NOT NULL,
    LastFailure TEXT
);
