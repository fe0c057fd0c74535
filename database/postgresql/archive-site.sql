-- The staging tables of a site's archive database on the archive server, loaded after schema.sql.
-- The site's archived day arrives in them and the load step copies it into the tables of the same
-- name without the _temp ending; each has its target's columns in the same order (a test checks it). The
-- four ticket staging tables are in schema.sql already. Keep in step with the other dialect.

CREATE TABLE keno_archived_trans_temp (
    TerminalNum integer,
    SeqNumber integer,
    T_stamp_date text,
    GameNumber integer,
    Trans_Type text,
    GameLocation text,
    t_stamp_time text,
    notes text,
    amount numeric(12,2),
    shift integer,
    logid integer,
    trans_date_of_record text,
    latepay text,
    absGameNumber integer,
    month_of_record integer,
    year_of_record integer,
    t_stamp_offset integer
);
CREATE TABLE keno_ball_draw_temp (
    GameNumber integer,
    absGameNumber integer,
    TerminalNum integer,
    GameLocation text,
    t_stamp_start text,
    t_stamp_finish text,
    BallDrawString text,
    GameStatus text,
    t_stamp_sale_end bigint,
    t_stamp_start_offset integer,
    t_stamp_finish_offset integer
);
CREATE TABLE keno_ball_draw_hist_temp (
    GameNumber integer,
    TerminalNum integer,
    GameLocation text,
    t_stamp_start text,
    t_stamp_finish text,
    BallDrawString text,
    absGameNumber integer
);
CREATE INDEX keno_archived_trans_temp_day ON keno_archived_trans_temp (GameLocation, trans_date_of_record);
CREATE INDEX keno_ball_draw_temp_location ON keno_ball_draw_temp (GameLocation);
CREATE INDEX keno_ball_draw_hist_temp_location ON keno_ball_draw_hist_temp (GameLocation);
CREATE INDEX keno_original_group_temp_ticket ON keno_original_group_temp (GameLocation, TerminalNum, SeqNumber);
CREATE INDEX keno_ways_played_temp_ticket ON keno_ways_played_temp (GameLocation, TerminalNum, SeqNumber);
