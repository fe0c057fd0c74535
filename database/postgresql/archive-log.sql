-- The archive server's log database: what each site announced of an archived day and what arrived.
-- Keep in step with the other dialect's archive-log.sql (a test compares the two).

-- One row per announced day of a site; the site step writes the loc_ columns (loc_zip_digest the
-- SHA-256 of its zip's content, loc_day_keno_archived_trans the day's own log rows and the
-- loc_day_ columns of the archive tables the tickets the day end archived that day), the arrival
-- check rem_zip_size or notes, the load the rem_ counts and t_finish_time. The steps add the last
-- six columns to a log database made before them.
CREATE TABLE keno_archive_logging (
    trans_date_of_record text,
    gamelocation text,
    loc_zip_size bigint,
    rem_zip_size bigint,
    loc_keno_archived_trans bigint,
    loc_keno_parent bigint,
    loc_keno_child bigint,
    loc_keno_ball_draw bigint,
    loc_keno_ball_draw_hist bigint,
    loc_keno_parent_archive bigint,
    loc_keno_child_archive bigint,
    loc_keno_original_group bigint,
    loc_keno_ways_played bigint,
    loc_keno_original_group_archive bigint,
    loc_keno_ways_played_archive bigint,
    rem_keno_archived_trans bigint,
    rem_keno_parent bigint,
    rem_keno_child bigint,
    rem_keno_ball_draw bigint,
    rem_keno_ball_draw_hist bigint,
    rem_keno_parent_archive bigint,
    rem_keno_child_archive bigint,
    rem_keno_original_group bigint,
    rem_keno_ways_played bigint,
    rem_keno_original_group_archive bigint,
    rem_keno_ways_played_archive bigint,
    t_start_time text,
    t_finish_time text,
    notes text,
    loc_zip_digest text,
    loc_day_keno_archived_trans bigint,
    loc_day_keno_parent_archive bigint,
    loc_day_keno_child_archive bigint,
    loc_day_keno_original_group_archive bigint,
    loc_day_keno_ways_played_archive bigint
);
CREATE INDEX keno_archive_logging_day ON keno_archive_logging (gamelocation, trans_date_of_record);

-- A statement an archive step had refused, with the step's note.
CREATE TABLE keno_archive_failures (
    GameLocation text,
    Notes text,
    TheDate text
);
