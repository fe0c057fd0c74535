-- The staging tables of a site's archive database on the archive server, loaded after schema.sql.
-- The site's archived day arrives in them and the load step copies it into the tables of the same
-- name without the _temp ending; each has its target's columns in the same order (a test checks it). The
-- four ticket staging tables are in schema.sql already. Keep in step with the other dialect.

CREATE TABLE keno_archived_trans_temp (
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
CREATE TABLE keno_ball_draw_temp (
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
CREATE TABLE keno_ball_draw_hist_temp (
    GameNumber INTEGER,
    TerminalNum INTEGER,
    GameLocation TEXT,
    t_stamp_start TEXT,
    t_stamp_finish TEXT,
    BallDrawString TEXT,
    absGameNumber INTEGER
);
CREATE INDEX keno_archived_trans_temp_day ON keno_archived_trans_temp (GameLocation, trans_date_of_record);
CREATE INDEX keno_ball_draw_temp_location ON keno_ball_draw_temp (GameLocation);
CREATE INDEX keno_ball_draw_hist_temp_location ON keno_ball_draw_hist_temp (GameLocation);
CREATE INDEX keno_original_group_temp_ticket ON keno_original_group_temp (GameLocation, TerminalNum, SeqNumber);
CREATE INDEX keno_ways_played_temp_ticket ON keno_ways_played_temp (GameLocation, TerminalNum, SeqNumber);
