-- The archive server's log database: what each site announced of an archived day and what arrived.
-- Keep in step with the other dialect's archive-log.sql (a test compares the two).

-- One row per announced day of a site; the site step writes the loc_ columns (loc_zip_digest the
-- SHA-256 of its zip's content, loc_day_keno_archived_trans the day's own log rows and the
-- loc_day_ columns of the archive tables the tickets the day end archived that day), the arrival
-- check rem_zip_size or notes, the load the rem_ counts and t_finish_time. The steps add the last
-- six columns to a log database made before them.
CREATE TABLE keno_archive_logging (
    trans_date_of_record TEXT,
    gamelocation TEXT,
    loc_zip_size INTEGER,
    rem_zip_size INTEGER,
    loc_keno_archived_trans INTEGER,
    loc_keno_parent INTEGER,
    loc_keno_child INTEGER,
    loc_keno_ball_draw INTEGER,
    loc_keno_ball_draw_hist INTEGER,
    loc_keno_parent_archive INTEGER,
    loc_keno_child_archive INTEGER,
    loc_keno_original_group INTEGER,
    loc_keno_ways_played INTEGER,
    loc_keno_original_group_archive INTEGER,
    loc_keno_ways_played_archive INTEGER,
    rem_keno_archived_trans INTEGER,
    rem_keno_parent INTEGER,
    rem_keno_child INTEGER,
    rem_keno_ball_draw INTEGER,
    rem_keno_ball_draw_hist INTEGER,
    rem_keno_parent_archive INTEGER,
    rem_keno_child_archive INTEGER,
    rem_keno_original_group INTEGER,
    rem_keno_ways_played INTEGER,
    rem_keno_original_group_archive INTEGER,
    rem_keno_ways_played_archive INTEGER,
    t_start_time TEXT,
    t_finish_time TEXT,
    notes TEXT,
    loc_zip_digest TEXT,
    loc_day_keno_archived_trans INTEGER,
    loc_day_keno_parent_archive INTEGER,
    loc_day_keno_child_archive INTEGER,
    loc_day_keno_original_group_archive INTEGER,
    loc_day_keno_ways_played_archive INTEGER
);
CREATE INDEX keno_archive_logging_day ON keno_archive_logging (gamelocation, trans_date_of_record);

-- A statement an archive step had refused, with the step's note.
CREATE TABLE keno_archive_failures (
    GameLocation TEXT,
    Notes TEXT,
    TheDate TEXT
);
